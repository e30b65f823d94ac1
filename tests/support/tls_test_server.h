#pragma once
// A small TLS server on loopback for tests: it listens on a free 127.0.0.1 port, accepts any
// number of connections, completes the TLS handshake on each with the given certificate and runs
// the test's script for it on a thread of its own. Every wait is bounded and destroying the
// server shuts down the listener and every connection, then joins the threads.
//
//   TlsTestServer server(ca.issue("localhost"), echoScript);
//   connect to server.port() ...
//   server.waitForHandshakes(1, 5s);

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_authority.h"

namespace qm::test {

using namespace std::chrono_literals;

// The server side of one accepted TLS connection, handed to the script.
class TlsPeer {
public:
    TlsPeer(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}

    // Whatever arrives first, at most `max` bytes; "" once the client has closed; nullopt when
    // nothing came within the limit or the connection failed.
    std::optional<std::string> read(std::size_t max = 16384,
                                    std::chrono::milliseconds limit = 5000ms);
    // Exactly n bytes, or nullopt on close, failure or time-out.
    std::optional<std::string> readExact(std::size_t n, std::chrono::milliseconds limit = 5000ms);
    // Sends every byte; false on failure.
    bool write(std::string_view bytes);
    // Sends `count` further TLS 1.3 session tickets now: records that make the client's socket
    // readable without carrying application data.
    bool sendSessionTickets(int count);
    // Waits until the client closes its side (true) or the limit passes (false).
    bool waitClosed(std::chrono::milliseconds limit = 5000ms);
    // Sends close_notify and closes the TCP connection.
    void close();

    SSL* ssl() const { return ssl_; }

private:
    SSL* ssl_;
    int fd_;
};

using TlsScript = std::function<void(TlsPeer&)>;

// Echoes every byte back until the client closes.
void echoScript(TlsPeer& peer);

struct TlsServerOptions {
    // Highest protocol version offered (e.g. TLS1_2_VERSION); 0 means the library's highest.
    int maxVersion = 0;
    // Session tickets sent right after a TLS 1.3 handshake (OpenSSL's default is 2).
    int ticketsAfterHandshake = 2;
};

class TlsTestServer {
public:
    TlsTestServer(const CertificateFiles& cert, TlsScript script, TlsServerOptions options = {});
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Connections accepted at TCP level, completed handshakes, failed handshakes.
    int accepted() const { return accepted_; }
    int handshakes() const { return handshakes_; }
    int failedHandshakes() const { return failed_; }
    // Waits until at least n handshakes (or n failed handshakes) have happened.
    bool waitForHandshakes(int n, std::chrono::milliseconds limit = 5000ms);
    bool waitForFailedHandshakes(int n, std::chrono::milliseconds limit = 5000ms);

private:
    void acceptLoop();
    void serve(int fd);
    bool waitFor(const std::atomic<int>& counter, int n, std::chrono::milliseconds limit);

    SSL_CTX* ctx_ = nullptr;
    TlsScript script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> handshakes_{0};
    std::atomic<int> failed_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// Plain TCP helpers for the client side of loopback tests.
// A connected blocking socket to 127.0.0.1:port, or -1.
int connectLoopback(std::uint16_t port);
bool sendAll(int fd, std::string_view bytes);
// Exactly n bytes, or nullopt on close, error or time-out.
std::optional<std::string> recvExact(int fd, std::size_t n, std::chrono::milliseconds limit = 5000ms);
// True when the peer closes (recv gives 0 or a reset) within the limit, without sending data
// (any data received is returned through `extra` when given).
bool waitForClose(int fd, std::chrono::milliseconds limit = 5000ms, std::string* extra = nullptr);

}  // namespace qm::test
