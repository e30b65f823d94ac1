/*
 * Round-trips random XML-RPC values, calls and responses through rendering, printing, the stream
 * reader and the parsers. The result must print and debug-print exactly as the input did.
 * Generator draws everything from one seeded engine, so each run sees the same sequence.
 * throughTheReader wraps a printed tree in a stream element and feeds it in 7-byte chunks. A third
 * test holds the direct writer (appendCall, printCallIq) to the same bytes as the tree printer.
 */
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <variant>

#include "codec/stream_reader.h"
#include "codec/xmlrpc_parse.h"
#include "codec/xmlrpc_render.h"
#include "codec/xmlrpc_text.h"

namespace qm {
namespace {

// Random values of all eight kinds, nested, with texts that hold markup and non-ASCII characters.
struct Generator {
    // A fixed seed makes any failure reproduce on every run.
    std::mt19937_64 random{1234};

    // n must be nonzero, because modulo by zero is undefined.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random() % n); }

    std::string text() {
        static const char* const fragments[] = {"a", "Z", "0", " ", "<", ">", "&", "\"", "'", "\t", "\n", "]]>",
                                             "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "&amp;", "\xC2\xA0"};
        std::string s;
        // Zero to seven fragments are drawn, so the empty text occurs as well.
        for (std::size_t n = below(8); n > 0; --n) s += fragments[below(std::size(fragments))];
        return s;
    }

    // An empty member or method name is refused on reading ("Wrong member", "Wrong method call").
    std::string name() { return text() + "n"; }

    std::string bytes() {
        std::string s;
        // Zero to nine arbitrary bytes, which may include zero bytes and bytes that are not valid
        // UTF-8.
        for (std::size_t n = below(10); n > 0; --n) s += static_cast<char>(below(256));
        return s;
    }

    double number() {
        switch (below(4)) {
            // Any 64-bit pattern, which may be a NaN, a subnormal or a huge value; shown()
            // compares such values by their printed text.
            case 0: return std::bit_cast<double>(random());
            // Multiples of 1/8 between -125000 and 125000, all exact in binary; for example, a
            // draw of 1000004 gives 4 / 8 = 0.5.
            case 1: return static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 8;
            case 2: return std::numeric_limits<double>::infinity() * (below(2) ? 1 : -1);
            // Both signs of zero, which the printer must keep apart as "0.0" and "-0.0".
            default: return below(2) ? 0.0 : -0.0;
        }
    }

    DateTime dateTime() {
        DateTime t;
        // Only four-digit years are drawn, because a three-digit year's text does not read back.
        t.year = 1000 + static_cast<std::int64_t>(below(9000));
        t.month = 1 + static_cast<int>(below(12));
        // Days go up to 31 in every month, so parsing may roll an overflow such as 31 June into 1
        // July.
        t.day = 1 + static_cast<int>(below(31));
        t.hour = static_cast<int>(below(24));
        t.minute = static_cast<int>(below(60));
        t.second = static_cast<int>(below(60));
        // A read date-time is normalised; start from that form.
        auto normal = parseDateTime(dateTimeText(t));
        // A failed parse falls back to a default DateTime, so the generator still returns a value.
        return normal.ok() ? *normal : DateTime{};
    }

    Value value(int depth) {
        // At depth 0 only the six scalar kinds can be drawn, which ends the recursion; each struct
        // or array lowers the depth by one.
        switch (below(depth > 0 ? 8 : 6)) {
            case 0: return ValueInt{static_cast<std::int32_t>(random())};
            case 1: return ValueBool{below(2) == 1};
            case 2: return ValueString{text()};
            case 3: return ValueDouble{number()};
            case 4: return ValueDateTime{dateTime()};
            case 5: return ValueBase64{bytes()};
            case 6: {
                ValueStruct s;
                // Member names come from name(), so they are never empty; repeated names are
                // allowed.
                for (std::size_t n = below(4); n > 0; --n) s.members.emplace_back(name(), value(depth - 1));
                return s;
            }
            default: {
                ValueArray a;
                for (std::size_t n = below(4); n > 0; --n) a.items.push_back(value(depth - 1));
                return a;
            }
        }
    }

    std::vector<Value> values() {
        std::vector<Value> out;
        // Zero to three parameters, each nested at most three levels deep.
        for (std::size_t n = below(4); n > 0; --n) out.push_back(value(3));
        return out;
    }
};

// Prints a document and reads it back through the stream reader, fed in small chunks.
Stanza throughTheReader(const Tree& document) {
    // The reader takes a whole stream, so the document is wrapped in a stream start tag and its
    // end tag.
    std::string bytes = "<stream:stream id='r'>" + printTree(document) + "</stream:stream>";
    StreamParser parser;
    // Feeding 7-byte chunks can split start tags, entities and multi-byte characters across feeds.
    for (std::size_t i = 0; i < bytes.size(); i += 7) parser.feed(std::string_view(bytes).substr(i, 7));
    parser.finish();
    // The first item read is skipped; the second must be the stanza holding the document.
    parser.next();
    auto stanza = parser.next();
    if (!stanza || !std::holds_alternative<Stanza>(*stanza)) {
        ADD_FAILURE() << "the reader refused " << bytes;
        // ADD_FAILURE records the failure but lets the test go on, so an empty Stanza is returned
        // in its place.
        return Stanza{};
    }
    return std::get<Stanza>(std::move(*stanza));
}

// Printed texts identify values exactly (shortest double digits), NaN included.
std::string shown(const Value& v) { return printTree(renderValue(v)); }

TEST(XmlRpcRoundTrip, ValuesReadBackAsWritten) {
    Generator g;
    for (int i = 0; i < 1500; ++i) {
        Value v = g.value(4);
        auto back = parseValue(throughTheReader(renderValue(v)).top());
        // On failure, the parse error and the input's debug text make the case readable.
        ASSERT_TRUE(back.ok()) << back.error() << " for " << debugText(v);
        // Printed texts are compared rather than values, so that a NaN matches itself.
        ASSERT_EQ(shown(*back), shown(v));
        ASSERT_EQ(debugText(*back), debugText(v));
    }
}

TEST(XmlRpcRoundTrip, CallsAndResponsesReadBackAsWritten) {
    Generator g;
    for (int i = 0; i < 500; ++i) {
        MethodCall call{g.name(), g.values()};
        auto back = parseCall(throughTheReader(renderCall(call)).top());
        ASSERT_TRUE(back.ok()) << back.error() << " for " << debugText(call);
        ASSERT_EQ(debugText(*back), debugText(call));
        // Printing the parsed call again must give the same bytes as printing the original call.
        ASSERT_EQ(printTree(renderCall(*back)), printTree(renderCall(call)));

        // Half of the responses are faults, each with an arbitrary code and a random fault string.
        RpcResponse response = g.below(2) ? RpcResponse{Return{g.value(3)}}
                                          : RpcResponse{Fault{static_cast<std::int32_t>(g.random()), g.text()}};
        auto answer = parseResponse(throughTheReader(renderResponse(response)).top());
        ASSERT_TRUE(answer.ok()) << answer.error() << " for " << debugText(response);
        ASSERT_EQ(printTree(renderResponse(*answer)), printTree(renderResponse(response)));
    }
}

// The writer prints calls without building their tree; it must give the tree printer's bytes.
TEST(XmlRpcRoundTrip, DirectPrintingEqualsPrintingTheTree) {
    Generator g;
    for (int i = 0; i < 1000; ++i) {
        MethodCall call{g.name(), g.values()};
        // Every fifth call carries a string with a control byte and a further non-ASCII sequence,
        // so both writers are compared on such characters.
        if (i % 5 == 0) call.params.push_back(ValueString{"bell \x07 and \xEF\xBF\xBE"});
        std::string direct;
        appendCall(direct, call);
        ASSERT_EQ(direct, printTree(renderCall(call))) << debugText(call);
        std::string id = g.text(), to = g.text();
        std::vector<Tree> query;
        query.push_back(mkElement("query", {{"xmlns", "jabber:iq:rpc"}}, {renderCall(call)}));
        // printCallIq must equal an iq of type set whose one child is a query element in the
        // jabber:iq:rpc namespace wrapping the call.
        ASSERT_EQ(printCallIq(id, to, call), printTree(mkIq(id, "set", to, std::move(query))));
    }
}

}  // namespace
}  // namespace qm
