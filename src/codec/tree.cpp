#include "codec/tree.h"

#include <charconv>

namespace qm {

namespace {

constexpr std::string_view replacementChar = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of `s` (not empty, first byte 0x80 or
// above), or minus the length of its ill-formed part: the longest start of a well-formed sequence
// there, at least one byte, which is replaced by one U+FFFD as decoders commonly do.
int sequenceLength(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    int length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
        if (lead == 0xED) high = 0x9F;  // ED A0..BF would be a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return -1;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<size_t>(i) >= s.size()) return -i;
        const auto b = static_cast<unsigned char>(s[static_cast<size_t>(i)]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return -i;
    }
    return length;
}

// Writes a text with the given escapes. Characters that XML 1.0 cannot carry (C0 controls other
// than tab, line feed and carriage return; U+FFFE; U+FFFF) and each ill-formed UTF-8 sequence are
// written as U+FFFD: one of them in a chat line would otherwise make the whole stream ill-formed
// and the server would drop it.
template <bool attribute>
void writeEscaped(std::string& out, std::string_view s) {
    size_t plain = 0;  // start of the run of characters not yet written
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::string_view with;
        size_t width = 1;
        switch (c) {
            case '&':
                with = "&amp;";
                break;
            case '<':
                with = "&lt;";
                break;
            case '>':
                with = "&gt;";
                break;
            case '\'':
                if (!attribute) continue;
                with = "&apos;";
                break;
            case '"':
                if (!attribute) continue;
                with = "&quot;";
                break;
            case '\t':
            case '\n':
            case '\r':
                continue;
            default:
                if (c < 0x20) {
                    with = replacementChar;
                    break;
                }
                if (c < 0x80) continue;
                const int length = sequenceLength(s.substr(i));
                if (length < 0) {
                    with = replacementChar;
                    width = static_cast<size_t>(-length);
                    break;
                }
                // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
                if (length == 3 && c == 0xEF && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
                    (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
                    with = replacementChar;
                    width = 3;
                    break;
                }
                i += static_cast<size_t>(length) - 1;
                continue;
        }
        out.append(s, plain, i - plain);
        out += with;
        i += width - 1;
        plain = i + 1;
    }
    out.append(s, plain);
}

void writeStartTag(std::string& out, const ELNode& el) {
    out += '<';
    out += el.name;
    for (const auto& [name, value] : el.atts) {
        out += ' ';
        out += name;
        out += "=\"";
        writeEscaped<true>(out, value);
        out += '"';
    }
}

void writeNode(std::string& out, const Tree& t);

void writeChildren(std::string& out, const Tree& t) {
    for (const auto& child : t.children) writeNode(out, child);
}

void writeNode(std::string& out, const Tree& t) {
    std::visit(
        [&](const auto& n) {
            using N = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<N, RTNode>) {
                writeChildren(out, t);
            } else if constexpr (std::is_same_v<N, ELNode>) {
                writeStartTag(out, n);
                if (t.children.empty()) {
                    out += "/>";
                    return;
                }
                out += '>';
                writeChildren(out, t);
                out += "</";
                out += n.name;
                out += "\n>";
            } else if constexpr (std::is_same_v<N, TXNode>) {
                writeEscaped<false>(out, n.text);
            } else if constexpr (std::is_same_v<N, PINode>) {
                out += "<?";
                out += n.target;
                if (!n.text.empty()) {
                    out += ' ';
                    out += n.text;
                }
                out += "?>";
            } else if constexpr (std::is_same_v<N, CXNode>) {
                out += "<!--";
                out += n.text;
                out += "-->";
            } else {
                out += '&';
                out += n.name;
                out += ';';
            }
        },
        t.node);
}

// Start-tag and end-tag form, stopping before the first end tag: every element is opened and
// none is closed. Returns false once an element has been opened, since what follows its
// children is its end tag.
bool writeOpening(std::string& out, const Tree& t) {
    if (const auto* el = std::get_if<ELNode>(&t.node)) {
        writeStartTag(out, *el);
        out += '>';
        for (const auto& child : t.children) {
            if (!writeOpening(out, child)) return false;
        }
        return false;
    }
    if (std::holds_alternative<RTNode>(t.node)) {
        for (const auto& child : t.children) {
            if (!writeOpening(out, child)) return false;
        }
        return true;
    }
    writeNode(out, t);
    return true;
}

const ELNode& element(const Tree& t, const char* operation) {
    if (const auto* el = std::get_if<ELNode>(&t.node)) return *el;
    throw NotAnElement(std::string(operation) + ": not an element");
}

bool typeIs(const Tree& stanza, std::string_view type) {
    const std::string* value = firstAttr(stanza, "type");
    return value && *value == type;
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
    writeEscaped<false>(out, text);
}

void appendEscapedAttribute(std::string& out, std::string_view value) {
    writeEscaped<true>(out, value);
}

std::string printTree(const Tree& tree) {
    std::string out;
    writeNode(out, tree);
    return out;
}

std::string streamHeader(const std::string& domain) {
    const Tree header{RTNode{},
                      {Tree{PINode{"xml", "version='1.0'"}, {}},
                       mkElement("stream:stream",
                                 {{"xmlns:stream", "http://etherx.jabber.org/streams"},
                                  {"xmlns", "jabber:client"},
                                  {"to", domain}},
                                 {})}};
    std::string out;
    writeOpening(out, header);
    return out;
}

Tree mkIq(const std::string& id, const std::string& type, const std::string& to,
          std::vector<Tree> children) {
    return mkElement("iq", {{"to", to}, {"type", type}, {"id", id}}, std::move(children));
}

Tree mkMessage(const std::optional<std::string>& type, const std::string& to,
               std::vector<Tree> children) {
    Attrs atts{{"to", to}};
    if (type) atts.emplace_back("type", *type);
    return mkElement("message", std::move(atts), std::move(children));
}

Tree mkPresence(const std::optional<std::string>& type, std::vector<Tree> children) {
    Attrs atts;
    if (type) atts.emplace_back("type", *type);
    return mkElement("presence", std::move(atts), std::move(children));
}

Tree mkElement(const std::string& name, Attrs atts, std::vector<Tree> children) {
    return Tree{ELNode{name, std::move(atts)}, std::move(children)};
}

Tree mkText(const std::string& text) {
    return Tree{TXNode{text}, {}};
}

Tree mkTextElement(const std::string& name, const std::string& text) {
    return mkElement(name, {}, {mkText(text)});
}

Tree priorityPresence(long long priority) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, priority).ptr;
    return mkPresence(std::nullopt, {mkTextElement("priority", std::string(digits, end))});
}

const std::string& elname(const Tree& t) {
    return element(t, "elname").name;
}

const Attrs& elatts(const Tree& t) {
    return element(t, "elatts").atts;
}

const std::vector<Tree>& elbody(const Tree& t) {
    element(t, "elbody");
    return t.children;
}

Tree mapAtts(const std::function<Attrs(const Attrs&)>& f, const Tree& t) {
    const ELNode& el = element(t, "mapAtts");
    return Tree{ELNode{el.name, f(el.atts)}, t.children};
}

Tree mapBody(const std::function<std::vector<Tree>(const std::vector<Tree>&)>& f, const Tree& t) {
    element(t, "mapBody");
    return Tree{t.node, f(t.children)};
}

std::vector<Tree> elchildren(const std::string& name, const Tree& t) {
    element(t, "elchildren");
    std::vector<Tree> out;
    for (const auto& child : t.children) {
        const auto* el = std::get_if<ELNode>(&child.node);
        if (el && el->name == name) out.push_back(child);
    }
    return out;
}

const std::string* firstAttr(const Tree& t, const std::string& name) {
    for (const auto& [n, v] : element(t, "firstAttr").atts) {
        if (n == name) return &v;
    }
    return nullptr;
}

bool isError(const Tree& stanza) {
    return typeIs(stanza, "error");
}

bool isResult(const Tree& stanza) {
    return typeIs(stanza, "result");
}

bool isReply(const Tree& sent, const Tree& received) {
    if (elname(sent) != elname(received)) return false;
    const std::string* sentId = firstAttr(sent, "id");
    const std::string* receivedId = firstAttr(received, "id");
    return sentId && receivedId && *sentId == *receivedId;
}

}  // namespace qm
