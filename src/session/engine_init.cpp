#include "session/engine_init.h"

#include <atomic>
#include <memory>
#include <mutex>


namespace qm {
namespace {

struct ProgramRelay {
    std::mutex mutex;
    std::unique_ptr<Relay> relay;  // stopped and joined when the process ends
    std::string address;           // written before the port
    std::atomic<int> port{-1};     // -1 until the relay runs
};

ProgramRelay& programRelay() {
    static ProgramRelay r;
    return r;
}

}  // namespace

void initEngine(const Settings& s, const ThreadStart& start) {
    ProgramRelay& r = programRelay();
    std::lock_guard lock(r.mutex);
    if (r.relay) return;
    RelayEnds ends{serverLocalHost(s), serverLocalPort(s), serverHost(s), serverPort(s)};
    auto started = startRelay(ends, start);
    if (!started) throw FatalError("Could not initialise SSL");
    r.relay = std::move(*started);
    r.address = r.relay->address();
    r.port = r.relay->port();
}

void readRelayTrustStore() {
    ProgramRelay& r = programRelay();
    std::lock_guard lock(r.mutex);
    if (r.relay) r.relay->readTrustStore();
}

std::uint16_t relayPort() {
    int port = programRelay().port;
    if (port < 0) throw FatalError("SSL is not initialised");
    return static_cast<std::uint16_t>(port);
}

std::string relayAddress() {
    relayPort();  // a port set means the address was written before it
    return programRelay().address;
}

}  // namespace qm
