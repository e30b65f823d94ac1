/*
 * Checks the exact text printTree writes for trees, how it escapes or replaces characters in text
 * and attribute values, the stream header, the stanza builders, the element accessors and the
 * stanza predicates. Most tests are tables: each row pairs a built tree with its expected output
 * and a reason that is streamed into the failure message. Because of the PrintTo overloads in
 * tree_printing.h, gtest shows mismatched trees as printed XML. Every accessor and predicate must
 * throw NotAnElement, naming the operation, when it is given a node that is not an element.
 */
#include "codec/tree.h"

#include <gtest/gtest.h>

#include "tree_printing.h"

namespace qm {
namespace {

// One table row: the tree, the exact text it must print to, and a reason string attached to the
// failure so a failing row can be identified.
struct PrintCase {
    Tree tree;
    std::string printed;
    const char* why;
};

// Every end tag has a line feed before its '>', as in "</a\n>". The "/>" form appears only when an
// element has no children at all, so one empty text child still gives a start tag and an end tag.
// Attributes print in insertion order, and duplicates are kept.
TEST(PrintTree, WritesTheExactForm) {
    const PrintCase cases[] = {
        {mkElement("a", {}, {}), "<a/>", "element without children"},
        {mkTextElement("a", ""), "<a></a\n>", "one empty text child is not the /> form"},
        {mkElement("a", {{"x", "1"}, {"y", "2"}, {"x", "3"}}, {}), "<a x=\"1\" y=\"2\" x=\"3\"/>",
         "attributes in order, duplicates kept"},
        {mkElement("a", {},
                   {mkElement("b", {}, {}), mkText("t"), mkElement("c", {}, {mkText("")})}),
         "<a><b/>t<c></c\n></a\n>", "line feed before > in every end tag, no other white space"},
        {mkElement("a", {{"v", "&<>'\""}}, {}), "<a v=\"&amp;&lt;&gt;&apos;&quot;\"/>",
         "five attribute escapes"},
        {mkText("&<>'\"\t\r\n"), "&amp;&lt;&gt;'\"\t\r\n",
         "three text escapes, the rest unchanged"},
        {Tree{PINode{"xml", "version='1.0'"}, {}}, "<?xml version='1.0'?>", "instruction"},
        {Tree{PINode{"go", ""}, {}}, "<?go?>", "instruction without text"},
        {Tree{CXNode{" c "}, {}}, "<!-- c -->", "comment"},
        {Tree{ENNode{"amp"}, {}}, "&amp;", "entity reference"},
        {Tree{RTNode{}, {mkElement("a", {}, {}), mkElement("b", {}, {})}}, "<a/><b/>",
         "root writes only its children"},
        {mkText("caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD \xEF\xBF\xBC"),
         "caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD \xEF\xBF\xBC", "other characters pass unchanged"},
    };
    // EXPECT_EQ rather than ASSERT_EQ, so every failing row is reported in one run instead of
    // stopping at the first.
    for (const auto& c : cases) EXPECT_EQ(printTree(c.tree), c.printed) << c.why;
}

// A character XML 1.0 cannot carry would make the whole outgoing stream ill-formed.
TEST(PrintTree, ReplacesCharactersXmlCannotCarry) {
    // The bytes of U+FFFD, which the surrounding comment names as the replacement. Each character
    // XML cannot carry becomes one copy, whatever its encoded length.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string raw;
        std::string printed;
    };
    // The first row is built with an explicit length, because the string constructor that takes a
    // plain C string stops at the NUL.
    const Case cases[] = {
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"\x01\x08\x0B\x0C\x0E\x1F", fffd + fffd + fffd + fffd + fffd + fffd},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "x" + fffd + "y" + fffd + "z"},
        {"<\x07>", "&lt;" + fffd + "&gt;"},
        {"\xEF\xBF", fffd},  // a cut sequence at the end is not read past
    };
    for (const auto& c : cases) {
        // PrintToString shows the raw bytes escaped, so a failure message stays readable even for
        // control bytes.
        EXPECT_EQ(printTree(mkText(c.raw)), c.printed) << testing::PrintToString(c.raw);
    }
    // Replacement also applies to attribute values, and it happens alongside escaping: the leading
    // control byte becomes one replacement, the rest passes, and the quote still becomes &apos;.
    EXPECT_EQ(printTree(mkElement("a", {{"v", "\x1B[31m'"}}, {})),
              "<a v=\"" + fffd + "[31m&apos;\"/>");
}

// Bytes that are not UTF-8 would make the server end the stream just the same: each ill-formed
// part (the longest start of a well-formed sequence, at least one byte) becomes one U+FFFD, and
// the characters around it pass unchanged.
TEST(PrintTree, ReplacesIllFormedUtf8) {
    // The same replacement bytes as in the previous test, under a shorter name so the expected
    // strings stay short.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string raw;
        std::string printed;
        const char* why;
    };
    // Worked example of the longest-start rule. In the surrogate row, ED followed by A0 cannot
    // continue a well-formed sequence, so ED alone is one part, and A0 and 80 are one part each:
    // three replacements. In the row with E2 82 followed by "x", the pair E2 82 is a valid start,
    // so it gives one replacement and "x" passes.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a" + r + "b", "a byte no sequence starts with"},
        {"\xFE\xC0\xC1\xF5\xF8\xFC", r + r + r + r + r + r,
         "bytes that can never start a sequence"},
        {"\x80\xBF", r + r, "continuation bytes without a lead"},
        {"\xED\xA0\x80", r + r + r, "an encoded surrogate"},
        {"\xED\xBF\xBF", r + r + r, "the last surrogate"},
        {"\xC0\x80", r + r, "overlong NUL"},
        {"\xE0\x80\xAF", r + r + r, "overlong slash in three bytes"},
        {"\xF0\x8F\xBF\xBF", r + r + r + r, "overlong U+FFFF in four bytes"},
        {"\xF4\x90\x80\x80", r + r + r + r, "U+110000, above the last code"},
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r, "five-byte form"},
        {"\xE2\x82"
         "x",
         r + "x", "a cut sequence is one replacement"},
        {"\xF0\x9F\x98", r, "a cut four-byte sequence at the end"},
        {"\xC3\xA9\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xC3\xA9\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "the well-formed neighbours of each bound pass"},
        {"\xE2\x82\xAC\xFF&", "\xE2\x82\xAC" + r + "&amp;", "escapes after a replacement"},
    };
    // Each raw input goes through both a text node and an attribute value with the same expected
    // body, so both paths must replace the same way; in the last row the ampersand becomes &amp;
    // in both.
    for (const auto& c : cases) {
        EXPECT_EQ(printTree(mkText(c.raw)), c.printed) << c.why;
        EXPECT_EQ(printTree(mkElement("a", {{"v", c.raw}}, {})), "<a v=\"" + c.printed + "\"/>")
            << c.why;
    }
}

// Only the to value varies. It is escaped as an attribute value, so the ampersand and the double
// quote in the second call become entity references.
TEST(StreamHeader, OpensTheClientStream) {
    EXPECT_EQ(
        streamHeader("chat.example.net"),
        "<?xml version='1.0'?><stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\""
        " xmlns=\"jabber:client\" to=\"chat.example.net\">");
    EXPECT_EQ(
        streamHeader("a&\"b"),
        "<?xml version='1.0'?><stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\""
        " xmlns=\"jabber:client\" to=\"a&amp;&quot;b\">");
}

// The builders write attributes in the fixed order to, type, id, although mkIq takes its arguments
// as id, type, to. An empty string still produces the attribute, while std::nullopt leaves it out.
// Priority prints as a signed decimal.
TEST(Builders, PrintWithAttributesInOrder) {
    const PrintCase cases[] = {
        {mkIq("7", "set", "srv", {mkElement("q", {}, {})}),
         "<iq to=\"srv\" type=\"set\" id=\"7\"><q/></iq\n>", "iq"},
        {mkIq("", "", "", {}), "<iq to=\"\" type=\"\" id=\"\"/>", "iq with empty values"},
        {mkMessage("chat", "bob", {mkTextElement("body", "hi")}),
         "<message to=\"bob\" type=\"chat\"><body>hi</body\n></message\n>", "message with type"},
        {mkMessage(std::nullopt, "bob", {}), "<message to=\"bob\"/>", "message without type"},
        {mkPresence(std::nullopt, {}), "<presence/>", "presence without type"},
        {mkPresence("", {}), "<presence type=\"\"/>", "an empty type counts as given"},
        {priorityPresence(5), "<presence><priority>5</priority\n></presence\n>", "priority"},
        {priorityPresence(-12), "<presence><priority>-12</priority\n></presence\n>",
         "negative priority"},
    };
    for (const auto& c : cases) EXPECT_EQ(printTree(c.tree), c.printed) << c.why;
}

// elatts keeps both id attributes, and elbody counts the whitespace text child, which makes four.
// firstAttr returns a pointer to the first match, or nullptr if there is none. elchildren keeps
// only the element children with the given name, in document order.
TEST(Accessors, ReadAndMapElements) {
    const Tree t = mkElement("a", {{"id", "1"}, {"id", "2"}},
                             {mkText(" "), mkElement("b", {}, {}), mkElement("c", {}, {}),
                              mkElement("b", {{"n", "2"}}, {})});
    EXPECT_EQ(elname(t), "a");
    EXPECT_EQ(elatts(t).size(), 2u);
    EXPECT_EQ(elbody(t).size(), 4u);
    ASSERT_NE(firstAttr(t, "id"), nullptr);
    EXPECT_EQ(*firstAttr(t, "id"), "1");
    EXPECT_EQ(firstAttr(t, "to"), nullptr);

    const auto bs = elchildren("b", t);
    ASSERT_EQ(bs.size(), 2u);
    EXPECT_EQ(bs[1], mkElement("b", {{"n", "2"}}, {}));

    // mapAtts replaces only the attributes and leaves the children equal. mapBody replaces only
    // the body, so node, which holds the name and attributes, stays equal.
    const Tree renamed = mapAtts([](const Attrs&) { return Attrs{{"x", "y"}}; }, t);
    EXPECT_EQ(renamed.children, t.children);
    EXPECT_EQ(elatts(renamed), (Attrs{{"x", "y"}}));
    const Tree emptied = mapBody([](const std::vector<Tree>&) { return std::vector<Tree>{}; }, t);
    EXPECT_EQ(emptied.node, t.node);
    EXPECT_TRUE(elbody(emptied).empty());
}

// Covers text, root, comment, instruction and entity nodes. isReply must throw when only its
// second argument is a non-element.
TEST(Accessors, FaultOnNonElementsNamingTheOperation) {
    const Tree nonElements[] = {mkText("x"), Tree{RTNode{}, {}}, Tree{CXNode{"c"}, {}},
                                Tree{PINode{"p", ""}, {}}, Tree{ENNode{"amp"}, {}}};
    for (const auto& t : nonElements) {
        EXPECT_THROW(elname(t), NotAnElement);
        EXPECT_THROW(elatts(t), NotAnElement);
        EXPECT_THROW(elbody(t), NotAnElement);
        EXPECT_THROW(mapAtts([](const Attrs& a) { return a; }, t), NotAnElement);
        EXPECT_THROW(mapBody([](const std::vector<Tree>& b) { return b; }, t), NotAnElement);
        EXPECT_THROW(elchildren("b", t), NotAnElement);
        EXPECT_THROW(isError(t), NotAnElement);
        EXPECT_THROW(isReply(mkIq("1", "get", "s", {}), t), NotAnElement);
    }
    // EXPECT_THROW cannot inspect the message, so a try/catch checks that what() names elchildren.
    // FAIL() catches the case where nothing is thrown.
    try {
        elchildren("b", mkText("x"));
        FAIL();
    } catch (const NotAnElement& e) {
        EXPECT_NE(std::string(e.what()).find("elchildren"), std::string::npos);
    }
}

// Only the first type attribute is compared, exactly and with case. A later type attribute is
// ignored, so "get" followed by "error" counts as neither, and an id attribute whose value is
// "error" does not count.
TEST(StanzaTests, TypeMatchesExactlyOnTheFirstTypeAttribute) {
    struct Case {
        Attrs atts;
        bool error;
        bool result;
    };
    const Case cases[] = {
        {{{"type", "error"}}, true, false},
        {{{"type", "result"}}, false, true},
        {{{"type", "ERROR"}}, false, false},
        {{}, false, false},
        {{{"type", "get"}, {"type", "error"}}, false, false},
        {{{"id", "error"}}, false, false},
    };
    for (const auto& c : cases) {
        const Tree t = mkElement("iq", c.atts, {});
        EXPECT_EQ(isError(t), c.error) << printTree(t);
        EXPECT_EQ(isResult(t), c.result) << printTree(t);
    }
}

// The type attribute is not checked: the last row has no type at all and still matches, because
// its first id equals the sent id and the later id is ignored. A different element name or a
// different or missing id gives false.
TEST(StanzaTests, ReplyNeedsSameNameAndId) {
    const Tree sent = mkIq("auth1", "get", "s", {});
    struct Case {
        Tree received;
        bool reply;
    };
    const Case cases[] = {
        {mkElement("iq", {{"type", "result"}, {"id", "auth1"}}, {}), true},
        {mkElement("message", {{"id", "auth1"}}, {}), false},
        {mkElement("iq", {{"id", "auth2"}}, {}), false},
        {mkElement("iq", {}, {}), false},
        {mkElement("iq", {{"id", "auth1"}, {"id", "x"}}, {}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isReply(sent, c.received), c.reply) << printTree(c.received);
    // A missing id never matches, even when both the sent and the received element lack one.
    EXPECT_FALSE(isReply(mkElement("iq", {}, {}), mkElement("iq", {}, {})));
}

}  // namespace
}  // namespace qm
