// Server bytes through the stream reader. The first byte seeds the cut points, so the input
// chooses how its bytes arrive; the events must not depend on where the bytes were cut.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/stream_reader.h"

namespace {

std::vector<qm::StreamEvent> read(const char* data, size_t size, uint8_t seed) {
    qm::StreamParser parser;
    std::vector<qm::StreamEvent> events;
    auto take = [&] {
        // next() repeats the terminal event, so stop after taking it once.
        while (events.empty() || std::holds_alternative<qm::StreamOpened>(events.back()) ||
               std::holds_alternative<qm::Stanza>(events.back())) {
            auto event = parser.next();
            if (!event) return;
            events.push_back(std::move(*event));
        }
    };
    uint32_t state = seed * 2654435761u + 1;
    for (size_t at = 0; at < size;) {
        size_t n = size - at;
        if (seed != 0) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            n = std::min<size_t>(n, 1 + state % (seed & 0x3F ? seed & 0x3F : 1));
        }
        parser.feed(data + at, n);
        at += n;
        take();
    }
    parser.finish();
    take();
    // Where the XML parser notices some faults depends on the cuts, and its message says where;
    // that the stream failed, and after which stanzas, does not.
    if (auto* failure = std::get_if<qm::Failure>(&events.back())) failure->text.clear();
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const auto chunked = read(bytes, size - 1, data[0]);
    const auto whole = read(bytes, size - 1, 0);
    if (chunked != whole) std::abort();
    for (const auto& event : chunked) {
        if (const auto* stanza = std::get_if<qm::Stanza>(&event)) (void)qm::printTree(qm::treeOf(*stanza));
    }
    return 0;
}
