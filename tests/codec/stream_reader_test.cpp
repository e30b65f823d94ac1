#include "codec/stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "tree_printing.h"

namespace qm {
namespace {

// A server stream as recorded: declaration, keep-alive white space, the login replies, a
// notification whose text is split by references and a CDATA section, and the closing tag.
const std::string recorded =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' xmlns='jabber:client' "
    "id='5f3a9c21' from='chat.example.net' version='1.0'>"
    "<iq type='result' id='auth1'><query xmlns='jabber:iq:auth'><username>seller7</username>"
    "<digest/><resource/></query></iq>  \n"
    "<iq type='result' id='auth2'/> "
    "<message from='chat.example.net' to='seller7@chat.example.net'>"
    "<data xmlns='quillmere:notify'><methodCall><methodName>sellerClientMessage</methodName>"
    "<params><param><value><struct>"
    "<member><name>entId</name><value><i4>3</i4></value></member>"
    "<member><name>text</name><value><string>caf\xC3\xA9 &amp; <![CDATA[<b>]]> &#x20AC;&lt;3"
    "</string></value></member>"
    "</struct></value></param></params></methodCall></data></message>"
    "<iq type='error' id='17'><error type='cancel'><service-unavailable "
    "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"
    "</stream:stream>";

// What the reader handed out, each stanza as a tree to compare with.
using Seen = std::variant<StreamOpened, Tree, StreamEnd, Failure>;

Seen seen(StreamEvent event) {
    return std::visit(
        [](auto&& e) -> Seen {
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, Stanza>) {
                return treeOf(e);
            } else {
                return std::move(e);
            }
        },
        std::move(event));
}

struct Read {
    std::vector<Seen> events;
    bool operator==(const Read&) const = default;
};

// Feeds the bytes in the given pieces, then takes every ready event after each piece.
Read feedPieces(const std::string& bytes, const std::vector<size_t>& cuts) {
    StreamParser parser;
    Read read;
    size_t from = 0;
    auto take = [&] {
        while (auto event = parser.next()) {
            const bool last = !std::holds_alternative<StreamOpened>(*event) &&
                              !std::holds_alternative<Stanza>(*event);
            read.events.push_back(seen(std::move(*event)));
            if (last) return true;
        }
        return false;
    };
    for (const size_t cut : cuts) {
        parser.feed(bytes.data() + from, cut - from);
        from = cut;
        if (take()) return read;
    }
    parser.feed(bytes.data() + from, bytes.size() - from);
    if (take()) return read;
    parser.finish();
    take();
    return read;
}

Tree element(const std::string& name, Attrs atts, std::vector<Tree> children = {}) {
    return mkElement(name, std::move(atts), std::move(children));
}

TEST(StreamReader, RecordedStreamGivesIdAndStanzas) {
    const Read read = feedPieces(recorded, {});
    ASSERT_EQ(read.events.size(), 6u);
    EXPECT_EQ(read.events[0], Seen(StreamOpened{"5f3a9c21"}));
    EXPECT_EQ(read.events[1],
              Seen(element("iq", {{"type", "result"}, {"id", "auth1"}},
                           {element("query", {{"xmlns", "jabber:iq:auth"}},
                                    {mkTextElement("username", "seller7"), element("digest", {}),
                                     element("resource", {})})})));
    EXPECT_EQ(read.events[2], Seen(element("iq", {{"type", "result"}, {"id", "auth2"}})));
    // The text split by references and CDATA is one node.
    const Tree& message = std::get<Tree>(read.events[3]);
    const Tree& string = message.children.at(0)
                             .children.at(0)
                             .children.at(1)
                             .children.at(0)
                             .children.at(0)
                             .children.at(0)
                             .children.at(1)
                             .children.at(1)
                             .children.at(0);
    EXPECT_EQ(string, mkTextElement("string", "caf\xC3\xA9 & <b> \xE2\x82\xAC<3"));
    EXPECT_EQ(elname(std::get<Tree>(read.events[4])), "iq");
    EXPECT_EQ(read.events[5], Seen(StreamEnd{}));
}

TEST(StreamReader, SameResultWhateverTheSplit) {
    const Read whole = feedPieces(recorded, {});
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < recorded.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(feedPieces(recorded, everyByte), whole);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            at += 1 + random() % 40;
            if (at >= recorded.size()) break;
            cuts.push_back(at);
        }
        EXPECT_EQ(feedPieces(recorded, cuts), whole) << "seed " << seed;
    }
}

// A byte source over a text that gives at most `chunk` bytes per call and counts what it gave.
struct Source {
    std::string bytes;
    size_t chunk = 1;
    size_t given = 0;
    ByteSource source() {
        return [this](char* buffer, size_t size) {
            const size_t n = std::min({size, chunk, bytes.size() - given});
            bytes.copy(buffer, n, given);
            given += n;
            return n;
        };
    }
};

TEST(StreamReader, HandsOutEachStanzaRightAfterItsLastByte) {
    // Where each stanza's last byte is in the recorded stream.
    std::vector<size_t> ends;
    for (const std::string close : {"</iq>", "id='auth2'/>", "</message>", "</iq>"}) {
        const size_t from = ends.empty() ? 0 : ends.back();
        ends.push_back(recorded.find(close, from) + close.size());
    }
    Source source{recorded};
    StreamReader reader(source.source());
    ASSERT_EQ(reader.streamId(), Result<std::string>("5f3a9c21"));
    EXPECT_EQ(source.given, recorded.find("version='1.0'>") + 14);
    for (const size_t end : ends) {
        const StreamItem item = reader.next();
        ASSERT_TRUE(std::holds_alternative<Stanza>(item));
        EXPECT_EQ(source.given, end) << printTree(treeOf(std::get<Stanza>(item)));
    }
    EXPECT_EQ(reader.next(), StreamItem(StreamEnd{}));
    EXPECT_EQ(source.given, recorded.size());
    EXPECT_EQ(reader.next(), StreamItem(StreamEnd{}));
}

TEST(StreamReader, PullsInChunksAndKeepsTheId) {
    Source source{recorded, 4096};
    auto reader = parseStreamHeader(source.source());
    int stanzas = 0;
    while (std::holds_alternative<Stanza>(reader.next())) ++stanzas;
    EXPECT_EQ(stanzas, 4);
    EXPECT_EQ(reader.streamId(), Result<std::string>("5f3a9c21"));
}

TEST(StreamReader, SkipToReplyDropsOtherStanzas) {
    Source source{recorded, 7};
    StreamReader reader(source.source());
    const StreamItem reply = skipToReply(mkIq("auth2", "set", "chat.example.net", {}), reader);
    ASSERT_TRUE(std::holds_alternative<Stanza>(reply));
    EXPECT_EQ(treeOf(std::get<Stanza>(reply)),
              element("iq", {{"type", "result"}, {"id", "auth2"}}));
    EXPECT_EQ(std::get<Stanza>(reader.next()).top().name(), "message");
    // A message with the id of an iq is no reply to it; the stream ends without one.
    EXPECT_EQ(skipToReply(mkIq("16", "get", "x", {}), reader), StreamItem(StreamEnd{}));
}

TEST(StreamReader, SourceFailurePassesOut) {
    StreamReader reader([](char*, size_t) -> size_t { throw std::runtime_error("stopped"); });
    EXPECT_THROW(reader.streamId(), std::runtime_error);
}

const std::string opening =
    "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='s1'>";

std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}

// The events read from a whole input, fed in pieces of `chunk` bytes.
std::vector<Seen> readAll(const std::string& bytes, size_t chunk) {
    std::vector<size_t> cuts;
    for (size_t at = chunk; at < bytes.size(); at += chunk) cuts.push_back(at);
    return feedPieces(bytes, cuts).events;
}

struct HostileCase {
    const char* why;
    std::string bytes;
    int stanzasBefore;       // stanzas handed out before the failure
    std::string failureHas;  // part of the failure text
};

TEST(StreamReader, HostileInputsEndWithAFailure) {
    const std::string laughs =
        "<?xml version='1.0'?><!DOCTYPE s [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;'>]>";
    const HostileCase cases[] = {
        {"nesting past 256", opening + nested(256), 0, "nested deeper than 256"},
        {"DOCTYPE with entities", laughs + opening + "<m>&b;</m>", 0, "document type"},
        {"DOCTYPE after a stanza is ill-formed", opening + "<m/><!DOCTYPE x>", 1, "ill-formed"},
        {"invalid UTF-8", opening + "<m>\xC3\x28</m>", 0, "ill-formed"},
        {"over-long UTF-8", opening + "<m>\xC0\xBC</m>", 0, "ill-formed"},
        {"Latin-1 declared, still read as UTF-8",
         "<?xml version='1.0' encoding='ISO-8859-1'?>" + opening + "<m>caf\xE9</m>", 0,
         "ill-formed"},
        {"truncated inside a stanza", opening + "<m/><m><b>x", 1, "ended before the server closed"},
        {"truncated between stanzas", opening + "<m/>", 1, "ended before the server closed"},
        {"stream without id", "<stream:stream xmlns:stream='x'><m/></stream:stream>", 0,
         "before a stream:stream element with an id"},
        {"other prefix", "<s:stream xmlns:s='http://etherx.jabber.org/streams' id='1'><m/>", 0,
         "before a stream:stream element with an id"},
        {"empty input", "", 0, "before a stream:stream element with an id"},
        {"mismatched tags", opening + "<m></n>", 0, "ill-formed"},
        {"undefined entity", opening + "<m>&nbsp;</m>", 0, "ill-formed"},
        {"NUL byte", opening + std::string("<m>\0</m>", 8), 0, "ill-formed"},
    };
    for (const auto& c : cases) {
        for (const size_t chunk : {size_t(1), size_t(4096)}) {
            const auto events = readAll(c.bytes, chunk);
            ASSERT_FALSE(events.empty()) << c.why;
            int stanzas = 0;
            for (const auto& e : events) stanzas += std::holds_alternative<Tree>(e);
            EXPECT_EQ(stanzas, c.stanzasBefore) << c.why;
            const auto* failure = std::get_if<Failure>(&events.back());
            ASSERT_NE(failure, nullptr) << c.why;
            EXPECT_NE(failure->text.find(c.failureHas), std::string::npos)
                << c.why << ": " << failure->text;
        }
    }
}

TEST(StreamReader, NestingUpTo256IsRead) {
    // The stream element is the first level.
    const auto events = readAll(opening + nested(255) + "</stream:stream>", 4096);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<Tree>(events[1]));
    EXPECT_EQ(events[2], Seen(StreamEnd{}));
}

TEST(StreamReader, OversizedStanzasFailPromptly) {
    const auto started = std::chrono::steady_clock::now();
    const std::string big(maxStanzaBytes, 'x');
    const std::string inputs[] = {
        opening + "<m>" + big + "</m>",         // long text
        opening + "<m a='" + big + "'/>",       // a start tag that never ends
        opening + "<m><!--" + big + "--></m>",  // a comment inside a stanza
    };
    for (const auto& input : inputs) {
        for (const size_t chunk : {size_t(1024), size_t(65536), input.size()}) {
            const auto events = readAll(input, chunk);
            const auto* failure = std::get_if<Failure>(&events.back());
            ASSERT_NE(failure, nullptr) << input.substr(0, 100);
            EXPECT_EQ(failure->text, "a stanza is larger than 16 MiB");
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(StreamReader, LargeStanzasBelowTheBoundAreRead) {
    const std::string text(1 << 20, 'x');
    const std::string value(300 << 10, 'v');
    const std::string input =
        opening + "<m>" + text + "</m><m a='" + value + "'/><m/>" + "</stream:stream>";
    const auto events = readAll(input, 4096);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(std::get<Tree>(events[1]), mkTextElement("m", text));
    EXPECT_EQ(std::get<Tree>(events[2]), element("m", {{"a", value}}));
    EXPECT_EQ(events[4], Seen(StreamEnd{}));
}

std::string repeated(const std::string& piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// Feeds `bytes` in `chunk`-byte pieces and checks after each piece that exactly the stanzas whose
// last byte has been fed are out. `stanzaEnds` are the offsets just past each stanza.
void expectEachStanzaOutOnTime(const std::string& bytes, const std::vector<size_t>& stanzaEnds,
                               size_t chunk, const std::string& why) {
    StreamParser parser;
    size_t out = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min(chunk, bytes.size() - at);
        parser.feed(bytes.data() + at, n);
        at += n;
        while (auto event = parser.next()) {
            ASSERT_FALSE(std::holds_alternative<Failure>(*event))
                << why << ": " << std::get<Failure>(*event).text;
            if (std::holds_alternative<Stanza>(*event)) ++out;
        }
        const auto due = static_cast<size_t>(std::count_if(stanzaEnds.begin(), stanzaEnds.end(),
                                                           [&](size_t end) { return end <= at; }));
        ASSERT_EQ(out, due) << why << ", after " << at << " of " << bytes.size() << " bytes";
    }
}

// A token past 64 KiB is held back from the XML parser until its end has arrived, and no longer:
// what follows it, and the stanza it ends, must not wait for more input.
TEST(StreamReader, StanzasAfterALargeTokenAreNotHeldBack) {
    const std::string small = "<message><body>hi</body></message>";
    const std::string big(200 << 10, 'v');
    struct Case {
        const char* why;
        std::vector<std::string> stanzas;  // sent back to back after the opening
    };
    const Case cases[] = {
        {"a 200 KiB start tag, then a small stanza",
         {"<message from='x' a='" + big + "'><body>hi</body></message>", small}},
        {"a 70 KB attribute ends its own stanza",
         {"<m><x a='" + std::string(70000, 'v') + "'/></m>"}},
        {"quoted '>' and the other quote inside the value",
         {"<m a=\"" + std::string(100000, '>') + "'\" b='\"" + std::string(100000, '>') + "'/>",
          small}},
        {"a long element name and end tag",
         {"<" + std::string(70000, 'n') + "></" + std::string(70000, 'n') + ">", small}},
        {"a long comment", {"<m><!--" + repeated("-x", 50000) + "--></m>", small}},
        {"a long instruction", {"<m><?pi " + std::string(100000, '?') + " ?></m>", small}},
        {"a long CDATA section",
         {"<m><![CDATA[" + std::string(100000, ']').replace(0, 1, "x") + "x]]></m>", small}},
        {"a long text", {"<m>" + big + "</m>", small}},
        {"long white space between stanzas", {small, std::string(100000, ' ') + small}},
        {"large tokens back to back",
         {"<a x='" + big + "'/>", "<b y='" + big + "'/>", "<!-- " + big + " --><c/>", small}},
    };
    for (const Case& c : cases) {
        std::string bytes = opening;
        std::vector<size_t> ends;
        for (const std::string& stanza : c.stanzas) {
            bytes += stanza;
            ends.push_back(bytes.size());
        }
        for (const size_t chunk : {size_t(4096), size_t(1000), size_t(65536)}) {
            expectEachStanzaOutOnTime(bytes, ends, chunk, c.why);
        }
    }
}

// The thread's own processor time for one call.
template <class F>
double cpuSeconds(F&& run) {
    timespec from{}, to{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) * 1e-9;
}

// One unfinished token costs time in proportion to its length, fed in 4 KiB pieces: sixteen times
// the length costs about sixteen times as much (a parser rescanning it on every piece would take
// 256 times as long).
TEST(StreamReader, ALongTokenCostsLinearTime) {
    auto readToken = [](size_t length) {
        const std::string bytes = opening + "<m a='" + std::string(length, 'v') + "'/>";
        StreamParser parser;
        for (size_t at = 0; at < bytes.size(); at += 4096)
            parser.feed(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
        size_t stanzas = 0;
        while (auto event = parser.next()) stanzas += std::holds_alternative<Stanza>(*event);
        EXPECT_EQ(stanzas, 1u);
    };
    const size_t small = 1 << 20, large = maxStanzaBytes - 64;
    double smallTime = 1e9, largeTime = 1e9;
    for (int i = 0; i < 5; ++i)
        smallTime = std::min(smallTime, cpuSeconds([&] { readToken(small); }));
    for (int i = 0; i < 2; ++i)
        largeTime = std::min(largeTime, cpuSeconds([&] { readToken(large); }));
    // Generous against noise, far below the quadratic ratio.
    EXPECT_LT(largeTime, 64 * smallTime)
        << "1 MiB: " << smallTime << " s, 16 MiB: " << largeTime << " s";
}

// FNV-1a over 32 bits from `state`: the kind of unkeyed hash a table of names might use.
std::uint32_t fnv1a(std::uint32_t state, std::string_view bytes) {
    for (const char c : bytes) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    return state;
}

// The low 24 bits of a hash: all that a table of up to 16 million places looks at.
constexpr std::uint32_t low24 = (1u << 24) - 1;

// 2^stages distinct element names of one length whose FNV-1a hashes agree in the low 24 bits. At
// each stage two different four-letter blocks take those bits from the same value to the same value
// (found by the birthday search, and the low bits of the state depend on nothing else); a name
// picks one block of each pair, so every name ends with the same low bits.
std::vector<std::string> namesWithOneHash(int stages) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::pair<std::string, std::string>> pairs;
    std::uint32_t state = 2166136261u & low24;
    for (int stage = 0; stage < stages; ++stage) {
        std::unordered_map<std::uint32_t, std::string> seen;
        for (std::uint32_t n = 0;; ++n) {
            std::string block(4, 'a');
            for (std::uint32_t rest = n, i = 0; i < 4; ++i, rest /= 52)
                block[i] = letters[rest % 52];
            const std::uint32_t next = fnv1a(state, block) & low24;
            const auto [was, fresh] = seen.emplace(next, block);
            if (fresh) continue;
            pairs.emplace_back(was->second, block);
            state = next;
            break;
        }
    }
    std::vector<std::string> names(size_t(1) << stages);
    for (size_t i = 0; i < names.size(); ++i) {
        for (int stage = 0; stage < stages; ++stage)
            names[i] += i >> stage & 1 ? pairs[stage].second : pairs[stage].first;
    }
    return names;
}

// As many distinct names of the same length, nothing special about their hashes.
std::vector<std::string> ordinaryNames(size_t count, size_t length) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        std::string name = "n" + std::to_string(i);
        names.push_back(name + std::string(length - name.size(), 'x'));
    }
    return names;
}

// Element names made to collide under an unkeyed hash cost no more to read than as many ordinary
// names: 16,384 such names in a 1 MB stanza once took some 25 times as long (each name looked for
// along all the names before it), 131,072 in 9 MB some 100 times. The names are read back as
// sent, and the next stanza is read as usual.
TEST(StreamReader, NamesWithCollidingHashesCostLinearTime) {
    const std::vector<std::string> colliding = namesWithOneHash(14);
    ASSERT_NE(colliding.front(), colliding.back());
    ASSERT_EQ(fnv1a(2166136261u, colliding.front()) & low24,
              fnv1a(2166136261u, colliding.back()) & low24);
    const std::vector<std::string> ordinary =
        ordinaryNames(colliding.size(), colliding.front().size());
    auto readNames = [](const std::vector<std::string>& names) {
        std::string bytes = opening + "<m>";
        for (const std::string& name : names) bytes += "<" + name + "/>";
        bytes += "</m><m><a b='c'/></m>";
        StreamParser parser;
        for (size_t at = 0; at < bytes.size(); at += 4096)
            parser.feed(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
        (void)parser.next();
        auto first = parser.next(), second = parser.next();
        ASSERT_TRUE(first && std::holds_alternative<Stanza>(*first));
        size_t at = 0;
        for (const StanzaNode child : std::get<Stanza>(*first).children()) {
            ASSERT_LT(at, names.size());
            ASSERT_EQ(child.name(), names[at++]);
        }
        EXPECT_EQ(at, names.size());
        ASSERT_TRUE(second && std::holds_alternative<Stanza>(*second));
        EXPECT_EQ(treeOf(std::get<Stanza>(*second)),
                  element("m", {}, {element("a", {{"b", "c"}})}));
    };
    double ordinaryTime = 1e9, collidingTime = 1e9;
    for (int i = 0; i < 3; ++i) {
        ordinaryTime = std::min(ordinaryTime, cpuSeconds([&] { readNames(ordinary); }));
        collidingTime = std::min(collidingTime, cpuSeconds([&] { readNames(colliding); }));
    }
    // Generous against noise, far below the quadratic ratio.
    EXPECT_LT(collidingTime, 4 * ordinaryTime)
        << "ordinary names: " << ordinaryTime << " s, colliding names: " << collidingTime << " s";
}

// An ordinary notification, as the server sends it after sign-in.
const std::string userSellers =
    "<message from='rpc.chat.example.net' to='seller7@chat.example.net/desk'>"
    "<data xmlns='quillmere:notify'><methodCall><methodName>userSellers</methodName><params>"
    "<param><value><struct><member><name>accountId</name><value><i4>11</i4></value></member>"
    "<member><name>sellers</name><value><array><data><value><struct>"
    "<member><name>entId</name><value><i4>2</i4></value></member>"
    "<member><name>entName</name><value><string>Tea House</string></value></member>"
    "<member><name>nick</name><value><string>Ann</string></value></member>"
    "</struct></value></data></array></value></member></struct></value></param>"
    "</params></methodCall></data></message>";

// A message carrying `names` attributes of distinct names.
std::string manyNames(size_t names) {
    std::string stanza = "<message";
    for (size_t i = 0; i < names; ++i) stanza += " a" + std::to_string(i) + "='x'";
    return stanza + "/>";
}

// What the reader keeps after a large stanza to reuse for the next one is not that stanza's: an
// ordinary notification read afterwards, however thinly its bytes arrive, is judged by what it
// holds itself. A name table grown to a mebibyte (from 65,536 names on) or the text buffer of a
// text just under a mebibyte used to count against it, and the valid notification ended the
// stream.
TEST(StreamReader, AStanzaIsNotChargedForTheRoomAnEarlierOneLeft) {
    struct Case {
        const char* why;
        std::string first;
    };
    const Case cases[] = {
        {"1,000 names", manyNames(1000)},
        {"65,535 names", manyNames(65535)},
        {"65,536 names", manyNames(65536)},
        {"100,000 names", manyNames(100000)},
        {"300,000 names", manyNames(300000)},
        {"a text just under a mebibyte", "<m>" + std::string((1 << 20) - 100, 't') + "</m>"},
    };
    const Tree expected = treeOf(std::get<Stanza>(*[] {
        StreamParser parser;
        parser.feed(opening + userSellers);
        (void)parser.next();
        return parser.next();
    }()));
    for (const Case& c : cases) {
        for (const size_t piece : {size_t(1), size_t(20), size_t(100), size_t(512), size_t(4096)}) {
            SCOPED_TRACE(std::string(c.why) + ", then pieces of " + std::to_string(piece));
            StreamParser parser;
            parser.feed(opening + c.first);
            for (size_t at = 0; at < userSellers.size(); at += piece)
                parser.feed(userSellers.data() + at, std::min(piece, userSellers.size() - at));
            std::vector<Seen> events;
            while (auto event = parser.next()) {
                events.push_back(seen(std::move(*event)));
                if (std::holds_alternative<Failure>(events.back())) break;
            }
            if (const auto* failure = std::get_if<Failure>(&events.back())) {
                ADD_FAILURE() << failure->text << ", after " << events.size() - 2 << " stanzas";
            } else if (events.size() != 3) {
                ADD_FAILURE() << events.size() << " events, not the id and two stanzas";
            } else {
                EXPECT_TRUE(std::holds_alternative<Tree>(events[1]));
                EXPECT_EQ(events[2], Seen(expected));
            }
        }
    }
}

TEST(StreamReader, StanzaContentIsKeptAsRead) {
    const auto events = readAll(
        opening + "<m> <?pi x?><!--c--><b>1</b>\n</m><!--between--><?pi?></stream:stream>", 3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(std::get<Tree>(events[1]),
              element("m", {},
                      {mkText(" "), Tree{PINode{"pi", "x"}, {}}, Tree{CXNode{"c"}, {}},
                       mkTextElement("b", "1"), mkText("\n")}));
}

TEST(StreamReader, WideStanzasAreReadWhole) {
    // Thousands of children, at the top of a stanza and deeper behind a sibling.
    std::string many;
    std::vector<Tree> expected;
    for (int i = 0; i < 5000; ++i) {
        many += "<a n='" + std::to_string(i) + "'/>";
        expected.push_back(element("a", {{"n", std::to_string(i)}}));
    }
    const auto events = readAll(
        opening + "<m>" + many + "</m><m><b/><w>" + many + "</w>t</m>" + "</stream:stream>", 4096);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::get<Tree>(events[1]), element("m", {}, expected));
    EXPECT_EQ(std::get<Tree>(events[2]),
              element("m", {}, {element("b", {}), element("w", {}, expected), mkText("t")}));
}

TEST(StreamReader, StaysTerminal) {
    StreamParser parser;
    parser.feed(opening + "<m/></stream:stream><junk");
    EXPECT_TRUE(parser.terminal());
    EXPECT_TRUE(std::holds_alternative<StreamOpened>(*parser.next()));
    EXPECT_TRUE(std::holds_alternative<Stanza>(*parser.next()));
    EXPECT_EQ(parser.next(), StreamEvent(StreamEnd{}));
    parser.feed("<m/>");
    parser.finish();
    EXPECT_EQ(parser.next(), StreamEvent(StreamEnd{}));

    StreamParser failed;
    failed.feed("<<");
    const auto failure = failed.next();
    ASSERT_TRUE(failure && std::holds_alternative<Failure>(*failure));
    failed.feed(opening);
    EXPECT_EQ(failed.next(), failure);
}

TEST(StreamReader, IdIsTheAttributeValueAsRead) {
    const auto events = readAll(
        "<?xml version='1.0'?>\n  <stream:stream from='x' id='a&amp;b&#x20;c'><m/></stream:stream>",
        5);
    EXPECT_EQ(events.front(), Seen(StreamOpened{"a&b c"}));
}

}  // namespace
}  // namespace qm
