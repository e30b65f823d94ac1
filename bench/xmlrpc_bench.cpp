// Decoding: a stream of notification stanzas, fed in 4 KiB chunks through the stream reader and
// decoded into seller events, next to the bare XML parser with empty handlers on the same bytes.
// Encoding: a "sellerMessage" call with its struct, from rpcCall to the bytes the writer hands to
// the socket, next to the same iq printed through the element tree.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <variant>

#include "codec/stream_reader.h"
#include "raw_expat.h"
#include "codec/tree.h"
#include "codec/xmlrpc_render.h"
#include "session/engine_conn.h"
#include "session/notification_decode.h"
#include "session/request_text.h"

// Every heap allocation of the program is counted, so the decoding benchmark can report how many
// one notification costs.
namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

// None is inlined, so the compiler does not take the malloc() and free() inside them for a
// mismatch with new and delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr size_t chunk = 4096;
const std::string ns = "quillmere:notify";

std::string member(const std::string& name, const std::string& value) {
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}
std::string i4(const std::string& name, const std::string& n) { return member(name, "<i4>" + n + "</i4>"); }
std::string text(const std::string& name, const std::string& s) { return member(name, "<string>" + s + "</string>"); }

// About 1 MiB of what the server pushes while visitors write: mostly chat lines, with rooms
// opening and bills changing between them.
struct Notifications {
    std::string bytes;
    size_t count = 0;
};

const Notifications& notifications() {
    static const Notifications stream = [] {
        Notifications n;
        n.bytes =
            "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
            "xmlns='jabber:client' id='5f3a9c21' from='chat.example.net' version='1.0'>";
        for (int i = 0; n.bytes.size() < (1u << 20); ++i, ++n.count) {
            const std::string k = std::to_string(i);
            const std::string ids = i4("cliId", k) + i4("catId", "12") + i4("entId", "3");
            std::string call;
            switch (i % 4) {
                case 3:
                    call = "<methodName>sellerRoomClientWaiting</methodName><params><param><value><struct>" +
                           i4("time", "1781234" + k) + ids + "</struct></value></param></params>";
                    break;
                case 2:
                    call = "<methodName>sellerBillInfo</methodName><params><param><value><struct>" + ids +
                           i4("billId", k) + text("status", "claimed") +
                           member("price", "<double>149.9</double>") + text("paymentType", "card") +
                           text("shortdescr", "Blue model") + text("descr", "One pair, size 42, shipped to Lyon") +
                           "</struct></value></param></params>";
                    break;
                default:
                    call = "<methodName>sellerClientMessage</methodName><params><param><value><struct>" +
                           i4("time", "1781234" + k) + ids +
                           text("text",
                                "Hello, is the blue model still in stock &amp; can it ship to Lyon by "
                                "Friday? Merci \xE2\x80\x94 &lt;3") +
                           "</struct></value></param></params>";
            }
            n.bytes += "<message from='chat.example.net' to='seller7@chat.example.net'><data xmlns='" + ns +
                       "'><methodCall>" + call + "</methodCall></data></message>\n";
        }
        return n;
    }();
    return stream;
}

void notificationsIntoEvents(benchmark::State& state) {
    const Notifications& input = notifications();
    const std::string& bytes = input.bytes;
    const std::uint64_t allocatedBefore = allocations.load();
    for (auto _ : state) {
        qm::StreamParser parser;
        size_t events = 0;
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            parser.feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
            while (auto item = parser.next()) {
                if (std::holds_alternative<qm::StreamOpened>(*item)) continue;
                auto* stanza = std::get_if<qm::Stanza>(&*item);
                if (!stanza) {
                    state.SkipWithError("the stream failed");
                    break;
                }
                auto event = qm::decodeMessage(stanza->top(), ns);
                if (!event) state.SkipWithError(event.error().c_str());
                benchmark::DoNotOptimize(event);
                ++events;
            }
        }
        if (events != input.count) state.SkipWithError("notifications lost");
    }
    state.counters["allocs_per_notification"] =
        static_cast<double>(allocations.load() - allocatedBefore) /
        static_cast<double>(state.iterations() * input.count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.count));
}
BENCHMARK(notificationsIntoEvents)->Unit(benchmark::kMillisecond);

void rawExpatOnNotifications(benchmark::State& state) {
    const Notifications& input = notifications();
    const std::string& bytes = input.bytes;
    for (auto _ : state) {
        if (!qm::bench::rawExpatParse(bytes, chunk)) state.SkipWithError("failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.count));
}
BENCHMARK(rawExpatOnNotifications)->Unit(benchmark::kMillisecond);

const qm::MethodCall& sellerMessage() {
    static const qm::MethodCall call{
        "sellerMessage",
        {qm::ValueStruct{{{"cliId", qm::ValueInt{1042}},
                          {"catId", qm::ValueInt{12}},
                          {"entId", qm::ValueInt{3}},
                          {"text", qm::ValueString{"Yes, it ships to Lyon by Friday & the blue model is in stock <3"}},
                          {"priv", qm::ValueBool{false}}}}}};
    return call;
}

// The product's path for a call: rpcCall queues it with its reply handler, the writer takes it
// from the queue and prints it into the bytes it hands to the socket.
void sellerMessageFromRpcCallToSocketBytes(benchmark::State& state) {
    const qm::MethodCall& call = sellerMessage();
    qm::EngineConn conn;
    for (auto _ : state) {
        qm::rpcCall(conn, call, [](std::int32_t, std::optional<qm::Value>, std::optional<qm::Value>) {});
        auto request = conn.connRequests.tryPop();
        std::string bytes = qm::requestText(*request, "chat.example.net");
        benchmark::DoNotOptimize(bytes);
        conn.connPending.clear();  // as if the reply had come
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(sellerMessageFromRpcCallToSocketBytes);

// The same text through the element tree (renderCall, the iq builders and printTree), the
// reference the writer's printer is checked against.
void sellerMessageThroughTheTree(benchmark::State& state) {
    const qm::MethodCall& call = sellerMessage();
    size_t id = 0;
    for (auto _ : state) {
        // Children are moved in: a braced list of trees would copy the whole call tree.
        std::vector<qm::Tree> rpc;
        rpc.push_back(qm::renderCall(call));
        std::vector<qm::Tree> query;
        query.push_back(qm::mkElement("query", {{"xmlns", "jabber:iq:rpc"}}, std::move(rpc)));
        std::string text = qm::printTree(qm::mkIq(std::to_string(++id), "set", "chat.example.net", std::move(query)));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(sellerMessageThroughTheTree);

}  // namespace
