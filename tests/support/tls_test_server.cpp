/*
 * A loopback TLS server for client tests, plus raw-socket helpers for the client side. The
 * constructor loads the certificate into an SSL_CTX, binds an ephemeral loopback port and starts
 * acceptLoop on a thread. Each accepted socket gets its own worker running serve(), which does the
 * handshake, counts it as succeeded or failed under mutex_, wakes waiters on changed_ and hands a
 * TlsPeer to the test's script. connections_ lists the sockets still being served, so the
 * destructor can shut them down and unblock the workers before joining them.
 */
#include "tls_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace qm::test {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and clamps at zero, so a poll given the result returns at once
// after the deadline instead of blocking forever as a negative timeout would.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on fd until the deadline; true when ready.
bool pollUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, msLeft(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        // EINTR retries with the time left; any other error counts as not ready.
        if (errno != EINTR) return false;
    }
}

// 2500 ms becomes 2 s and 500000 µs. These timeouts bound the blocking reads and writes in
// SSL_accept and in the script.
void setTimeouts(int fd, std::chrono::milliseconds limit) {
    timeval tv{static_cast<time_t>(limit.count() / 1000),
               static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Turns off Nagle's algorithm so small TLS records go out at once.
void setNoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// OpenSSL writes to its socket with write(); a client that went away must not kill the test.
void blockSigpipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // Signal masks are per thread, so each thread that writes blocks SIGPIPE for itself.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

// Returns up to max decrypted bytes, an empty string when the peer closed, or nothing on timeout
// or error. Bytes OpenSSL has already decrypted are read without polling, because the socket may
// show nothing readable for them.
std::optional<std::string> TlsPeer::read(std::size_t max, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    std::string buf(max, '\0');
    for (;;) {
        if (SSL_pending(ssl_) == 0 && !pollUntil(fd_, POLLIN, deadline)) return std::nullopt;
        int n = SSL_read(ssl_, buf.data(), static_cast<int>(buf.size()));
        if (n > 0) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        int err = SSL_get_error(ssl_, n);
        if (err == SSL_ERROR_ZERO_RETURN) return std::string();
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            // A connection reset counts as a close, just like close_notify, rather than as an
            // error.
            return err == SSL_ERROR_SYSCALL && errno == ECONNRESET ? std::optional<std::string>("")
                                                                   : std::nullopt;
        }
        // WANT_READ or WANT_WRITE, for example a record split across packets, loops back to poll
        // within the same deadline.
        if (msLeft(deadline) == 0) return std::nullopt;
    }
}

// Gathers exactly n bytes across reads within one deadline; a close before n bytes arrive returns
// nothing, as a timeout does.
std::optional<std::string> TlsPeer::readExact(std::size_t n, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    std::string got;
    while (got.size() < n) {
        auto part = read(n - got.size(), std::chrono::milliseconds(msLeft(deadline)));
        if (!part || part->empty()) return std::nullopt;
        got += *part;
    }
    return got;
}

// Loops until every byte is accepted; any failure, including a send timeout from setTimeouts,
// returns false and clears the error queue.
bool TlsPeer::write(std::string_view bytes) {
    while (!bytes.empty()) {
        int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
        if (n <= 0) {
            ERR_clear_error();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// SSL_new_session_ticket only queues a ticket; SSL_do_handshake on the established connection then
// sends the queued tickets.
bool TlsPeer::sendSessionTickets(int count) {
    for (int i = 0; i < count; ++i)
        if (SSL_new_session_ticket(ssl_) != 1) return false;
    return SSL_do_handshake(ssl_) == 1;
}

// Reads and discards data until the peer closes; a timeout or error gives false.
bool TlsPeer::waitClosed(std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    for (;;) {
        auto part = read(16384, std::chrono::milliseconds(msLeft(deadline)));
        if (!part) return false;
        if (part->empty()) return true;
    }
}

// Sends close_notify without waiting for the peer's, then shuts the socket both ways so the peer
// sees end of stream; the descriptor itself is closed in serve().
void TlsPeer::close() {
    SSL_shutdown(ssl_);
    ::shutdown(fd_, SHUT_RDWR);
}

// Echoes each chunk back until the peer closes, nothing arrives for ten seconds, or a write fails.
void echoScript(TlsPeer& peer) {
    for (;;) {
        auto part = peer.read(16384, 10000ms);
        if (!part || part->empty() || !peer.write(*part)) return;
    }
}

TlsTestServer::TlsTestServer(const CertificateFiles& cert, TlsScript script,
                             TlsServerOptions options)
    : script_(std::move(script)) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_) throw std::runtime_error("test server: no TLS context");
    if (SSL_CTX_use_certificate_file(ctx_, cert.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, cert.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx_);
        throw std::runtime_error("test server: cannot load " + cert.certFile);
    }
    // A maxVersion of zero leaves OpenSSL's default ceiling.
    if (options.maxVersion) SSL_CTX_set_max_proto_version(ctx_, options.maxVersion);
    // Sets how many session tickets are sent after each handshake; zero sends none.
    SSL_CTX_set_num_tickets(ctx_, static_cast<size_t>(options.ticketsAfterHandshake));
    // An end of file without close_notify is then reported as a clean close,
    // SSL_ERROR_ZERO_RETURN, instead of an error.
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Port 0 lets the kernel choose, and getsockname reads the choice back into port_.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (listener_ >= 0) ::close(listener_);
        SSL_CTX_free(ctx_);
        throw std::runtime_error("test server: cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, once every member that acceptLoop reads has been set.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TlsTestServer::~TlsTestServer() {
    // stopping_ is set first so acceptLoop, which polls every 20 ms, exits. Shutting down live
    // connections makes blocked reads in the workers return, so the joins below finish. workers_
    // is iterated only after the acceptor has joined, when nothing adds to it any more.
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    acceptor_.join();
    for (auto& w : workers_) w.join();
    ::close(listener_);
    SSL_CTX_free(ctx_);
}

void TlsTestServer::acceptLoop() {
    blockSigpipeOnThisThread();
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms poll timeout bounds how long a stop request waits to be seen.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        std::lock_guard lock(mutex_);
        // Checked again under the lock that the destructor takes, so no connection is added after
        // the destructor's shutdown pass has run.
        if (stopping_) {
            ::close(fd);
            break;
        }
        connections_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void TlsTestServer::serve(int fd) {
    blockSigpipeOnThisThread();
    // Two-second socket timeouts bound the handshake and the script's I/O, so a silent client does
    // not hold a worker for long.
    setTimeouts(fd, 2000ms);
    setNoDelay(fd);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    bool ok = SSL_accept(ssl) == 1;
    // Clears this thread's OpenSSL error queue, so a failed handshake leaves nothing behind for
    // later calls on the thread.
    ERR_clear_error();
    {
        std::lock_guard lock(mutex_);
        // Counted under mutex_ before notify_all, so a waitFor holding the lock cannot miss the
        // change between checking and sleeping.
        ++(ok ? handshakes_ : failed_);
    }
    changed_.notify_all();
    if (ok) {
        TlsPeer peer(ssl, fd);
        try {
            // Exceptions from the script are swallowed, so the worker still frees and closes its
            // connection.
            script_(peer);
        } catch (...) {
        }
    }
    SSL_free(ssl);
    std::lock_guard lock(mutex_);
    // The socket leaves connections_ under the lock before it is closed, so the destructor never
    // shuts down a descriptor number that has been reused.
    std::erase(connections_, fd);
    ::close(fd);
}

// A predicate wait on changed_: returns whether counter reached n before limit, and true at once
// if it already has.
bool TlsTestServer::waitFor(const std::atomic<int>& counter, int n,
                            std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return counter >= n; });
}

bool TlsTestServer::waitForHandshakes(int n, std::chrono::milliseconds limit) {
    return waitFor(handshakes_, n, limit);
}

bool TlsTestServer::waitForFailedHandshakes(int n, std::chrono::milliseconds limit) {
    return waitFor(failed_, n, limit);
}

// Returns a connected socket with Nagle's algorithm off, or -1; the caller owns the socket and
// closes it.
int connectLoopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    setNoDelay(fd);
    return fd;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// MSG_DONTWAIT means a spurious readiness returns EAGAIN and loops back to poll, so recv never
// blocks past the deadline; an early close returns nothing.
std::optional<std::string> recvExact(int fd, std::size_t n, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    std::string got(n, '\0');
    std::size_t have = 0;
    while (have < n) {
        if (!pollUntil(fd, POLLIN, deadline)) return std::nullopt;
        ssize_t r = ::recv(fd, got.data() + have, n - have, MSG_DONTWAIT);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) return std::nullopt;
        have += static_cast<std::size_t>(r);
    }
    return got;
}

// Returns true on an orderly end of file or a connection reset, and false on timeout or any other
// error; bytes that arrive before the close are appended to extra when it is given.
bool waitForClose(int fd, std::chrono::milliseconds limit, std::string* extra) {
    auto deadline = Clock::now() + limit;
    char buf[4096];
    for (;;) {
        if (!pollUntil(fd, POLLIN, deadline)) return false;
        ssize_t r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r == 0) return true;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return errno == ECONNRESET;
        }
        if (extra) extra->append(buf, static_cast<std::size_t>(r));
    }
}

}  // namespace qm::test
