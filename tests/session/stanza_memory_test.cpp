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

// Feeds one stanza in 4 KiB pieces and dispatches it; gives the peak of the memory held above
// what was held before, and whether the stanza was read.
long long peakWhileRead(const std::string& stanza, bool& read) {
    read = false;
    StreamParser parser;
    parser.feed(opening);
    (void)parser.next();
    const long long before = live.load();
    peak = before;
    for (size_t at = 0; at < stanza.size(); at += 4096)
        parser.feed(stanza.data() + at, std::min<size_t>(4096, stanza.size() - at));
    if (auto event = parser.next()) {
        if (const auto* s = std::get_if<Stanza>(&*event)) {
            read = true;
            (void)dispatchStanza(s->top(), "rpc.test", "urn:qm:events");
        }
    }
    return peak.load() - before;
}

// Any stanza within the bounds costs at most four times its bytes, whatever its shape: 16 MiB
// of empty elements once took about 780 MB.
TEST(StanzaMemory, AHugeStanzaCostsAtMostFourTimesItsBytes) {
    const std::string open = "<message from='rpc.test'><body>", close = "</body></message>";
    const size_t room = maxStanzaBytes - open.size() - close.size();
    std::string empties;
    empties.reserve(room);
    while (empties.size() + 4 <= room) empties += "<a/>";
    struct Case {
        const char* why;
        std::string stanza;
    };
    const Case cases[] = {
        {"16 MiB of empty elements", open + empties + close},
        {"a 16 MiB text", open + std::string(room, 'x') + close},
    };
    for (const Case& c : cases) {
        bool read = false;
        const long long held = peakWhileRead(c.stanza, read);
        EXPECT_TRUE(read) << c.why;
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
