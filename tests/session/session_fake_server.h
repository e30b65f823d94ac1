#pragma once
// A scripted XMPP server on loopback (plain TCP, no relay) for the byte-level session cases a real
// server will not produce. Each accepted connection runs the test's script on a thread of its own;
// every wait is bounded, and destroying the server closes everything and joins.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

using namespace std::chrono_literals;

class FakePeer {
public:
    explicit FakePeer(int fd) : fd_(fd) {}
    // Reads until what the client sent contains `text` after what was already consumed; returns
    // everything up to and including it, or nothing on close or time-out.
    std::optional<std::string> readUntil(const std::string& text,
                                         std::chrono::milliseconds limit = 5000ms);
    // Everything received so far, consumed or not.
    const std::string& received() const { return all_; }
    bool write(const std::string& bytes);
    // True when the client closes its side within the limit.
    bool waitClosed(std::chrono::milliseconds limit = 5000ms);
    // Waits, reading nothing, until the client hangs up or the limit passes.
    bool waitHangUp(std::chrono::milliseconds limit = 5000ms);
    void close();
    int fd() const { return fd_; }

    // Reads the client's stream header and answers with the server's, whose stream id is "s1".
    bool openStream();
    // The usual login: opens the stream, answers auth1 and auth2 with results, then reads the
    // presence. False when the client does not follow the script.
    bool acceptLogin();

private:
    int fd_;
    std::string all_;
    std::size_t consumed_ = 0;
};

using FakeScript = std::function<void(FakePeer&)>;

// A listening socket on a free 127.0.0.1 port (written to `port`); throws when it cannot listen.
int listenLoopback(std::uint16_t& port);
// Makes a stop descriptor (an eventfd) readable.
void raiseStop(int stopFd);

class FakeServer {
public:
    explicit FakeServer(FakeScript script);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return port_; }
    int accepted() const { return accepted_; }

private:
    void acceptLoop();

    FakeScript script_;
    std::uint16_t port_ = 0;  // before the listener, which fills it
    int listener_ = -1;
    int wake_ = -1;
    std::atomic<int> accepted_{0};
    std::mutex m_;
    std::vector<int> connections_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace qm::test
