#pragma once
// Reading the server's XMPP stream: its stream id, then each complete stanza as an element tree.
//
// Two ways in:
//  - StreamParser, a push parser. Feed it whatever bytes arrive (for example after poll() says the
//    socket is readable), then take the events that became ready with next() until it gives
//    nothing. A stanza is ready as soon as its last byte has been fed. At end of input call
//    finish().
//  - StreamReader, a pull reader over a byte source. It asks the source for bytes only when no
//    event is ready, so it never reads further than its consumer needs.
//
// Events, in order: StreamOpened once (the first top-level "stream:stream" start tag that carries
// an "id"), then a Stanza per stanza (each a complete element; text, comments and instructions
// between stanzas are dropped), then one terminal event: StreamEnd when the server closed its
// stream element, or a Failure with a text. Once terminal, the parser stays so: later bytes are
// ignored and next() keeps giving the same terminal event.
//
// The bytes are untrusted. These end the stream with a Failure: ill-formed XML, bytes that are not
// UTF-8 (whatever encoding the document declares), a DOCTYPE or entity declaration, elements nested
// deeper than 256, one stanza over 16 MiB (bytes since its start tag) or taking more than four
// times its bytes in memory, and the input ending before the stream element has been closed
// (including when no stream id ever arrived).
//
// A single token (a start tag, a comment) that has grown past 64 KiB unfinished is not given to the
// XML parser piece by piece, since that parser rescans an unfinished token on every feed: only the
// new bytes are scanned for its end, and the parser gets them once it is there. A stanza is still
// ready as soon as its last byte has been fed.
//
// Inside a stanza, adjacent character data (split by the reader at references, CDATA sections or
// buffer ends) is one text node; white space is kept as text. Comments and processing instructions
// inside a stanza become nodes. Entity references are always resolved to their characters.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/result.h"
#include "codec/stanza.h"
#include "codec/tree.h"

namespace qm {

struct StreamOpened {
    std::string id;
    bool operator==(const StreamOpened&) const = default;
};
// The server closed its stream element.
struct StreamEnd {
    bool operator==(const StreamEnd&) const = default;
};

using StreamEvent = std::variant<StreamOpened, Stanza, StreamEnd, Failure>;
// What follows the stream id: a stanza, the end of the stream or a failure.
using StreamItem = std::variant<Stanza, StreamEnd, Failure>;

inline constexpr int maxStreamDepth = 256;
inline constexpr size_t maxStanzaBytes = 16u << 20;

class StreamParser {
  public:
    StreamParser();
    ~StreamParser();
    StreamParser(const StreamParser&) = delete;
    StreamParser& operator=(const StreamParser&) = delete;

    void feed(const char* data, size_t size);
    void feed(std::string_view bytes) { feed(bytes.data(), bytes.size()); }
    // The input has ended.
    void finish();

    // The next ready event, handed over (its memory leaves the parser); nothing when more bytes
    // are needed. After the terminal event, the same terminal event again.
    std::optional<StreamEvent> next();
    // True once the terminal event is known (it may still wait behind stanzas in next()).
    bool terminal() const;

  private:
    struct State;
    struct Handlers;
    std::unique_ptr<State> s_;
};

// Gives up to `size` bytes into the buffer; 0 means end of input. May throw to abort reading: the
// exception passes out of StreamReader's calls.
using ByteSource = std::function<size_t(char* buffer, size_t size)>;

class StreamReader {
  public:
    explicit StreamReader(ByteSource source, size_t chunkSize = 4096);

    // Pulls until the stream id has arrived; a failure if the stream fails first. Asked again,
    // gives the same answer.
    Result<std::string> streamId();
    // The next stanza, or the terminal event (then again on every later call). Pulls past the
    // stream id first if streamId() was not asked.
    StreamItem next();

  private:
    StreamEvent pull();

    ByteSource source_;
    std::vector<char> buffer_;
    StreamParser parser_;
    std::optional<Result<std::string>> id_;
};

// The server's stream read from a byte source: its id, then its stanzas.
inline StreamReader parseStreamHeader(ByteSource source, size_t chunkSize = 4096) {
    return StreamReader(std::move(source), chunkSize);
}

// Drops every stanza that is not a reply to `sent` (same element name and same "id"); gives the
// first reply, or the terminal event when the stream ends or fails first.
StreamItem skipToReply(const Tree& sent, StreamReader& reader);

}  // namespace qm
