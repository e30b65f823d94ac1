/*
 * Turns XML-RPC values, calls and responses into element trees, and also prints the same text
 * straight into a string. TypeElement is the visitor that maps each Value alternative to its type
 * element, recursing through renderValue for struct members and array items. PrintedType and
 * appendValue call each other to write the printed text directly. They carry a byte limit, so
 * printValueStart can stop early on a large value and then cut the result. appendCall and
 * printCallIq use that printer with no limit.
 */
#include "codec/xmlrpc_render.h"

#include <algorithm>

#include "codec/base64.h"
#include "codec/utf8.h"
#include "codec/xmlrpc_text.h"

namespace qm {

namespace {

// An element with the given name and an empty attribute list.
Tree element(const char* name, std::vector<Tree> children = {}) {
    return Tree{ELNode{name, {}}, std::move(children)};
}

// Always adds exactly one text child, even for empty text, so an empty string renders as one empty
// text node.
Tree textElement(const char* name, std::string text) {
    std::vector<Tree> children;
    children.push_back(Tree{TXNode{std::move(text)}, {}});
    return element(name, std::move(children));
}

struct TypeElement {
    Tree operator()(const ValueInt& v) const { return textElement("i4", intText(v.value)); }
    // Writes booleans as "1" and "0", which readBool reads back.
    Tree operator()(const ValueBool& v) const { return textElement("boolean", v.value ? "1" : "0"); }
    Tree operator()(const ValueString& v) const { return textElement("string", v.value); }
    Tree operator()(const ValueDouble& v) const { return textElement("double", doubleText(v.value)); }
    Tree operator()(const ValueDateTime& v) const {
        return textElement("dateTime.iso8601", dateTimeText(v.value()));
    }
    Tree operator()(const ValueBase64& v) const { return textElement("base64", base64Encode(v.bytes)); }
    // Each member is name first and value second, the exact two-child shape that parseMember
    // demands, kept in stored order.
    Tree operator()(const ValueStruct& v) const {
        std::vector<Tree> members;
        members.reserve(v.members.size());
        for (const auto& [name, value] : v.members) {
            std::vector<Tree> parts;
            parts.reserve(2);
            parts.push_back(textElement("name", name));
            parts.push_back(renderValue(value));
            members.push_back(element("member", std::move(parts)));
        }
        return element("struct", std::move(members));
    }
    // Items go inside a single "data" element, as parseValue requires of an array.
    Tree operator()(const ValueArray& v) const {
        std::vector<Tree> items;
        items.reserve(v.items.size());
        for (const Value& item : v.items) items.push_back(renderValue(item));
        std::vector<Tree> data;
        data.push_back(element("data", std::move(items)));
        return element("array", std::move(data));
    }
};

// The printed form of the same trees, written directly.
void appendText(std::string& out, std::string_view name, std::string_view text) {
    out += '<';
    out += name;
    out += '>';
    appendEscapedText(out, text);
    out += "</";
    out += name;
    out += "\n>";
}

// Declared ahead of PrintedType because the struct and array cases recurse through it.
void appendValue(std::string& out, const Value& value, std::size_t limit);

// Writes until `out` holds `limit` bytes (any number for the whole text): past that point what it
// writes is no longer the printed text, and the caller cuts it off.
struct PrintedType {
    // Shared output buffer; every case appends to it in place.
    std::string& out;
    std::size_t limit;

    // The start of a text that can show before the limit: each of its bytes prints as one or more.
    std::string_view shown(std::string_view text) const {
        // Room left before the limit, floored at zero: with limit 100 and 90 bytes written, 10
        // bytes of text are kept. Escaping only lengthens text, so those 10 bytes already reach
        // the limit.
        return text.substr(0, limit - std::min(limit, out.size()));
    }
    // The bytes whose encoding reaches the limit: whole groups of three encode to a prefix.
    std::string_view shownBytes(std::string_view bytes) const {
        // With r characters of room, (r/4+1)*3 input bytes encode to (r/4+1)*4 characters, which
        // is more than r. Whole three-byte groups need no padding, so they print as a prefix of
        // the full encoding: r = 10 keeps 9 bytes, which give 12 characters.
        return bytes.substr(0, ((limit - std::min(limit, out.size())) / 4 + 1) * 3);
    }

    void operator()(const ValueInt& v) const { appendText(out, "i4", intText(v.value)); }
    void operator()(const ValueBool& v) const { appendText(out, "boolean", v.value ? "1" : "0"); }
    void operator()(const ValueString& v) const { appendText(out, "string", shown(v.value)); }
    void operator()(const ValueDouble& v) const { appendText(out, "double", doubleText(v.value)); }
    void operator()(const ValueDateTime& v) const {
        appendText(out, "dateTime.iso8601", dateTimeText(v.value()));
    }
    void operator()(const ValueBase64& v) const {
        appendText(out, "base64", base64Encode(shownBytes(v.bytes)));
    }
    void operator()(const ValueStruct& v) const {
        if (v.members.empty()) {
            out += "<struct/>";
            return;
        }
        out += "<struct>";
        for (const auto& [name, value] : v.members) {
            // Stops before starting a member once the limit is reached; the closing tags still
            // written after that fall past the cut.
            if (out.size() >= limit) return;
            out += "<member>";
            appendText(out, "name", shown(name));
            appendValue(out, value, limit);
            out += "</member\n>";
        }
        out += "</struct\n>";
    }
    void operator()(const ValueArray& v) const {
        if (v.items.empty()) {
            out += "<array><data/></array\n>";
            return;
        }
        out += "<array><data>";
        for (const Value& item : v.items) {
            // Same early stop as for struct members, checked before each item.
            if (out.size() >= limit) return;
            appendValue(out, item, limit);
        }
        out += "</data\n></array\n>";
    }
};

void appendValue(std::string& out, const Value& value, std::size_t limit) {
    // Writes nothing once the limit is reached, so the cost stays near the limit however large the
    // value is.
    if (out.size() >= limit) return;
    out += "<value>";
    std::visit(PrintedType{out, limit}, value);
    out += "</value\n>";
}

}  // namespace

Tree renderValue(const Value& value) {
    std::vector<Tree> children;
    children.push_back(std::visit(TypeElement{}, value));
    return element("value", std::move(children));
}

// One param per value, in order; an empty list gives a params element with no children.
Tree renderParams(const std::vector<Value>& params) {
    std::vector<Tree> children;
    children.reserve(params.size());
    for (const Value& p : params) {
        std::vector<Tree> one;
        one.push_back(renderValue(p));
        children.push_back(element("param", std::move(one)));
    }
    return element("params", std::move(children));
}

Tree renderCall(const MethodCall& call) {
    std::vector<Tree> children;
    children.reserve(2);
    children.push_back(textElement("methodName", call.method));
    children.push_back(renderParams(call.params));
    return element("methodCall", std::move(children));
}

// A Return becomes a single-param params element. A Fault becomes a struct with faultCode then
// faultString, the shape parseResponse reads back.
Tree renderResponse(const RpcResponse& response) {
    std::vector<Tree> children;
    if (const auto* r = std::get_if<Return>(&response)) {
        children.push_back(renderParams({r->value}));
    } else {
        const auto& f = std::get<Fault>(response);
        Value s = ValueStruct{{{"faultCode", ValueInt{f.code}}, {"faultString", ValueString{f.text}}}};
        std::vector<Tree> one;
        one.push_back(renderValue(s));
        children.push_back(element("fault", std::move(one)));
    }
    return element("methodResponse", std::move(children));
}

std::string printValueStart(const Value& value, std::size_t limit) {
    std::string out;
    // One byte more than the limit tells whether the text goes on.
    appendValue(out, value, limit + 1);
    cutText(out, limit);
    return out;
}

void appendCall(std::string& out, const MethodCall& call) {
    out += "<methodCall>";
    appendText(out, "methodName", call.method);
    // An empty parameter list prints as a self-closing "params".
    if (call.params.empty()) {
        out += "<params/>";
    } else {
        out += "<params>";
        for (const Value& p : call.params) {
            out += "<param>";
            // npos as the limit means the text is never cut.
            appendValue(out, p, std::string::npos);
            out += "</param\n>";
        }
        out += "</params\n>";
    }
    out += "</methodCall\n>";
}

// Both attribute values are escaped; the call goes in a "query" element in the "jabber:iq:rpc"
// namespace, inside an iq of type "set".
std::string printCallIq(const std::string& id, const std::string& to, const MethodCall& call) {
    std::string out;
    out.reserve(1024);  // a chat line's call fits without growing
    out += "<iq to=\"";
    appendEscapedAttribute(out, to);
    out += "\" type=\"set\" id=\"";
    appendEscapedAttribute(out, id);
    out += "\"><query xmlns=\"jabber:iq:rpc\">";
    appendCall(out, call);
    out += "</query\n></iq\n>";
    return out;
}

}  // namespace qm
