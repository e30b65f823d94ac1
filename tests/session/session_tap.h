#pragma once
// A loopback TCP pass-through for tests, placed between the session and the relay: it forwards
// both directions unchanged and keeps what the client sent, so a test can see the exact bytes on
// the wire. One connection at a time; destroying it stops and joins.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace qm::test {

class Tap {
public:
    explicit Tap(std::uint16_t target);
    ~Tap();
    Tap(const Tap&) = delete;
    Tap& operator=(const Tap&) = delete;

    std::uint16_t port() const { return port_; }
    // Everything the client has sent so far.
    std::string sent() const;

private:
    void run();

    std::uint16_t target_;
    std::uint16_t port_ = 0;  // before the listener, which fills it
    int listener_ = -1;
    int stop_ = -1;
    mutable std::mutex m_;
    std::string sent_;
    std::thread thread_;
};

}  // namespace qm::test
