/*
 * Tests how a parsed Stanza exposes its nodes through StanzaNode: names, attributes, child counts,
 * iteration in document order, and node kinds. It also covers the reply tests isResult, isError
 * and isReply, very large stanzas and copies, and the default empty stanza.
 */
#include "codec/stanza.h"

#include <gtest/gtest.h>

#include "codec/stream_reader.h"
#include "tree_printing.h"

namespace qm {
namespace {

// Prefixes a stream header with id 's', throws away the first event (the stream opening), and
// expects the second to be the stanza. If it is not, the test fails and an empty Stanza is
// returned, so later checks fail rather than crash.
Stanza read(const std::string& xml) {
    StreamParser parser;
    parser.feed("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='s'>" + xml);
    (void)parser.next();
    auto event = parser.next();
    EXPECT_TRUE(event && std::holds_alternative<Stanza>(*event)) << xml;
    return event && std::holds_alternative<Stanza>(*event) ? std::get<Stanza>(std::move(*event))
                                                           : Stanza{};
}

// The five children are the long-named element, the text, the comment, the instruction and q. Text
// references come back resolved, so "t&amp;u" reads as "t&u".
TEST(Stanza, NodesReadAsTheyCame) {
    const std::string longName(300, 'n');
    const Stanza s = read("<iq type='result' id='7' to='x'><" + longName +
                          " a=''/>t&amp;u<!--c--><?pi d?>"
                          "<q xmlns='jabber:iq:rpc'>1</q></iq>");
    const StanzaNode iq = s.top();
    EXPECT_TRUE(iq.isElementNamed("iq"));
    EXPECT_EQ(iq.attribute("type"), "result");
    EXPECT_EQ(iq.attribute("id"), "7");
    EXPECT_FALSE(iq.attribute("from"));
    EXPECT_EQ(iq.attributes().size(), 3u);
    EXPECT_EQ(iq.childCount(), 5u);
    EXPECT_FALSE(iq.onlyChild());

    auto child = iq.children().begin();
    EXPECT_EQ((*child).name(), longName);
    EXPECT_EQ((*child).attribute("a"), "");
    EXPECT_TRUE((*child).children().empty());
    ++child;
    EXPECT_EQ((*child).kind(), NodeKind::Text);
    EXPECT_EQ((*child).text(), "t&u");
    EXPECT_TRUE((*child).attributes().empty());
    ++child;
    EXPECT_EQ((*child).kind(), NodeKind::Comment);
    EXPECT_EQ((*child).text(), "c");
    ++child;
    EXPECT_EQ((*child).kind(), NodeKind::Instruction);
    EXPECT_EQ((*child).name(), "pi");
    EXPECT_EQ((*child).text(), "d");
    ++child;
    EXPECT_EQ((*child).onlyChild()->text(), "1");
    EXPECT_TRUE(isResult(iq));
    EXPECT_FALSE(isError(iq));
    // A get with id 7 is answered by this result with id 7; a message is not answered by it.
    EXPECT_TRUE(isReply(mkIq("7", "get", "x", {}), iq));
    EXPECT_FALSE(isReply(mkMessage(std::nullopt, "x", {}), iq));
}

// Past the first chunk of nodes, and with many distinct names, what was read stays in place.
TEST(Stanza, LargeStanzasKeepEveryNode) {
    // The 20000 elements reuse 3000 names, from e0 to e2999, so names repeat many times. The
    // stanza is checked whole against the built tree, then a copy must compare equal.
    std::string xml = "<m>";
    std::vector<Tree> expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "e" + std::to_string(i % 3000);
        xml +=
            "<" + name + " v='" + std::to_string(i) + "'>" + std::to_string(i) + "</" + name + ">";
        expected.push_back(
            mkElement(name, {{"v", std::to_string(i)}}, {mkText(std::to_string(i))}));
    }
    const Stanza s = read(xml + "</m>");
    EXPECT_EQ(treeOf(s), mkElement("m", {}, expected));
    const Stanza copy = s;
    EXPECT_EQ(copy, s);
}

// A default-constructed Stanza has an unnamed element at the top and no children.
TEST(Stanza, AnEmptyStanzaIsAnElementWithoutName) {
    const Stanza s;
    EXPECT_TRUE(s.top().isElementNamed(""));
    EXPECT_TRUE(s.children().empty());
    EXPECT_EQ(treeOf(s), mkElement("", {}, {}));
}

}  // namespace
}  // namespace qm
