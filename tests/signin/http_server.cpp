#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qm::test {

HttpAnswer httpAnswer(const std::string& body, int status, bool withLength,
                      const std::string& extraHeaders) {
    // Every answer asks the client to close. The status text is always "Status", whatever the
    // code. With withLength false, the client learns the end of the body only when the connection
    // closes.
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n";
    if (withLength) raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // extraHeaders goes before the blank line that ends the head, so each header in it must end
    // with its own CRLF.
    raw += extraHeaders + "\r\n" + body;
    return {raw, false};
}

LoopbackHttp::LoopbackHttp() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port in addr stays zero, so bind takes any free port, and getsockname then reads back
    // which one.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(addr.sin_port);
    // The thread starts only after port_ is set and the listener is ready, so url() gives a
    // working address as soon as the constructor returns.
    thread_ = std::thread([this] { run(); });
}

LoopbackHttp::~LoopbackHttp() {
    // Setting stop_ ends run's loop within one 20 ms poll and also breaks answer's waits,
    // including a held-open connection, so join returns.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void LoopbackHttp::serve(const std::string& path, HttpAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
}

std::string LoopbackHttp::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttp::run() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        answer(fd);
        ::close(fd);
    }
}

void LoopbackHttp::answer(int fd) {
    std::string request;
    char buf[1024];
    // Reads the request head, bounded in size and time.
    for (int waited = 0; request.find("\r\n\r\n") == std::string::npos; ) {
        // The head may grow to 16384 bytes, and waiting may last 5000 ms, counted only in idle 20
        // ms polls; past either limit, or on stop, the connection is dropped unanswered.
        if (stop_ || request.size() > 16384 || waited > 5000) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) {
            waited += 20;
            continue;
        }
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        request.append(buf, static_cast<std::size_t>(n));
    }
    // A request is counted only once its head has arrived in full.
    ++requests_;
    auto first = request.find(' ');
    auto second = request.find(' ', first + 1);
    // The path is the text between the first two spaces: for "GET /setup.bin HTTP/1.1" it is
    // "/setup.bin". A query string would stay part of the path.
    std::string path = first == std::string::npos || second == std::string::npos
                           ? "" : request.substr(first + 1, second - first - 1);
    HttpAnswer reply = httpAnswer("no such file", 404);
    {
        std::lock_guard lock(mutex_);
        // The answer is copied under the lock, so serve may replace it from the test thread while
        // this one is sending.
        if (auto it = answers_.find(path); it != answers_.end()) reply = it->second;
    }
    std::size_t sent = 0;
    while (sent < reply.raw.size() && !stop_) {
        // MSG_NOSIGNAL turns a write to a socket the client has closed into an error return
        // instead of a SIGPIPE.
        ssize_t n = ::send(fd, reply.raw.data() + sent, reply.raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    while (reply.holdOpen && !stop_) {
        pollfd p{fd, POLLIN, 0};
        // Anything the client sends is thrown away; the connection ends once the client closes it
        // or the server stops.
        if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
    }
}

}  // namespace qm::test
