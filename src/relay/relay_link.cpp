#include "relay/relay_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/epoll.h>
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
    // Separate read and write BIOs on the one socket, so the pump can watch the reads alone.
    BIO* rbio = named ? BIO_new_socket(fd, BIO_NOCLOSE) : nullptr;
    BIO* wbio = rbio ? BIO_new_socket(fd, BIO_NOCLOSE) : nullptr;
    if (!wbio) {
        BIO_free(rbio);
        SSL_free(ssl);
        return nullptr;
    }
    SSL_set_bio(ssl, rbio, wbio);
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

// The socket had nothing to give, or no room to take: a state change the wait will report.
bool wouldBlock(ssize_t result) {
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool interrupted(ssize_t result) { return result < 0 && errno == EINTR; }

// Notes after each read of the TLS socket whether it came back short, which means the socket
// held nothing more at that moment.
long noteShortRead(BIO* bio, int oper, const char*, std::size_t len, int, long, int ret,
                   std::size_t* processed) {
    if (oper == (BIO_CB_READ | BIO_CB_RETURN))
        *reinterpret_cast<bool*>(BIO_get_callback_arg(bio)) = ret <= 0 || !processed || *processed < len;
    return ret;
}

// One relayed connection's transfer state. Each step is tried only when it can make progress
// without waiting; what a step waits for is kept until the wait reports it, so a round trip costs
// the relay one wait, one read and one write per direction and no call that is known to find
// nothing.
//
// The wait is edge-triggered: the sockets are registered once for both directions and a report
// means their state changed. A step therefore waits only after it found its socket drained (a
// read that came back short or empty) or full (a write that could not take everything); any later
// arrival or freed space is then a change that is reported. Registering once keeps the wait to one
// call and each wake-up to the sockets that changed.
class Pump {
public:
    Pump(int client, int server, SSL* ssl) : client_(client), server_(server), ssl_(ssl) {
        BIO* rbio = SSL_get_rbio(ssl_);
        BIO_set_callback_arg(rbio, reinterpret_cast<char*>(&serverDrained_));
        BIO_set_callback_ex(rbio, noteShortRead);
    }
    ~Pump() {
        BIO_set_callback_ex(SSL_get_rbio(ssl_), nullptr);
        if (wait_ >= 0) ::close(wait_);
    }
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;

    // Carries bytes both ways until a side closes or fails, or `stopFd` becomes readable. True
    // when the local side closed.
    bool run(int stopFd) {
        if (!watch(stopFd)) return false;
        for (;;) {
            for (bool moved = true; moved;) {
                moved = false;
                if (!serverToClient(moved) || !clientToServer(moved)) return localClosed_;
            }
            epoll_event events[3];
            int n = ::epoll_wait(wait_, events, 3, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            for (int i = 0; i < n; ++i) {
                const auto happened = static_cast<short>(events[i].events);
                if (events[i].data.fd == stopFd) return false;
                if (events[i].data.fd == client_) {
                    clear(clientReadWait_, happened);
                    clear(clientWriteWait_, happened);
                } else {
                    clear(serverReadWait_, happened);
                    clear(serverWriteWait_, happened);
                }
            }
        }
    }

private:
    bool watch(int stopFd) {
        wait_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (wait_ < 0) return false;
        for (int fd : {client_, server_, stopFd}) {
            epoll_event e{};
            e.events = fd == stopFd ? EPOLLIN : EPOLLIN | EPOLLOUT | EPOLLET;
            e.data.fd = fd;
            if (::epoll_ctl(wait_, EPOLL_CTL_ADD, fd, &e) != 0) return false;
        }
        return true;
    }

    // A wait is over when its event came, or an error or hang-up that the next call will report.
    static void clear(short& wait, short happened) {
        if (happened & (wait | EPOLLERR | EPOLLHUP)) wait = 0;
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
            // Everything the TLS layer held is taken and its last read found the socket empty:
            // anything further is news the wait reports. After a full read the next step reads on.
            if (!down_.empty() && !serverReadWait_ && !SSL_has_pending(ssl_) && serverDrained_)
                serverReadWait_ = POLLIN;
        }
        if (!down_.empty() && !clientWriteWait_) {
            ssize_t n = ::send(client_, down_.data(), down_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                down_.begin += static_cast<std::size_t>(n);
                moved = true;
                if (!down_.empty()) clientWriteWait_ = POLLOUT;  // a short write: the socket is full
            } else if (wouldBlock(n)) {
                clientWriteWait_ = POLLOUT;
            } else if (interrupted(n)) {
                moved = true;  // tried again at once: nothing says the socket is full
            } else {
                return false;
            }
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
            } else if (wouldBlock(n)) {
                clientReadWait_ = POLLIN;
            } else if (interrupted(n)) {
                moved = true;  // tried again at once: nothing says the socket is empty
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
    // The event each step waits for, 0 while it may be tried.
    short clientReadWait_ = 0;
    short clientWriteWait_ = 0;
    short serverReadWait_ = 0;  // data from the handshake may already be held by the TLS layer
    short serverWriteWait_ = 0;
    bool localClosed_ = false;
    bool serverEnded_ = false;  // the server's end was read; what came before it goes on first
    bool serverDrained_ = false;  // the last read of the TLS socket came back short
    int wait_ = -1;  // the epoll instance watching both sockets and the stop descriptor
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
        pump.reset();  // it watches the TLS session's reads
        SSL_free(ssl);
    }
    ERR_clear_error();
    ::close(fd);
}

}  // namespace qm
