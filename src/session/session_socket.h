#pragma once
// The session's TCP connection to the local relay. Every wait (connect, read, write) also watches
// a stop descriptor, so a stop requested from another thread ends it at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace qm {

// The connection failed, ended or was stopped; the session counts it as a lost connection.
struct SocketError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A descriptor that becomes readable once the stop of `token` is requested.
class StopSignal {
public:
    explicit StopSignal(std::stop_token token);
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    int fd() const { return fd_; }
    bool requested() const { return token_.stop_requested(); }

private:
    std::stop_token token_;
    int fd_;
    std::optional<std::stop_callback<std::function<void()>>> callback_;
};

class SessionSocket {
public:
    // Connects to host:port, `host` being a numeric address: a name is refused without a look-up,
    // so the session reaches exactly the socket it was given. Throws SocketError on failure or
    // when `stop` fires first.
    SessionSocket(const std::string& host, std::uint16_t port, const StopSignal& stop);
    ~SessionSocket();
    SessionSocket(const SessionSocket&) = delete;
    SessionSocket& operator=(const SessionSocket&) = delete;

    // Writes every byte (the texts are UTF-8 already), waiting while the socket is full.
    void sendRaw(std::string_view bytes, const StopSignal& stop);
    // What has arrived, at most `max` bytes, waiting until something has; 0 at the end of the
    // stream.
    std::size_t readSome(char* buf, std::size_t max, const StopSignal& stop);
    // Ends both directions, so a read or write waiting on another thread returns.
    void shutdownBoth();

private:
    int fd_ = -1;
};

}  // namespace qm
