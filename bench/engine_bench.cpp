// Notification latency: from the moment the server writes a notification to the moment the
// session has put it into the hand-over cell, through the local TLS relay on loopback. Each
// iteration sends one notification only after the previous one was taken, so the figures are
// latencies, not throughput. Median and 99th percentile are reported as counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <string>
#include <vector>

#include "relay/relay.h"
#include "session/engine_conn.h"
#include "test_authority.h"
#include "tls_test_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Measures how long a notification takes from the moment the test server writes it to the moment
// the session's wake callback fires, through the relay on loopback. A scripted TLS server answers
// the login exchange, then writes `notification` each time the loop releases `go`, stamping
// `writtenAt` just before. The session's `connWake` stamps `wokenAt` and releases `woken`. The
// loop waits for each wake and takes the item before releasing `go` again, so only one
// notification is ever in flight. Each iteration's manual time is the gap between the two stamps.
const std::string notification =
    "<message from='rpc.bench'><data xmlns='urn:qm:events'><methodCall><methodName>"
    "sellerClientMessage</methodName><params><param><value><struct>"
    "<member><name>time</name><value><int>1700000000</int></value></member>"
    "<member><name>cliId</name><value><int>11</int></value></member>"
    "<member><name>catId</name><value><int>2</int></value></member>"
    "<member><name>entId</name><value><int>3</int></value></member>"
    "<member><name>name</name><value><string>Visitor</string></value></member>"
    "<member><name>text</name><value><string>Hello, is anyone there?</string></value></member>"
    "</struct></value></param></params></methodCall></data></message>";

// Reads from the peer until `text` has arrived (after what was already consumed).
bool readUntil(qm::test::TlsPeer& peer, std::string& got, std::size_t& from, const std::string& text) {
    // The search starts at `from`, so text matched earlier is not matched again; on a match `from`
    // moves past it, e.g. got "abcXY", from 0, text "XY" gives from 5.
    while (true) {
        auto at = got.find(text, from);
        if (at != std::string::npos) {
            from = at + text.size();
            return true;
        }
        // A read that fails or returns nothing within 5 s ends the search with false, so a stalled
        // session ends the server script instead of hanging it.
        auto more = peer.read(16384, 5000ms);
        if (!more || more->empty()) return false;
        got += *more;
    }
}

// Shared by the server thread, the session's wake callback and the benchmark loop; `woken` is
// released once at login and once per notification.
struct Shared {
    std::counting_semaphore<> go{0};
    std::counting_semaphore<> woken{0};
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> writtenAt{0};
    std::atomic<std::int64_t> wokenAt{0};
    std::atomic<bool> loggedIn{false};
};

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void BM_NotificationToHandOverCell(benchmark::State& state) {
    qm::test::TestAuthority authority;
    authority.trustByDefault();
    Shared shared;
    qm::test::TlsTestServer server(authority.issue("localhost"), [&shared](qm::test::TlsPeer& peer) {
        std::string got;
        std::size_t from = 0;
        if (!readUntil(peer, got, from, "to=\"bench\">")) return;
        peer.write("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='b1'>");
        if (!readUntil(peer, got, from, "</iq\n>")) return;
        peer.write("<iq type='result' id='auth1'><query><digest/></query></iq>");
        if (!readUntil(peer, got, from, "</iq\n>")) return;
        peer.write("<iq type='result' id='auth2'/>");
        if (!readUntil(peer, got, from, "</presence\n>")) return;
        shared.loggedIn = true;
        shared.woken.release();
        while (true) {
            shared.go.acquire();
            // `done` is checked after each acquire, so setting it and then releasing `go` once
            // ends this loop.
            if (shared.done) return;
            // Stamped before the write, so the measured latency includes the write itself.
            shared.writtenAt = nowNs();
            peer.write(notification);
        }
    });
    auto relay = qm::startRelay(qm::RelayEnds{"127.0.0.1", 0, "localhost", server.port()});
    if (!relay) {
        state.SkipWithError(("relay: " + relay.error()).c_str());
        return;
    }
    qm::EngineConn conn{.connWake = [&shared](qm::SessionSerial) {
        shared.wokenAt = nowNs();
        shared.woken.release();
    }};
    qm::startSession(conn, qm::SessionPlace{"127.0.0.1", (*relay)->port(), "bench", "desk",
                                            "rpc.bench", "urn:qm:events"},
                     "seller", "pw");
    // If connWake releases `woken` before the script has seen the presence, `loggedIn` is still
    // false and the run is skipped.
    if (!shared.woken.try_acquire_for(10s) || !shared.loggedIn) {
        state.SkipWithError("the session did not log in");
        return;
    }

    std::vector<double> micros;
    for (auto _ : state) {
        shared.go.release();
        if (!shared.woken.try_acquire_for(5s)) {
            state.SkipWithError("no notification arrived");
            break;
        }
        // Both stamps are steady-clock nanoseconds: dividing by 1000 gives microseconds, and
        // dividing those by 1e6 gives the seconds the manual timer expects.
        const double us = static_cast<double>(shared.wokenAt - shared.writtenAt) / 1000.0;
        state.SetIterationTime(us / 1e6);
        micros.push_back(us);
        // The item is taken before the next release, which keeps a single notification in flight.
        if (!qm::takeItem(conn)) {
            state.SkipWithError("the item was not a notification of this session");
            break;
        }
    }
    shared.done = true;
    // Wakes the server script so it sees `done` and returns.
    shared.go.release();
    qm::closeSession(conn, {});
    if (!micros.empty()) {
        std::ranges::sort(micros);
        state.counters["median_us"] = micros[micros.size() / 2];
        // The min keeps the index in range; with 5000 samples the index is 4950.
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}
BENCHMARK(BM_NotificationToHandOverCell)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
