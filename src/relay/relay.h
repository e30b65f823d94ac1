#pragma once
// The local TLS relay: a listener on this machine whose every accepted TCP connection is carried,
// one at a time, over TLS to the server and back. The session speaks plain XMPP to it.
//
// The server is verified against the default trust store (which honours SSL_CERT_FILE and
// SSL_CERT_DIR). Reading the whole store takes tens of milliseconds, so the relay's thread reads it
// only when asked (readTrustStore, once the program's window shows) or at the first accepted
// connection, whichever comes first; never on the starting thread. The server's certificate
// must name the configured server host, the host is sent
// as SNI, and nothing below TLS 1.2 is accepted. A connection that cannot be resolved, connected or
// verified is closed on the local side; the relay then serves the next one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "codec/result.h"

struct ssl_ctx_st;

namespace qm {

struct RelayEnds {
    std::string localHost;        // address to listen on; "" means every local address
    std::uint16_t localPort = 0;  // first port tried, upward to 65534; 0 lets the system choose
    std::string serverHost;       // resolved to IPv4 at the first relayed connection
    std::uint16_t serverPort = 0;
};

// Starts a thread running `body`, or throws std::system_error as std::jthread does. Tests pass
// one that fails.
using ThreadStart = std::function<std::jthread(std::function<void(std::stop_token)>)>;

class Relay {
public:
    ~Relay();  // stops the relay thread promptly, ending any relayed connection
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // The local port actually bound.
    std::uint16_t port() const { return port_; }
    // The numeric IPv4 address that reaches exactly this listener: the bound one, or the loopback
    // when bound to every address. A local client connects here, never to a looked-up name, which
    // could also name a socket of another local program (on the IPv6 loopback, say).
    const std::string& address() const { return address_; }

    // Asks the relay's thread to read the trust store now rather than at the first connection.
    // Returns at once.
    void readTrustStore();
    // True once the relay's thread has read the trust store (whether or not it found one).
    bool trustStoreRead() const { return trustStoreRead_.load(std::memory_order_acquire); }

private:
    friend Result<std::unique_ptr<Relay>> startRelay(const RelayEnds& ends,
                                                     const ThreadStart& start);
    Relay(ssl_ctx_st* tls, int listener, int stop, int readTrust, RelayEnds ends);
    void run(std::stop_token stop);
    bool loadTrustStore();

    ssl_ctx_st* tls_;
    int listener_;
    int stopFd_;  // readable once the relay is being destroyed; every wait of the thread polls it
    int readTrustFd_;  // readable once readTrustStore was called
    std::atomic<bool> trustStoreRead_{false};
    std::uint16_t port_ = 0;
    std::string address_;
    RelayEnds ends_;
    std::jthread thread_;  // not joinable when it could not be started
};

// Creates the TLS context, binds the first free port from ends.localPort upward on
// ends.localHost, listens and starts the relay thread (with `start` when given). The failure says
// which step failed; whatever the earlier steps made is released.
Result<std::unique_ptr<Relay>> startRelay(const RelayEnds& ends, const ThreadStart& start = {});

}  // namespace qm
