#include "codec/stream_reader.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

// The XML parser rescans an unfinished token from its start on every feed. Once one has grown
// this large, new bytes are held back and only they are scanned for the token's end; the parser
// sees them when the token is complete, so a hostile endless tag costs linear time, not quadratic.
constexpr size_t largeToken = 64u << 10;

// Follows the XML tokens of a byte stream far enough to tell where the token it was started on
// ends: a start or end tag (quoted values may hold '>'), a comment, a CDATA section, an
// instruction, a reference; anything else (character data) ends at once.
class TokenEnd {
  public:
    void restart() { in_ = In::Between; }

    // True when a token ended within these bytes; then the scanner is spent until restarted.
    bool scan(std::string_view bytes) {
        for (const char c : bytes) {
            if (step(c)) return true;
        }
        return false;
    }

  private:
    enum class In {
        Between,
        Open,
        Tag,
        Quoted,
        Bang,
        BangDash,
        Comment,
        CommentDash,
        CommentDashes,
        CdataHead,
        Cdata,
        CdataBracket,
        CdataBrackets,
        Instruction,
        InstructionQuestion,
        Reference
    };
    In in_ = In::Between;
    char quote_ = 0;

    // True when `c` is the last byte of the token.
    bool step(char c) {
        switch (in_) {
            case In::Between:
                if (c == '<') return in_ = In::Open, false;
                if (c == '&') return in_ = In::Reference, false;
                return true;
            case In::Open:
                in_ = c == '!' ? In::Bang : c == '?' ? In::Instruction : In::Tag;
                return in_ == In::Tag && c == '>';
            case In::Tag:
                if (c == '\'' || c == '"') return quote_ = c, in_ = In::Quoted, false;
                return c == '>';
            case In::Quoted:
                if (c == quote_) in_ = In::Tag;
                return false;
            case In::Bang:
                if (c == '-') return in_ = In::BangDash, false;
                if (c == '[') return in_ = In::CdataHead, false;
                in_ = In::Tag;  // a declaration: the parser refuses it once it sees the end
                return c == '>';
            case In::BangDash:
                if (c == '-') return in_ = In::Comment, false;
                return true;  // ill-formed: let the parser say so
            case In::Comment:
                if (c == '-') in_ = In::CommentDash;
                return false;
            case In::CommentDash:
                in_ = c == '-' ? In::CommentDashes : In::Comment;
                return false;
            case In::CommentDashes:
                return c == '>' || c != '-';  // "--" not before '>' is ill-formed
            case In::CdataHead:
                if (c == '[') in_ = In::Cdata;
                return c == '>';
            case In::Cdata:
                if (c == ']') in_ = In::CdataBracket;
                return false;
            case In::CdataBracket:
                in_ = c == ']' ? In::CdataBrackets : In::Cdata;
                return false;
            case In::CdataBrackets:
                if (c == '>') return true;
                if (c != ']') in_ = In::Cdata;
                return false;
            case In::Instruction:
                if (c == '?') in_ = In::InstructionQuestion;
                return false;
            case In::InstructionQuestion:
                if (c == '>') return true;
                if (c != '?') in_ = In::Instruction;
                return false;
            case In::Reference:
                return c == ';' || c == '<' || c == '&' || static_cast<unsigned char>(c) <= ' ';
        }
        return true;
    }
};

enum class Phase { BeforeStream, InStream, Terminal };

}  // namespace

struct StreamParser::State {
    XML_Parser parser = nullptr;
    Phase phase = Phase::BeforeStream;
    std::deque<StreamEvent> ready;
    std::optional<StreamEvent> terminal;  // set once; handed out after the ready stanzas

    int depth = 0;             // open elements, the stream element included
    bool inOurStream = false;  // depth 1 is the stream element whose id was taken
    StanzaBuilder stanza;      // the stanza being built

    long long fed = 0;        // bytes given to feed()
    long long mark = 0;       // start of the current stanza, or of what follows the last event
    long long lastEvent = 0;  // where what the parser last reported starts

    // While the parser holds a large unfinished token: the bytes held back from it, where that
    // token starts, and the scanner looking for its end in the held bytes.
    bool holding = false;
    std::string held;
    long long tokenStart = -1;
    TokenEnd tokenEnd;
    // The parser did not finish the token where the scanner saw it end (input the scanner does
    // not follow): bytes are then held until the token has grown by a quarter, as a fallback that
    // still keeps the cost linear.
    bool misread = false;

    void watchLargeToken();
    void feedHeld();

    void end(StreamEvent event) {
        if (terminal) return;
        terminal = std::move(event);
        phase = Phase::Terminal;
        stanza.reset();
        XML_StopParser(parser, XML_FALSE);
    }
    void failWith(std::string message) { end(Failure{std::move(message)}); }

    void parse(const char* data, size_t size);

    // Bytes the parser holds for a stanza (or a token) not yet complete are bounded.
    void checkSize() {
        if (terminal) return;
        if (fed - mark > static_cast<long long>(maxStanzaBytes)) {
            failWith("a stanza is larger than 16 MiB");
        } else if (!stanza.empty() &&
                   stanza.memory() > 4 * static_cast<size_t>(fed - mark) + (1u << 20)) {
            // The nodes are compact enough for any sensible stanza; this catches the rest.
            failWith("a stanza takes more than four times its size in memory");
        }
    }

    long long here() const { return XML_GetCurrentByteIndex(parser); }

    // Every report from the parser passes here first; false once the stream is terminal.
    bool noteEvent() {
        if (phase == Phase::Terminal) return false;
        const long long at = here();
        lastEvent = at;
        if (stanza.empty()) {
            mark = at;
        } else if (at - mark > static_cast<long long>(maxStanzaBytes)) {
            failWith("a stanza is larger than 16 MiB");
            return false;
        }
        return true;
    }
};

struct StreamParser::Handlers {
    static State& of(void* data) { return *static_cast<State*>(data); }

    static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** atts) {
        State& s = of(data);
        if (!s.noteEvent()) return;
        if (++s.depth > maxStreamDepth) {
            s.failWith("elements are nested deeper than 256");
            return;
        }
        if (s.depth == 1) {
            if (std::strcmp(name, "stream:stream") != 0) return;
            for (const XML_Char** a = atts; *a; a += 2) {
                if (std::strcmp(a[0], "id") == 0) {
                    s.inOurStream = true;
                    s.phase = Phase::InStream;
                    s.ready.push_back(StreamOpened{a[1]});
                    break;
                }
            }
            return;
        }
        if (!s.inOurStream) return;
        s.stanza.open(name, atts);
    }

    static void XMLCALL end(void* data, const XML_Char*) {
        State& s = of(data);
        if (!s.noteEvent()) return;
        const int depth = s.depth--;
        if (depth == 1) {
            if (s.inOurStream) s.end(StreamEnd{});
            return;
        }
        if (!s.inOurStream) return;
        if (s.stanza.close()) {
            s.ready.push_back(s.stanza.take());
            s.mark = s.lastEvent;
        }
    }

    static void XMLCALL characters(void* data, const XML_Char* chars, int len) {
        State& s = of(data);
        if (!s.noteEvent()) return;
        if (s.stanza.empty()) return;  // white space between stanzas is dropped
        s.stanza.text(chars, static_cast<size_t>(len));
    }

    static void XMLCALL instruction(void* data, const XML_Char* target, const XML_Char* text) {
        State& s = of(data);
        if (!s.noteEvent()) return;
        if (s.stanza.empty()) return;
        s.stanza.instruction(target, text);
    }

    static void XMLCALL comment(void* data, const XML_Char* text) {
        State& s = of(data);
        if (!s.noteEvent()) return;
        if (s.stanza.empty()) return;
        s.stanza.comment(text);
    }

    // Declarations are refused outright: entity expansion is how a small document becomes a huge
    // one, and the server has no reason to send any.
    static void XMLCALL doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
        of(data).failWith("the stream carries a document type declaration");
    }

    static void XMLCALL entity(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        of(data).failWith("the stream carries an entity declaration");
    }
};

StreamParser::StreamParser() : s_(std::make_unique<State>()) {
    // Declaring the encoding makes the parser check UTF-8 whatever the document declares.
    s_->parser = XML_ParserCreate("UTF-8");
    if (!s_->parser) throw std::bad_alloc();
    XML_Parser p = s_->parser;
    XML_SetUserData(p, s_.get());
    XML_SetElementHandler(p, Handlers::start, Handlers::end);
    XML_SetCharacterDataHandler(p, Handlers::characters);
    XML_SetProcessingInstructionHandler(p, Handlers::instruction);
    XML_SetCommentHandler(p, Handlers::comment);
    XML_SetStartDoctypeDeclHandler(p, Handlers::doctype);
    XML_SetEntityDeclHandler(p, Handlers::entity);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    // Without this the parser may hold back a complete stanza until more bytes arrive.
    XML_SetReparseDeferralEnabled(p, XML_FALSE);
}

StreamParser::~StreamParser() {
    XML_ParserFree(s_->parser);
}

namespace {

std::string parserFailure(XML_Parser p) {
    return "ill-formed XML at line " + std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(p)) + ": " +
           XML_ErrorString(XML_GetErrorCode(p));
}

}  // namespace

void StreamParser::State::parse(const char* data, size_t size) {
    // The parser takes an int length.
    constexpr size_t slice = 1u << 30;
    while (size > 0 && !terminal) {
        const size_t n = std::min(size, slice);
        if (XML_Parse(parser, data, static_cast<int>(n), XML_FALSE) == XML_STATUS_ERROR &&
            !terminal) {
            failWith(parserFailure(parser));
        }
        data += n;
        size -= n;
    }
}

// After each parse: when the parser is left holding a large unfinished token, starts holding
// bytes back and scans the token once to know where in it the input stands.
void StreamParser::State::watchLargeToken() {
    holding = false;
    if (terminal || fed - lastEvent <= static_cast<long long>(largeToken)) return;
    const long long start = XML_GetCurrentByteIndex(parser);
    const long long unfinished = fed - start;
    if (start < 0 || unfinished <= static_cast<long long>(largeToken)) return;
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(parser, &offset, &size);
    if (!context || size - offset != unfinished) return;  // not knowable: feed as it comes
    misread = start == tokenStart;
    tokenStart = start;
    holding = true;
    tokenEnd.restart();
    if (!misread) tokenEnd.scan({context + offset, static_cast<size_t>(unfinished)});
}

void StreamParser::State::feedHeld() {
    std::string bytes;
    bytes.swap(held);
    parse(bytes.data(), bytes.size());
    bytes = std::string();
    watchLargeToken();
}

void StreamParser::feed(const char* data, size_t size) {
    State& s = *s_;
    if (s.terminal || size == 0) return;
    s.fed += static_cast<long long>(size);
    if (!s.holding) {
        s.parse(data, size);
        s.watchLargeToken();
    } else {
        s.held.append(data, size);
        const bool ready = s.misread
                               ? static_cast<long long>(s.held.size()) * 4 >= s.fed - s.tokenStart
                               : s.tokenEnd.scan({data, size});
        if (ready) s.feedHeld();
    }
    s.checkSize();
}

void StreamParser::finish() {
    State& s = *s_;
    if (s.terminal) return;
    if (!s.held.empty()) {
        s.parse(s.held.data(), s.held.size());
        std::string().swap(s.held);
        if (s.terminal) return;
    }
    s.failWith(s.phase == Phase::BeforeStream
                   ? "the stream ended before a stream:stream element with an id"
                   : "the stream ended before the server closed it");
}

std::optional<StreamEvent> StreamParser::next() {
    State& s = *s_;
    if (!s.ready.empty()) {
        StreamEvent event = std::move(s.ready.front());
        s.ready.pop_front();
        return event;
    }
    return s.terminal;
}

bool StreamParser::terminal() const {
    return s_->terminal.has_value();
}

StreamReader::StreamReader(ByteSource source, size_t chunkSize)
    : source_(std::move(source)), buffer_(chunkSize ? chunkSize : 1) {}

StreamEvent StreamReader::pull() {
    for (;;) {
        if (auto event = parser_.next()) return std::move(*event);
        const size_t n = source_(buffer_.data(), buffer_.size());
        if (n == 0) {
            parser_.finish();
        } else {
            parser_.feed(buffer_.data(), std::min(n, buffer_.size()));
        }
    }
}

Result<std::string> StreamReader::streamId() {
    while (!id_) {
        StreamEvent event = pull();
        if (auto* opened = std::get_if<StreamOpened>(&event)) {
            id_ = Result<std::string>(std::move(opened->id));
        } else if (auto* failure = std::get_if<Failure>(&event)) {
            id_ = Result<std::string>(*failure);
        }
        // Neither a stanza nor the end can come before the stream has opened.
    }
    return *id_;
}

StreamItem StreamReader::next() {
    if (!id_) {
        auto id = streamId();
        if (!id) return id.failure();
    }
    StreamEvent event = pull();
    if (auto* stanza = std::get_if<Stanza>(&event)) return std::move(*stanza);
    if (auto* failure = std::get_if<Failure>(&event)) return std::move(*failure);
    return StreamEnd{};
}

StreamItem skipToReply(const Tree& sent, StreamReader& reader) {
    for (;;) {
        StreamItem item = reader.next();
        const auto* stanza = std::get_if<Stanza>(&item);
        if (!stanza || isReply(sent, stanza->top())) return item;
    }
}

}  // namespace qm
