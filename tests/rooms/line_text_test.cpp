/*
 * Runs table tests for the text helpers around a chat line. escapeHtml makes typed text into
 * markup, and linkify wraps address runs in anchors. linkAddress turns a clicked link target into
 * the address to open, or refuses it. fillTemplate fills the %n and %t placeholders. Each failing
 * case prints its input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rooms/chat_line.h"
#include "rooms/line_template.h"

namespace qm {
namespace {

struct Case {
    std::string in;
    std::string out;
};

// Builds the expected anchor, with the run as both target and text and nothing escaped.
std::string link(const std::string& run) {
    return "<a href=\"" + run + "\">" + run + "</a>";
}

// Only &, <, > and the double quote become entities, and a line feed becomes "<br>"; "one\ntwo"
// gives "one<br>two".
TEST(EscapeHtml, ReplacesExactlyTheFiveCharacters) {
    const Case cases[] = {
        {"", ""},
        {"plain text, no change", "plain text, no change"},
        {"a & b", "a &amp; b"},
        {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"\n", "<br>"},
        {"one\ntwo", "one<br>two"},
        {"it's\t\r", "it's\t\r"},       // apostrophe, tab and carriage return stay
        {"&amp;", "&amp;amp;"},         // an entity typed by hand is shown as typed
        {"à\u00A0é<", "à\u00A0é&lt;"},  // characters above 0x7F stay
        {"\xC3<\xA0", "\xC3&lt;\xA0"},  // malformed UTF-8 is copied, its "<" still escaped
    };
    for (const Case& c : cases) EXPECT_EQ(escapeHtml(c.in), c.out) << c.in;
}

TEST(Linkify, WrapsEachAddressRunFromItsPrefix) {
    const Case cases[] = {
        {"no address here", "no address here"},
        {"see http://a.com/x now", "see " + link("http://a.com/x") + " now"},
        {"https://a.com", link("https://a.com")},              // ends with the line
        {"go www.a.com.", "go " + link("www.a.com.")},         // no scheme added
        {"x:http://a.com", "x:" + link("http://a.com")},       // glued to a colon
        {"textwww.a.com", "text" + link("www.a.com")},         // inside a word
        {"wwww.a.com", "w" + link("www.a.com")},               // four w's
        {"HTTP://a.com Www.a.com", "HTTP://a.com Www.a.com"},  // case counts
        {"http:// x", link("http://") + " x"},                 // prefix alone
        {"http://a\tb\vc\fd\re", link("http://a") + "\tb\vc\fd\re"},
        {"a http://x<br>b", "a " + link("http://x") + "<br>b"},  // a line feed's <br>
        {"http://a/?x=1&amp;y=2 z", link("http://a/?x=1&amp;y=2") + " z"},
        {"&quot;http://a.com&quot; ok", "&quot;" + link("http://a.com") + "&quot; ok"},
        {"&lt;http://a.com&gt;", "&lt;" + link("http://a.com") + "&gt;"},
        {"http://a\"b", link("http://a") + "\"b"},
        {"http://a.com/\u00A0next", link("http://a.com/") + "\u00A0next"},  // no-break space ends
        {"http://a.com/à/é", link("http://a.com/à/é")},      // "à" holds the byte 0xA0 and goes on
        {"http://a.com/\xA0x", link("http://a.com/\xA0x")},  // a stray 0xA0 byte is no space
        {"http://a http://b", link("http://a") + " " + link("http://b")},
    };
    for (const Case& c : cases) EXPECT_EQ(linkify(c.in), c.out) << c.in;
}

TEST(Linkify, TheLinkOfAnEscapedLineOpensWhatWasTyped) {
    // The view decodes the target's entities; the address opened is the typed one.
    const struct {
        std::string typed;
        std::optional<std::string> opened;
    } cases[] = {
        {"http://a/?x=1&y=2", "http://a/?x=1&y=2"},
        {"www.a.com/p", "http://www.a.com/p"},
        {"https://a.com", "https://a.com"},
        {"http://a/&lt;", "http://a/&lt;"},
    };
    for (const auto& c : cases) {
        const std::string line = linkify(escapeHtml(c.typed));
        ASSERT_EQ(line.rfind("<a href=\"", 0), 0u) << line;
        // Nine is the length of `<a href="`, so the target runs from there to the next double
        // quote.
        std::string target = line.substr(9, line.find('"', 9) - 9);
        for (std::size_t at; (at = target.find("&amp;")) != std::string::npos;)
            target.replace(at, 5, "&");
        EXPECT_EQ(linkAddress(target), c.opened) << c.typed;
    }
}

TEST(LinkAddress, OpensOnlyTargetsThatLinkDetectionMakes) {
    const struct {
        std::string href;
        std::optional<std::string> opened;
    } cases[] = {
        {"http://a.com", "http://a.com"},
        {"https://a.com/x?y", "https://a.com/x?y"},
        {"www.a.com", "http://www.a.com"},
        {"", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"a.com", std::nullopt},
        {"HTTP://a.com", std::nullopt},
        {"http://a.com \"x", std::nullopt},
        {"http://a.com\nrm", std::nullopt},
        {"http://a<b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(linkAddress(c.href), c.opened) << c.href;
}

// One left-to-right pass turns "%n" into the name, "%t" into the text and "%%" into "%"; any other
// "%" stays with its next character. For example, "%%%n" gives "%" then "Ann", and "%%%" gives "%"
// then the trailing "%".
TEST(FillTemplate, ReplacesPlaceholdersInOnePass) {
    const struct {
        std::string tmpl, out;
    } cases[] = {
        {"%n: %t", "Ann: hi"},
        {"%t, %t", "hi, hi"},
        {"100%% %n", "100% Ann"},
        {"%%n", "%n"},
        {"%%%n", "%Ann"},
        {"%x%n", "%xAnn"},
        {"%N %T", "%N %T"},
        {"5%", "5%"},
        {"ends %%", "ends %"},
        {"%", "%"},
        {"", ""},
        {"no placeholders", "no placeholders"},
        {"%%%", "%%"},
        {"%é%n", "%éAnn"},
    };
    for (const auto& c : cases) EXPECT_EQ(fillTemplate("Ann", "hi", c.tmpl), c.out) << c.tmpl;
}

TEST(FillTemplate, InsertedTextsAreNotScannedAgain) {
    // The name "%t" and the text "100%%" are copied as they are: inserted text is never scanned
    // for placeholders.
    EXPECT_EQ(fillTemplate("%t", "100%%", "<b>%n</b> %t"), "<b>%t</b> 100%%");
    EXPECT_EQ(fillTemplate("42", "", "Bill %n created%t"), "Bill 42 created");
}

}  // namespace
}  // namespace qm
