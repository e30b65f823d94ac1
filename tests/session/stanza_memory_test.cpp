// The memory one huge stanza costs while it is read and dispatched, and the allocations a
// notification costs, counted by this program's own allocation functions (every node, text and
// buffer of the reader and the decoder goes through them).

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "codec/stream_reader.h"
#include "session/engine_dispatch.h"

namespace {

std::atomic<long long> live{0};
std::atomic<long long> peak{0};
std::atomic<long long> allocations{0};

void note(long long change) {
    const long long now = live.fetch_add(change) + change;
    long long seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    allocations.fetch_add(1);
    note(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    note(-static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace qm {
namespace {

const std::string opening =
    "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='s'>";

// What became of one stanza: read or not, and what dispatching it gave ("event" or the failure).
struct Outcome {
    bool read = false;
    std::string dispatched;
};

// Feeds one stanza in 4 KiB pieces and dispatches it; gives the peak of the memory held above
// what was held before.
long long peakWhileRead(const std::string& stanza, Outcome& outcome) {
    outcome = {};
    StreamParser parser;
    parser.feed(opening);
    (void)parser.next();
    const long long before = live.load();
    peak = before;
    for (size_t at = 0; at < stanza.size(); at += 4096)
        parser.feed(stanza.data() + at, std::min<size_t>(4096, stanza.size() - at));
    if (auto event = parser.next()) {
        if (const auto* s = std::get_if<Stanza>(&*event)) {
            outcome.read = true;
            const auto item = dispatchStanza(s->top(), "rpc.test", "urn:qm:events");
            outcome.dispatched = item ? "event" : item.error();
        }
    }
    return peak.load() - before;
}

// A notification of `method` whose members are `members` then one named `name` holding an array
// of small integers that brings the stanza to the size bound.
std::string notificationWithArray(const std::string& method, const std::string& members,
                                  const std::string& name) {
    const std::string close =
        "</data></array></value></member></struct></value></param>"
        "</params></methodCall></data></message>";
    const std::string item = "<value><i4>7</i4></value>";
    std::string stanza;
    stanza.reserve(maxStanzaBytes);
    stanza += "<message from='rpc.test'><data xmlns='urn:qm:events'><methodCall>";
    stanza += "<methodName>" + method + "</methodName><params><param><value><struct>";
    stanza += members + "<member><name>" + name + "</name><value><array><data>";
    while (stanza.size() + item.size() + close.size() <= maxStanzaBytes) stanza += item;
    return stanza + close;
}

std::string intMember(const std::string& name, int value) {
    return "<member><name>" + name + "</name><value><i4>" + std::to_string(value) +
           "</i4></value></member>";
}

// What the reader keeps from a huge stanza once that stanza has been handed out and dropped:
// room for the next small one, not the huge one's name table (6 MiB kept for the rest of the
// session after 300,000 names) or its text buffer (1 MiB after a text just under a mebibyte).
TEST(StanzaMemory, AHugeStanzaLeavesLittleBehindOnceTaken) {
    std::string manyNames = "<message";
    for (int i = 0; i < 300000; ++i) manyNames += " a" + std::to_string(i) + "='x'";
    const std::string names = manyNames + "/>";
    const std::string text = "<m>" + std::string((1 << 20) - 100, 't') + "</m>";
    for (const std::string* stanza : {&names, &text}) {
        StreamParser parser;
        parser.feed(opening);
        (void)parser.next();
        const long long before = live.load();
        for (size_t at = 0; at < stanza->size(); at += 4096)
            parser.feed(stanza->data() + at, std::min<size_t>(4096, stanza->size() - at));
        auto event = parser.next();
        ASSERT_TRUE(event && std::holds_alternative<Stanza>(*event)) << stanza->substr(0, 20);
        event.reset();
        EXPECT_LE(live.load() - before, 256 << 10)
            << stanza->substr(0, 20) << ": " << (live.load() - before) / 1024 << " KiB kept";
    }
}

// Any stanza within the bounds costs at most four times its bytes while it is read and decoded,
// whatever its shape: 16 MiB of empty elements once took about 780 MB, a notification whose time
// was a 16 MiB array 317 MiB (the whole array printed into the failure text), and one whose
// array was wanted 80 MiB (every value read as large as a date-time).
TEST(StanzaMemory, AHugeStanzaCostsAtMostFourTimesItsBytes) {
    const std::string open = "<message from='rpc.test'><body>", close = "</body></message>";
    const size_t room = maxStanzaBytes - open.size() - close.size();
    std::string empties;
    empties.reserve(room);
    while (empties.size() + 4 <= room) empties += "<a/>";
    const std::string ids = intMember("cliId", 1) + intMember("catId", 2) + intMember("entId", 3);
    const std::string pending =
        "<member><name>pending</name><value><boolean>0</boolean></value>"
        "</member>";
    struct Case {
        const char* why;
        std::string stanza;
        std::string dispatched;  // "event", or the start of the failure text
    };
    const Case cases[] = {
        {"16 MiB of empty elements", open + empties + close, "Wrong packet"},
        {"a 16 MiB text", open + std::string(room, 'x') + close, "Wrong packet"},
        {"a notification carrying a 16 MiB array",
         notificationWithArray("sellerRoom", ids + pending + intMember("selId", 4), "sellerIds"),
         "event"},
        {"a notification whose time is a 16 MiB array",
         notificationWithArray("sellerClientOffline", "", "time"),
         "Wanted: int', got: '<value><array><data><value><i4>7</i4\n></value\n>"},
        {"a notification of an unknown method carrying a 16 MiB array",
         notificationWithArray("sellerNothing", "", "time"),
         "(\"sellerNothing\",[(\"time\",ValueArray [ValueInt 7,ValueInt 7,"},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        const long long held = peakWhileRead(c.stanza, outcome);
        EXPECT_TRUE(outcome.read) << c.why;
        EXPECT_EQ(outcome.dispatched.substr(0, c.dispatched.size()), c.dispatched) << c.why;
        EXPECT_LE(held, 4 * static_cast<long long>(c.stanza.size()))
            << c.why << ": " << held / (1 << 20) << " MiB for " << c.stanza.size() / (1 << 20)
            << " MiB";
    }
}

// Reading and decoding a notification costs a handful of allocations: the stanza's nodes and
// texts, the call's parts and the event's texts; not one per node or member.
TEST(StanzaMemory, ANotificationCostsAtMostEightAllocations) {
    const std::string member =
        "<member><name>cliId</name><value><i4>11</i4></value></member>"
        "<member><name>catId</name><value><i4>2</i4></value></member>"
        "<member><name>entId</name><value><i4>3</i4></value></member>"
        "<member><name>time</name><value><i4>1700000000</i4></value></member>"
        "<member><name>text</name><value><string>Hello, is the blue model "
        "still in stock &amp; can it ship by Friday?</string></value></member>";
    const std::string note =
        "<message from='rpc.test'><data xmlns='urn:qm:events'><methodCall>"
        "<methodName>sellerClientMessage</methodName><params><param><value><struct>" +
        member + "</struct></value></param></params></methodCall></data></message>\n";
    std::string stream;
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) stream += note;

    StreamParser parser;
    parser.feed(opening);
    (void)parser.next();
    const long long before = allocations.load();
    int notes = 0;
    for (size_t at = 0; at < stream.size(); at += 4096) {
        parser.feed(stream.data() + at, std::min<size_t>(4096, stream.size() - at));
        while (auto event = parser.next()) {
            const auto* stanza = std::get_if<Stanza>(&*event);
            if (!stanza) break;
            const auto item = dispatchStanza(stanza->top(), "rpc.test", "urn:qm:events");
            notes += item && std::holds_alternative<ItemNote>(*item);
        }
    }
    ASSERT_EQ(notes, count);
    EXPECT_LE(allocations.load() - before, 8LL * count);
}

}  // namespace
}  // namespace qm
