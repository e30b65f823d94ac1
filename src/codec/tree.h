#pragma once
// The XML element tree the program builds: made by the stanza and XML-RPC builders and printed
// exactly as the session sends it. What the stream reader hands out is a Stanza (codec/stanza.h),
// kept compactly, since the server chooses its size and shape.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

using Attr = std::pair<std::string, std::string>;
using Attrs = std::vector<Attr>;

struct RTNode {
    bool operator==(const RTNode&) const = default;
};
struct ELNode {
    std::string name;
    Attrs atts;
    bool operator==(const ELNode&) const = default;
};
struct TXNode {
    std::string text;
    bool operator==(const TXNode&) const = default;
};
struct PINode {
    std::string target;
    std::string text;
    bool operator==(const PINode&) const = default;
};
struct CXNode {
    std::string text;
    bool operator==(const CXNode&) const = default;
};
struct ENNode {
    std::string name;
    bool operator==(const ENNode&) const = default;
};

using Node = std::variant<RTNode, ELNode, TXNode, PINode, CXNode, ENNode>;

struct Tree {
    Node node;
    std::vector<Tree> children;
    bool operator==(const Tree&) const = default;
};

// A program fault: an element accessor was given a tree that is not an element.
struct NotAnElement : std::logic_error {
    using std::logic_error::logic_error;
};

// Printing.
std::string printTree(const Tree& tree);
std::string streamHeader(const std::string& domain);
// The printer's escapes, appended to `out`: of text content and of an attribute value.
void appendEscapedText(std::string& out, std::string_view text);
void appendEscapedAttribute(std::string& out, std::string_view value);

// Builders. Attribute order is always "to", "type", "id"; an attribute is present only when given.
Tree mkIq(const std::string& id, const std::string& type, const std::string& to,
          std::vector<Tree> children);
Tree mkMessage(const std::optional<std::string>& type, const std::string& to, std::vector<Tree> children);
Tree mkPresence(const std::optional<std::string>& type, std::vector<Tree> children);
Tree mkElement(const std::string& name, Attrs atts, std::vector<Tree> children);
Tree mkText(const std::string& text);
Tree mkTextElement(const std::string& name, const std::string& text);
Tree priorityPresence(long long priority);

// Accessors: element trees only; any other node throws NotAnElement naming the operation.
const std::string& elname(const Tree& t);
const Attrs& elatts(const Tree& t);
const std::vector<Tree>& elbody(const Tree& t);
Tree mapAtts(const std::function<Attrs(const Attrs&)>& f, const Tree& t);
Tree mapBody(const std::function<std::vector<Tree>(const std::vector<Tree>&)>& f, const Tree& t);
std::vector<Tree> elchildren(const std::string& name, const Tree& t);

// The value of the first attribute with that name, or nullptr.
const std::string* firstAttr(const Tree& t, const std::string& name);

// Stanza tests.
bool isError(const Tree& stanza);
bool isResult(const Tree& stanza);
bool isReply(const Tree& sent, const Tree& received);

}  // namespace qm
