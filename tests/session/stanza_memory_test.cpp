// The memory one huge stanza costs while it is read and dispatched, counted by this program's
// own allocation functions (every node, text and buffer of the reader goes through them).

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

}  // namespace
}  // namespace qm
