/*
 * Implements the session's non-blocking TCP socket and the eventfd stop signal it waits on.
 * StopSignal turns a stop request into a readable descriptor. waitReady polls a socket descriptor
 * together with that descriptor, so connect, sendRaw and readSome block only inside poll and leave
 * with SocketError once the stop fires. A StopSignal must outlive every SessionSocket call that is
 * given it.
 */
#include "session/session_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qm {

StopSignal::StopSignal(std::stop_token token)
    : token_(token), fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw SocketError("eventfd failed");
    // If the stop was already requested, std::stop_callback runs this at once, so the descriptor
    // is readable from the start. waitReady never drains the counter, so after one write it stays
    // readable for every later wait.
    callback_.emplace(std::move(token), [fd = fd_] {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
    });
}

StopSignal::~StopSignal() {
    // Resetting the callback waits for a callback already running on another thread, so its write
    // never lands on a closed or reused descriptor number.
    callback_.reset();  // the callback is over before the descriptor goes
    close(fd_);
}

namespace {

// Waits until `fd` is ready for `events`; throws when the stop fires first or poll fails.
void waitReady(int fd, short events, const StopSignal& stop) {
    while (true) {
        pollfd p[2] = {{fd, events, 0}, {stop.fd(), POLLIN, 0}};
        // A timeout of -1 waits with no limit; only the stop descriptor can end a wait on a silent
        // peer.
        int n = poll(p, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SocketError(std::string("poll: ") + std::strerror(errno));
        }
        // The stop is checked before the socket, so when both are ready at once the stop wins.
        if (p[1].revents) throw SocketError("session stopped");
        // revents also reports POLLERR or POLLHUP, so an error or hang-up counts as ready; the
        // following send, recv or getsockopt then reports it.
        if (p[0].revents) return;
    }
}

// A server that keeps the socket readable (or writable) would never let a wait see the stop, so
// every read and write looks at it first.
void throwIfStopped(const StopSignal& stop) {
    if (stop.requested()) throw SocketError("session stopped");
}

}  // namespace

SessionSocket::SessionSocket(const std::string& host, std::uint16_t port, const StopSignal& stop) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AF_UNSPEC accepts either an IPv4 or an IPv6 literal, and the service is always the decimal
    // text of `port`.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int e = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); e != 0)
        throw SocketError(std::string("resolve ") + host + ": " + gai_strerror(e));
    std::string why = "no address";
    // Addresses are tried in order until one connects; `why` keeps the last failure for the final
    // error text.
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        // A non-blocking connect normally returns EINPROGRESS; its outcome is read from SO_ERROR
        // once the socket turns writable.
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            why = std::strerror(errno);
            close(fd);
            continue;
        }
        try {
            waitReady(fd, POLLOUT, stop);
        } catch (...) {
            close(fd);
            freeaddrinfo(found);
            throw;
        }
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            why = std::strerror(err);
            close(fd);
            continue;
        }
        // Setting fd_ ends the loop through its condition.
        fd_ = fd;
    }
    freeaddrinfo(found);
    if (fd_ < 0) throw SocketError("connect " + host + ":" + service + ": " + why);
    int one = 1;
    // Sends each stanza at once instead of holding small writes back; a failure here is ignored.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

SessionSocket::~SessionSocket() {
    if (fd_ >= 0) close(fd_);
}

void SessionSocket::sendRaw(std::string_view bytes, const StopSignal& stop) {
    throwIfStopped(stop);
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error here instead of a SIGPIPE signal.
        ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitReady(fd_, POLLOUT, stop);
            continue;
        }
        throw SocketError(std::string("write: ") + std::strerror(errno));
    }
}

std::size_t SessionSocket::readSome(char* buf, std::size_t max, const StopSignal& stop) {
    throwIfStopped(stop);
    while (true) {
        ssize_t n = recv(fd_, buf, max, 0);
        // A return of 0 is the peer's end of stream and is passed on as 0.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitReady(fd_, POLLIN, stop);
            continue;
        }
        throw SocketError(std::string("read: ") + std::strerror(errno));
    }
}

void SessionSocket::shutdownBoth() {
    // shutdown, unlike close, keeps fd_ valid for another thread: its waiting recv returns 0 and
    // its send fails.
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

}  // namespace qm
