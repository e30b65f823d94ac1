#include "relay/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "relay/relay_link.h"

namespace qm {
namespace {

// A failing accept (out of descriptors, say) is tried again after this pause, not in a busy loop.
constexpr int kAcceptPauseMs = 100;

SSL_CTX* newClientContext() {
    OPENSSL_init_ssl(0, nullptr);
    SSL_CTX* tls = SSL_CTX_new(TLS_client_method());
    if (!tls) return nullptr;
    // The trust store is read later, on the relay's thread (see Relay::run).
    if (SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION) != 1) {
        SSL_CTX_free(tls);
        return nullptr;
    }
    SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, nullptr);
    return tls;
}

std::optional<in_addr> localAddress(const std::string& host) {
    if (host.empty()) return in_addr{htonl(INADDR_ANY)};
    return resolveIPv4(host);
}

// Binds the first free port from `first` upward (to 65534, or `first` alone above that).
bool bindFirstFree(int fd, in_addr address, std::uint16_t first) {
    for (unsigned port = first;; ++port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr = address;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
        // Only a port in use or reserved makes the next one worth trying; an address that is not
        // this machine's fails for every port.
        if (port >= 65534 || (errno != EADDRINUSE && errno != EACCES)) return false;
    }
}

sockaddr_in boundEnd(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (addr.sin_addr.s_addr == htonl(INADDR_ANY)) addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// OpenSSL writes to the server socket with write(); a server that went away must give EPIPE on
// this thread, not a SIGPIPE that ends the process. Blocking it here leaves the rest of the
// process as it was.
void blockSigpipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Drops a SIGPIPE left pending on this thread by a write to a closed server connection.
void discardPendingSigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    timespec now{0, 0};
    while (sigtimedwait(&set, nullptr, &now) == SIGPIPE) {
    }
}

void raiseEvent(int eventFd) {
    std::uint64_t one = 1;
    while (::write(eventFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace

Result<std::unique_ptr<Relay>> startRelay(const RelayEnds& ends, const ThreadStart& start) {
    SSL_CTX* tls = newClientContext();
    if (!tls) return fail("cannot create the TLS context");
    auto address = localAddress(ends.localHost);
    if (!address) {
        SSL_CTX_free(tls);
        return fail("cannot resolve the local host \"" + ends.localHost + "\"");
    }
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        SSL_CTX_free(tls);
        return fail("cannot create the listening socket");
    }
    std::string why;
    if (!bindFirstFree(listener, *address, ends.localPort))
        why = "no free local port from " + std::to_string(ends.localPort);
    else if (::listen(listener, 2) != 0)
        why = "cannot listen";
    int stop = why.empty() ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (why.empty() && stop < 0) why = "cannot create the stop descriptor";
    int readTrust = why.empty() ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (why.empty() && readTrust < 0) why = "cannot create the trust store descriptor";
    if (!why.empty()) {
        if (stop >= 0) ::close(stop);
        ::close(listener);
        SSL_CTX_free(tls);
        return fail(why);
    }
    // From here the relay owns the context and the descriptors, so a failed thread start
    // releases them with it.
    std::unique_ptr<Relay> relay(new Relay(tls, listener, stop, readTrust, ends));
    auto body = [r = relay.get()](std::stop_token token) { r->run(token); };
    try {
        relay->thread_ = start ? start(body) : std::jthread(body);
    } catch (const std::system_error& e) {
        return fail(std::string("cannot start the relay thread: ") + e.what());
    }
    return relay;
}

Relay::Relay(ssl_ctx_st* tls, int listener, int stop, int readTrust, RelayEnds ends)
    : tls_(tls), listener_(listener), stopFd_(stop), readTrustFd_(readTrust), ends_(std::move(ends)) {
    const sockaddr_in bound = boundEnd(listener);
    port_ = ntohs(bound.sin_port);
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &bound.sin_addr, text, sizeof text);
    address_ = text;
}

Relay::~Relay() {
    if (thread_.joinable()) {
        thread_.request_stop();
        raiseEvent(stopFd_);
        thread_.join();
    }
    ::close(listener_);
    ::close(stopFd_);
    ::close(readTrustFd_);
    SSL_CTX_free(tls_);
}

void Relay::readTrustStore() { raiseEvent(readTrustFd_); }

// Without a store no server can be verified, so each connection is then closed as one that
// fails verification would be.
bool Relay::loadTrustStore() {
    const bool found = SSL_CTX_set_default_verify_paths(tls_) == 1;
    trustStoreRead_.store(true, std::memory_order_release);
    return found;
}

void Relay::run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "qm-relay");  // how tools and the benchmark find it
    blockSigpipeOnThisThread();
    // The trust store, read once: when asked or at the first accepted connection.
    std::optional<bool> trusted;
    // Resolved at the first relayed connection and kept; a failed look-up is tried again at the
    // next connection.
    std::optional<in_addr> server;
    while (!stop.stop_requested()) {
        pollfd p[3] = {{listener_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {-1, 0, 0}};
        if (!trusted) p[2] = {readTrustFd_, POLLIN, 0};
        if (::poll(p, 3, -1) < 0 && errno != EINTR) {
            ::poll(&p[1], 1, kAcceptPauseMs);
            continue;
        }
        if (p[1].revents) break;
        if (p[2].revents && !trusted) trusted = loadTrustStore();
        if (!p[0].revents) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                ::poll(&p[1], 1, kAcceptPauseMs);
            continue;
        }
        // An empty server host could not be checked against a certificate: such a connection
        // is closed like one to a host that does not resolve.
        if (!server && !ends_.serverHost.empty()) server = resolveIPv4(ends_.serverHost);
        if (!trusted) trusted = loadTrustStore();
        if (*trusted && server)
            relayLink(client, ServerEnd{ends_.serverHost, *server, ends_.serverPort}, tls_, stopFd_);
        ::close(client);
        discardPendingSigpipe();
    }
}

}  // namespace qm
