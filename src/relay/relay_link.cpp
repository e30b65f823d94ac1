#include "relay/relay_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

// Reaching the server and finishing the handshake must not hold the relay, and so the session
// waiting on it, for ever.
constexpr auto kSetUpLimit = std::chrono::seconds(20);

enum class Waited { Ready, Stopped, Failed };

// Waits until fd has one of `events`, the stop descriptor is readable or the deadline passes.
Waited waitUntil(int fd, short events, int stopFd, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Waited::Failed;
        pollfd p[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        int r = ::poll(p, 2, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Waited::Failed;
        if (p[1].revents) return Waited::Stopped;
        if (p[0].revents) return Waited::Ready;
    }
}

void setNoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A connected non-blocking socket to the server, or -1.
int connectServer(const ServerEnd& server, int stopFd, Clock::time_point deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr = server.address;
    addr.sin_port = htons(server.port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // An interrupted non-blocking connect goes on in the background, like one in progress.
        int soError = errno;
        socklen_t len = sizeof soError;
        if ((errno != EINPROGRESS && errno != EINTR) ||
            waitUntil(fd, POLLOUT, stopFd, deadline) != Waited::Ready ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            ::close(fd);
            return -1;
        }
    }
    setNoDelay(fd);
    return fd;
}

bool isIPv4Literal(const std::string& host) {
    in_addr ignored;
    return inet_pton(AF_INET, host.c_str(), &ignored) == 1;
}

// A TLS session on `fd` whose handshake completed with a verified server, or null.
SSL* handshake(int fd, const ServerEnd& server, SSL_CTX* tls, int stopFd,
               Clock::time_point deadline) {
    SSL* ssl = SSL_new(tls);
    if (!ssl) return nullptr;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    bool named;
    if (isIPv4Literal(server.host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(param, server.host.c_str()) == 1;
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = SSL_set1_host(ssl, server.host.c_str()) == 1 &&
                SSL_set_tlsext_host_name(ssl, server.host.c_str()) == 1;
    }
    if (!named || SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        return nullptr;
    }
    for (;;) {
        int r = SSL_connect(ssl);
        if (r == 1) return ssl;
        int err = SSL_get_error(ssl, r);
        short events = err == SSL_ERROR_WANT_READ ? POLLIN : err == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (events == 0 || waitUntil(fd, events, stopFd, deadline) != Waited::Ready) {
            SSL_free(ssl);
            return nullptr;
        }
    }
}

// Bytes read from one side and not yet written to the other.
struct Pending {
    std::array<char, 16384> bytes;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool empty() const { return begin == end; }
    const char* data() const { return bytes.data() + begin; }
    std::size_t size() const { return end - begin; }
};

short wanted(int sslError) {
    if (sslError == SSL_ERROR_WANT_READ) return POLLIN;
    if (sslError == SSL_ERROR_WANT_WRITE) return POLLOUT;
    return 0;
}

bool retryLater(ssize_t result) {
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Carries bytes both ways without ever blocking in one direction: every step is non-blocking,
// data the TLS layer already holds is taken before waiting, and the wait covers both sockets.
// Returns true when the local side closed, false for every other end.
bool pump(int client, int server, SSL* ssl, int stopFd) {
    // Right after traffic the answer usually follows within a fraction of a millisecond; looking
    // again without sleeping for that long spares a wake-up of this thread on each leg of a round
    // trip, which costs more than the relay's own work on an idle machine.
    constexpr auto kAnswerWindow = std::chrono::microseconds(300);
    auto lastTraffic = Clock::now() - kAnswerWindow;
    Pending down;  // server to client
    Pending up;    // client to server
    for (;;) {
        bool moved = false;
        short clientEvents = 0;
        short serverEvents = 0;

        if (down.empty()) {
            int n = SSL_read(ssl, down.bytes.data(), static_cast<int>(down.bytes.size()));
            if (n > 0) {
                down.begin = 0;
                down.end = static_cast<std::size_t>(n);
                moved = true;
            } else if (short e = wanted(SSL_get_error(ssl, n))) {
                serverEvents |= e;
            } else {
                return false;  // the server closed or the TLS connection failed
            }
        }
        if (!down.empty()) {
            ssize_t n = ::send(client, down.data(), down.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                down.begin += static_cast<std::size_t>(n);
                moved = true;
            } else if (retryLater(n)) {
                clientEvents |= POLLOUT;
            } else {
                return false;
            }
        }
        if (up.empty()) {
            ssize_t n = ::recv(client, up.bytes.data(), up.bytes.size(), MSG_DONTWAIT);
            if (n > 0) {
                up.begin = 0;
                up.end = static_cast<std::size_t>(n);
                moved = true;
            } else if (retryLater(n)) {
                clientEvents |= POLLIN;
            } else {
                return n == 0;
            }
        }
        if (!up.empty()) {
            // After a want-read or want-write the same bytes are offered again, as TLS requires.
            int n = SSL_write(ssl, up.data(), static_cast<int>(up.size()));
            if (n > 0) {
                up.begin += static_cast<std::size_t>(n);
                moved = true;
            } else if (short e = wanted(SSL_get_error(ssl, n))) {
                serverEvents |= e;
            } else {
                return false;
            }
        }
        if (moved) {
            lastTraffic = Clock::now();
            continue;
        }

        // A side with nothing to wait for stays out of the wait, so its hang-up cannot spin us.
        pollfd p[3] = {{clientEvents ? client : -1, clientEvents, 0},
                       {serverEvents ? server : -1, serverEvents, 0},
                       {stopFd, POLLIN, 0}};
        int r;
        for (;;) {
            const bool soon = Clock::now() - lastTraffic < kAnswerWindow;
            r = ::poll(p, 3, soon ? 0 : -1);
            if (r != 0 || !soon) break;
        }
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && p[2].revents) return false;
    }
}

}  // namespace

std::optional<in_addr> resolveIPv4(const std::string& host) {
    in_addr address;
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

void relayLink(int client, const ServerEnd& server, SSL_CTX* tls, int stopFd) {
    auto deadline = Clock::now() + kSetUpLimit;
    int fd = connectServer(server, stopFd, deadline);
    if (fd < 0) return;
    if (SSL* ssl = handshake(fd, server, tls, stopFd, deadline)) {
        setNoDelay(client);
        if (pump(client, fd, ssl, stopFd)) SSL_shutdown(ssl);  // best effort close_notify
        SSL_free(ssl);
    }
    ERR_clear_error();
    ::close(fd);
}

}  // namespace qm
