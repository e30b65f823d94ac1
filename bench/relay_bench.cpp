// The relay's cost: a 200-byte round trip through the relay next to the same round trip over a
// direct TLS connection to the same in-process server (median and 99th percentile, in
// microseconds; for the relay also its thread's CPU time per round trip and while idle), the two
// side by side with their trips alternating (back to back, and spaced like the messages of a chat),
// and bulk throughput both ways through each.
#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "relay/relay.h"
#include "support/test_authority.h"
#include "support/thread_usage.h"
#include "support/tls_test_server.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr std::size_t kMessage = 200;
constexpr int kRoundTrips = 2000;
constexpr std::size_t kBulk = 64u << 20;

test::TestAuthority& authority() {
    static test::TestAuthority* ca = [] {
        auto* made = new test::TestAuthority();
        made->trustByDefault();
        return made;
    }();
    return *ca;
}

// One way of reaching the server: through the relay (plain TCP to it) or TLS straight to it.
class Link {
public:
    virtual ~Link() = default;
    virtual void send(const char* data, std::size_t n) = 0;
    virtual void receive(char* data, std::size_t n) = 0;
};

class RelayedLink : public Link {
public:
    explicit RelayedLink(std::uint16_t serverPort) {
        auto started = startRelay({"127.0.0.1", 0, "localhost", serverPort});
        if (!started) throw std::runtime_error(started.error());
        relay_ = std::move(*started);
        fd_ = test::connectLoopback(relay_->port());
    }
    ~RelayedLink() override { ::close(fd_); }
    void send(const char* data, std::size_t n) override {
        if (!test::sendAll(fd_, {data, n})) throw std::runtime_error("send failed");
    }
    void receive(char* data, std::size_t n) override {
        for (std::size_t have = 0; have < n;) {
            ssize_t r = ::recv(fd_, data + have, n - have, 0);
            if (r <= 0) throw std::runtime_error("receive failed");
            have += static_cast<std::size_t>(r);
        }
    }

private:
    std::unique_ptr<Relay> relay_;
    int fd_ = -1;
};

class DirectLink : public Link {
public:
    explicit DirectLink(std::uint16_t serverPort) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_default_verify_paths(ctx_);
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        fd_ = test::connectLoopback(serverPort);
        ssl_ = SSL_new(ctx_);
        SSL_set1_host(ssl_, "localhost");
        SSL_set_tlsext_host_name(ssl_, "localhost");
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) throw std::runtime_error("handshake failed");
    }
    ~DirectLink() override {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    void send(const char* data, std::size_t n) override {
        while (n > 0) {
            int w = SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(n, 1 << 20)));
            if (w <= 0) throw std::runtime_error("write failed");
            data += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    void receive(char* data, std::size_t n) override {
        for (std::size_t have = 0; have < n;) {
            int r = SSL_read(ssl_, data + have, static_cast<int>(std::min<std::size_t>(n - have, 1 << 20)));
            if (r <= 0) throw std::runtime_error("read failed");
            have += static_cast<std::size_t>(r);
        }
    }

private:
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
};

// CPU time the relay's thread has used so far, in microseconds.
double relayCpuMicros() {
    return std::chrono::duration<double, std::micro>(test::threadCpuTime("qm-relay")).count();
}

std::unique_ptr<Link> makeLink(bool relayed, std::uint16_t port) {
    if (relayed) return std::make_unique<RelayedLink>(port);
    return std::make_unique<DirectLink>(port);
}

void roundTrip(benchmark::State& state) {
    const bool relayed = state.range(0) == 1;
    test::TlsTestServer server(authority().issue("localhost"), test::echoScript);
    auto link = makeLink(relayed, server.port());
    std::string out(kMessage, 'm');
    std::string in(kMessage, '\0');
    for (int i = 0; i < 100; ++i) {  // warm up
        link->send(out.data(), out.size());
        link->receive(in.data(), in.size());
    }
    std::vector<double> micros;
    micros.reserve(kRoundTrips);
    const double relayCpuBefore = relayCpuMicros();
    for (auto _ : state) {
        auto start = Clock::now();
        link->send(out.data(), out.size());
        link->receive(in.data(), in.size());
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    if (relayed) {
        state.counters["relay_cpu_us_per_trip"] = (relayCpuMicros() - relayCpuBefore) / micros.size();
        // The same connection left idle: the relay must not use the CPU at all.
        std::this_thread::sleep_for(100ms);
        const double idleBefore = relayCpuMicros();
        std::this_thread::sleep_for(1s);
        state.counters["relay_idle_cpu_us_per_s"] = relayCpuMicros() - idleBefore;
    }
    state.SetLabel(relayed ? "relay" : "direct");
}

// Both links to one server, their round trips alternating, so a change in the machine's speed
// (another program on the CPU or its sibling) weighs on both alike and the ratios compare like
// with like. With `gap`, each trip starts after a pause in which every thread has gone back to its
// wait: a trip's time is then its own path from the send to the answer, as for the sparse messages
// of a chat. Back to back on one CPU, a trip also carries the work the trip before it left behind
// (the relay's return to its wait after it handed over the answer), so the two links trade their
// leftovers and the figures depend on the order of the trips.
void sideBySide(benchmark::State& state, std::chrono::microseconds gap) {
    test::TlsTestServer server(authority().issue("localhost"), test::echoScript);
    std::unique_ptr<Link> links[2] = {makeLink(false, server.port()), makeLink(true, server.port())};
    std::string out(kMessage, 'm');
    std::string in(kMessage, '\0');
    auto trip = [&](Link& link) {
        if (gap.count() > 0) std::this_thread::sleep_for(gap);
        auto start = Clock::now();
        link.send(out.data(), out.size());
        link.receive(in.data(), in.size());
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    for (int i = 0; i < 100; ++i)  // warm up
        for (auto& link : links) trip(*link);
    std::vector<double> micros[2];
    const double relayCpuBefore = relayCpuMicros();  // the relay works only in its own trips
    for (auto _ : state) {
        micros[0].push_back(trip(*links[0]));
        micros[1].push_back(trip(*links[1]));
        state.SetIterationTime((micros[0].back() + micros[1].back()) / 1e6);
    }
    const double relayCpu = relayCpuMicros() - relayCpuBefore;
    double median[2];
    double p99[2];
    for (int i = 0; i < 2; ++i) {
        std::sort(micros[i].begin(), micros[i].end());
        median[i] = micros[i][micros[i].size() / 2];
        p99[i] = micros[i][micros[i].size() * 99 / 100];
    }
    state.counters["direct_median_us"] = median[0];
    state.counters["relay_median_us"] = median[1];
    state.counters["median_ratio"] = median[1] / median[0];
    state.counters["direct_p99_us"] = p99[0];
    state.counters["relay_p99_us"] = p99[1];
    state.counters["p99_ratio"] = p99[1] / p99[0];
    state.counters["relay_cpu_us_per_trip"] = relayCpu / micros[1].size();
}

void roundTripSideBySide(benchmark::State& state) { sideBySide(state, {}); }
void roundTripSpaced(benchmark::State& state) { sideBySide(state, std::chrono::microseconds(200)); }

// Upload: the server reads everything, then answers one byte. Download: the server sends
// everything once asked.
void bulk(benchmark::State& state) {
    const bool relayed = state.range(0) == 1;
    const bool upload = state.range(1) == 1;
    test::TlsTestServer server(authority().issue("localhost"), [upload](test::TlsPeer& peer) {
        const std::string chunk(1 << 16, 'd');
        for (;;) {
            if (upload) {
                for (std::size_t got = 0; got < kBulk;) {
                    auto part = peer.read(1 << 16, std::chrono::seconds(10));
                    if (!part || part->empty()) return;
                    got += part->size();
                }
                if (!peer.write("k")) return;
            } else {
                if (!peer.readExact(1, std::chrono::seconds(10))) return;
                for (std::size_t sent = 0; sent < kBulk; sent += chunk.size())
                    if (!peer.write(chunk)) return;
            }
        }
    });
    auto link = makeLink(relayed, server.port());
    std::string buffer(1 << 20, 'u');
    for (auto _ : state) {
        auto start = Clock::now();
        if (upload) {
            for (std::size_t sent = 0; sent < kBulk; sent += buffer.size())
                link->send(buffer.data(), buffer.size());
            link->receive(buffer.data(), 1);
        } else {
            link->send("g", 1);
            for (std::size_t got = 0; got < kBulk; got += buffer.size())
                link->receive(buffer.data(), buffer.size());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(kBulk) * state.iterations());
    state.SetLabel(std::string(relayed ? "relay" : "direct") + (upload ? " upload" : " download"));
}

BENCHMARK(roundTrip)->ArgName("relayed")->Arg(0)->Arg(1)->Iterations(kRoundTrips)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(roundTripSideBySide)->Iterations(kRoundTrips)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(roundTripSpaced)->Iterations(kRoundTrips)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(bulk)->ArgNames({"relayed", "upload"})->Args({0, 1})->Args({1, 1})->Args({0, 0})
    ->Args({1, 0})->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

BENCHMARK_MAIN();
