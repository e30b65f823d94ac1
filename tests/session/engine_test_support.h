#pragma once
// The five actions of an engine record, recorded for tests: each reaction is kept as
// "<name> <serial>" in the order it ran, and wake-ups are counted.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "session/engine_conn.h"

namespace qm::test {

// A "sellerPeerOnline" notification call (entId 1, selId 2, nick "Ann"), compact.
inline const std::string peerOnlineCall =
    "<methodCall><methodName>sellerPeerOnline</methodName><params><param><value><struct>"
    "<member><name>entId</name><value><int>1</int></value></member>"
    "<member><name>selId</name><value><int>2</int></value></member>"
    "<member><name>nick</name><value><string>Ann</string></value></member>"
    "</struct></value></param></params></methodCall>";

class Reactions {
public:
    void record(const std::string& what) {
        std::lock_guard lock(m_);
        seen_.push_back(what);
        cv_.notify_all();
    }
    void wake() {
        std::lock_guard lock(m_);
        ++wakes_;
        cv_.notify_all();
    }
    // Waits until `n` reactions have run; false after `limit`.
    bool waitReactions(std::size_t n, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return seen_.size() >= n; });
    }
    bool waitWakes(int n, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return wakes_ >= n; });
    }
    std::vector<std::string> seen() const {
        std::lock_guard lock(m_);
        return seen_;
    }
    int wakes() const {
        std::lock_guard lock(m_);
        return wakes_;
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> seen_;
    int wakes_ = 0;
};

inline std::unique_ptr<EngineConn> recordingConn(Reactions& r) {
    auto named = [&r](std::string name) {
        return [&r, name](SessionSerial s) { r.record(name + " " + std::to_string(s)); };
    };
    return std::unique_ptr<EngineConn>(new EngineConn{
        .connWake = [&r](SessionSerial) { r.wake(); },
        .onAuthFailure = named("auth-failure"),
        .onConnLost = named("lost"),
        .onConnFailed = named("failed"),
        .onConflict = named("conflict"),
    });
}

}  // namespace qm::test
