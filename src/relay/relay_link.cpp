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
#include <memory>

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
    // Each read takes all the records that have arrived, not one record header and then its body.
    SSL_set_read_ahead(ssl, 1);
    SSL_set_default_read_buffer_len(ssl, 65536);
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

// Bytes read from one side and not yet written to the other. Room for several TLS records, so a
// burst moves in few reads and writes.
struct Pending {
    std::array<char, 65536> bytes;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool empty() const { return begin == end; }
    const char* data() const { return bytes.data() + begin; }
    std::size_t size() const { return end - begin; }
    std::size_t room() const { return bytes.size() - end; }
};

short wanted(int sslError) {
    if (sslError == SSL_ERROR_WANT_READ) return POLLIN;
    if (sslError == SSL_ERROR_WANT_WRITE) return POLLOUT;
    return 0;
}

bool retryLater(ssize_t result) {
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// One relayed connection's transfer state. Each step is tried only when it can make progress
// without waiting; what a step waits for is kept until poll reports it, so a round trip costs the
// relay one wait, one read and one write per direction and no call that is known to find nothing.
class Pump {
public:
    Pump(int client, int server, SSL* ssl) : client_(client), server_(server), ssl_(ssl) {}

    // Carries bytes both ways until a side closes or fails, or `stopFd` becomes readable. True
    // when the local side closed.
    bool run(int stopFd) {
        for (;;) {
            for (bool moved = true; moved;) {
                moved = false;
                if (!serverToClient(moved) || !clientToServer(moved)) return localClosed_;
            }
            pollfd p[3] = {{-1, 0, 0}, {-1, 0, 0}, {stopFd, POLLIN, 0}};
            // A side with nothing to wait for stays out of the wait, so its hang-up cannot spin us.
            const short clientEvents = static_cast<short>((up_.empty() ? clientReadWait_ : 0) |
                                                          (down_.empty() ? 0 : clientWriteWait_));
            const short serverEvents = static_cast<short>((down_.empty() ? serverReadWait_ : 0) |
                                                          (up_.empty() ? 0 : serverWriteWait_));
            if (clientEvents) p[0] = {client_, clientEvents, 0};
            if (serverEvents) p[1] = {server_, serverEvents, 0};
            if (::poll(p, 3, -1) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (p[2].revents) return false;
            clear(clientReadWait_, p[0].revents);
            clear(clientWriteWait_, p[0].revents);
            clear(serverReadWait_, p[1].revents);
            clear(serverWriteWait_, p[1].revents);
        }
    }

private:
    // A wait is over when its event came, or an error or hang-up that the next call will report.
    static void clear(short& wait, short revents) {
        if (revents & (wait | POLLERR | POLLHUP | POLLNVAL)) wait = 0;
    }

    // Decrypts what the server sent (every record already received, up to the buffer's room) and
    // hands it to the client.
    bool serverToClient(bool& moved) {
        if (down_.empty() && !serverReadWait_) {
            down_.begin = down_.end = 0;
            do {
                int n = SSL_read(ssl_, down_.bytes.data() + down_.end, static_cast<int>(down_.room()));
                if (n <= 0) {
                    short e = wanted(SSL_get_error(ssl_, n));
                    // The server closed or the TLS connection failed: what came before still
                    // goes to the client.
                    if (e == 0) serverEnded_ = true;
                    if (e == 0 && down_.empty()) return false;
                    serverReadWait_ = e ? e : POLLIN;
                    break;
                }
                down_.end += static_cast<std::size_t>(n);
            } while (down_.room() > 0 && SSL_has_pending(ssl_));
            // Whatever the TLS layer holds is taken above; anything further is news to poll.
            if (!down_.empty() && !serverReadWait_ && !SSL_has_pending(ssl_)) serverReadWait_ = POLLIN;
        }
        if (!down_.empty() && !clientWriteWait_) {
            ssize_t n = ::send(client_, down_.data(), down_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                down_.begin += static_cast<std::size_t>(n);
                moved = true;
            } else if (retryLater(n)) {
                clientWriteWait_ = POLLOUT;
            } else {
                return false;
            }
            if (!down_.empty()) clientWriteWait_ = POLLOUT;  // a short write: the socket is full
        }
        return !(serverEnded_ && down_.empty());
    }

    // Reads what the client sent and encrypts it to the server.
    bool clientToServer(bool& moved) {
        if (up_.empty() && !clientReadWait_) {
            ssize_t n = ::recv(client_, up_.bytes.data(), up_.bytes.size(), MSG_DONTWAIT);
            if (n > 0) {
                up_.begin = 0;
                up_.end = static_cast<std::size_t>(n);
                // Less than asked for means the socket held no more.
                if (up_.room() > 0) clientReadWait_ = POLLIN;
            } else if (retryLater(n)) {
                clientReadWait_ = POLLIN;
            } else {
                localClosed_ = n == 0;
                return false;
            }
        }
        while (!up_.empty() && !serverWriteWait_) {
            // After a want-read or want-write the same bytes are offered again, as TLS requires.
            int n = SSL_write(ssl_, up_.data(), static_cast<int>(up_.size()));
            if (n > 0) {
                up_.begin += static_cast<std::size_t>(n);
                moved = true;
            } else if (short e = wanted(SSL_get_error(ssl_, n))) {
                serverWriteWait_ = e;
            } else {
                return false;
            }
        }
        return true;
    }

    const int client_;
    const int server_;
    SSL* const ssl_;
    Pending down_;  // server to client
    Pending up_;    // client to server
    // The poll event each step waits for, 0 while it may be tried.
    short clientReadWait_ = 0;
    short clientWriteWait_ = 0;
    short serverReadWait_ = 0;  // data from the handshake may already be held by the TLS layer
    short serverWriteWait_ = 0;
    bool localClosed_ = false;
    bool serverEnded_ = false;  // the server's end was read; what came before it goes on first
};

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
        auto pump = std::make_unique<Pump>(client, fd, ssl);
        if (pump->run(stopFd)) SSL_shutdown(ssl);  // best effort close_notify
        SSL_free(ssl);
    }
    ERR_clear_error();
    ::close(fd);
}

}  // namespace qm
