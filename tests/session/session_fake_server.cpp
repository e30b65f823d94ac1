/*
 * Runs the loopback fake server. The constructor opens a listening socket and an eventfd, then
 * starts an accept thread that polls both. Each accepted connection gets a worker thread that runs
 * the script on a FakePeer wrapping that socket. A FakePeer keeps every received byte in all_ and
 * a consumed_ offset, so successive readUntil calls match in order. The destructor signals the
 * eventfd, joins the acceptor, shuts the connections down, joins the workers, then closes every
 * descriptor.
 */
#include "session_fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace qm::test {

using Clock = std::chrono::steady_clock;

std::optional<std::string> FakePeer::readUntil(const std::string& text,
                                               std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        // Matching starts at consumed_: with consumed_ 10 and a 5-byte text found at 15, bytes 10
        // to 19 are returned and consumed_ becomes 20.
        auto at = all_.find(text, consumed_);
        if (at != std::string::npos) {
            std::string out = all_.substr(consumed_, at + text.size() - consumed_);
            consumed_ = at + text.size();
            return out;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        // A time-out or poll error loops back to the deadline check, which returns nothing.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means the client closed before the text arrived.
        if (n <= 0) return std::nullopt;
        all_.append(buf, static_cast<std::size_t>(n));
    }
}

bool FakePeer::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed client into an error return instead of SIGPIPE.
        ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool FakePeer::waitClosed(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The wait is at least 1 ms, because a remaining time that rounds to zero would busy-poll,
        // and a negative one would wait forever.
        if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        // Bytes that arrive before the close are kept, so received() still shows them.
        if (n <= 0) return true;
        all_.append(buf, static_cast<std::size_t>(n));
    }
    return false;
}

bool FakePeer::waitHangUp(std::chrono::milliseconds limit) {
    // POLLRDHUP reports the client's shutdown without reading, so unread data stays queued.
    pollfd p{fd_, POLLRDHUP, 0};
    return poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

// shutdown keeps fd_ open; the server's destructor closes it.
void FakePeer::close() { shutdown(fd_, SHUT_RDWR); }

bool FakePeer::openStream() {
    return readUntil("xmlns=\"jabber:client\" to=\"test\">") &&
           write("<?xml version='1.0'?><stream:stream "
                 "xmlns:stream='http://etherx.jabber.org/streams' xmlns='jabber:client' "
                 "from='test' id='s1'>");
}

bool FakePeer::acceptLogin() {
    if (!openStream() || !readUntil("</iq\n>")) return false;
    write("<iq type='result' id='auth1'><query xmlns='jabber:iq:auth'><username/><digest/>"
          "<resource/></query></iq>");
    if (!readUntil("</iq\n>")) return false;
    write("<iq type='result' id='auth2'/>");
    return readUntil("</presence\n>").has_value();
}

int listenLoopback(std::uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Binding port 0 lets the kernel choose a free port, which getsockname reads back.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(a.sin_port);
    return fd;
}

void raiseStop(int stopFd) {
    std::uint64_t one = 1;
    // Adding 1 to the eventfd counter leaves it readable, since nothing reads it back.
    [[maybe_unused]] ssize_t n = ::write(stopFd, &one, sizeof one);
}

FakeServer::FakeServer(FakeScript script)
    : script_(std::move(script)), listener_(listenLoopback(port_)), wake_(eventfd(0, EFD_CLOEXEC)) {
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeServer::~FakeServer() {
    raiseStop(wake_);
    acceptor_.join();
    {
        std::lock_guard lock(m_);
        // The shutdown ends blocked polls and reads, so the workers' joins return.
        for (int fd : connections_) shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
    // The acceptor has been joined, so connections_ no longer changes.
    for (int fd : connections_) ::close(fd);
    ::close(listener_);
    ::close(wake_);
}

void FakeServer::acceptLoop() {
    while (true) {
        pollfd p[2] = {{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the eventfd ends the loop, even while a connection is pending.
        if (p[1].revents) return;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        // The lock orders these appends against the destructor's shutdown loop.
        std::lock_guard lock(m_);
        connections_.push_back(fd);
        workers_.emplace_back([this, fd] {
            FakePeer peer(fd);
            script_(peer);
        });
    }
}

}  // namespace qm::test
