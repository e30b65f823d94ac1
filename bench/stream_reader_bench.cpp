// The stream reader turning a stream of notifications into stanzas, next to the bare XML parser
// with empty handlers on the same bytes in the same 4 KiB pieces.

#include <benchmark/benchmark.h>

#include <string>

#include "codec/stream_reader.h"
#include "raw_expat.h"

namespace {

// Both benchmarks feed the stream in pieces of this size, so the reader and the bare parser see
// the same piece boundaries.
constexpr size_t chunk = 4096;

// About 1 MiB of the notifications the server pushes while visitors write.
const std::string& notifications() {
    // The stream is built once on the first call, before either timed loop starts, and both
    // benchmarks share it.
    static const std::string stream = [] {
        std::string s =
            "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
            "xmlns='jabber:client' id='5f3a9c21' from='chat.example.net' version='1.0'>";
        // Messages are appended until the stream reaches 1u << 20 = 1,048,576 bytes; the last
        // message pushes it past that, so the size is slightly over 1 MiB.
        for (int i = 0; s.size() < (1u << 20); ++i) {
            // The counter varies the cliId, time and nick of each message, so no two messages are
            // identical.
            const std::string n = std::to_string(i);
            s += "<message from='chat.example.net' to='seller7@chat.example.net'>"
                 "<data xmlns='quillmere:notify'><methodCall>"
                 "<methodName>sellerClientMessage</methodName><params><param><value><struct>"
                 "<member><name>entId</name><value><i4>3</i4></value></member>"
                 "<member><name>catId</name><value><i4>12</i4></value></member>"
                 "<member><name>cliId</name><value><i4>" +
                 n +
                 "</i4></value></member>"
                 "<member><name>time</name><value><i4>1781234" +
                 n +
                 "</i4></value></member>"
                 "<member><name>nick</name><value><string>Visitor " +
                 n +
                 "</string></value></member>"
                 "<member><name>text</name><value><string>Hello, is the blue model still in "
                 "stock &amp; can it ship to Lyon by Friday? Merci \xE2\x80\x94 "
                 "&lt;3</string></value></member>"
                 "</struct></value></param></params></methodCall></data></message>\n";
        }
        return s;
    }();
    return stream;
}

void streamReaderIntoStanzas(benchmark::State& state) {
    const std::string& bytes = notifications();
    for (auto _ : state) {
        // A fresh parser each iteration makes every pass read the whole stream, header included.
        qm::StreamParser parser;
        size_t stanzas = 0;
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            // The last piece is only the remainder: at offset 1,048,576 of a 1,049,000-byte stream
            // it is 424 bytes.
            parser.feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
            // Events are drained after each feed; anything other than a stanza ends the draining
            // for this piece, and only stanzas are counted.
            while (auto event = parser.next()) {
                if (std::holds_alternative<qm::Failure>(*event)) state.SkipWithError("failed");
                if (!std::holds_alternative<qm::Stanza>(*event)) break;
                benchmark::DoNotOptimize(*event);
                ++stanzas;
            }
        }
        benchmark::DoNotOptimize(stanzas);
    }
    // Gives throughput as iterations times the stream's length in bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(streamReaderIntoStanzas)->Unit(benchmark::kMillisecond);

void rawExpat(benchmark::State& state) {
    const std::string& bytes = notifications();
    for (auto _ : state) {
        if (!qm::bench::rawExpatParse(bytes, chunk)) state.SkipWithError("failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(rawExpat)->Unit(benchmark::kMillisecond);

}  // namespace
