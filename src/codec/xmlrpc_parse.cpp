/*
 * Reads XML-RPC values, method calls and method responses out of a StanzaNode element tree,
 * checking every element's name, attributes and children exactly. parseValue looks at the single
 * type element inside a bare "value". Strings take their text, one-text-node scalars go through
 * fromXRValue, and arrays and structs recurse back into parseValue, structs by way of parseMember.
 * parseCall and parseResponse check their wrapper shapes and share parseParams for the parameter
 * list. Each step hands back the first failure it meets at once, so no partly built result is ever
 * returned.
 */
#include "codec/xmlrpc_parse.h"

#include "codec/base64.h"
#include "codec/xmlrpc_text.h"

namespace qm {

namespace {

// True only for an element of exactly that name that carries no attributes; any attribute at all
// makes the element unacceptable to every caller.
bool isBare(StanzaNode t, std::string_view name) {
    return t.isElementNamed(name) && t.attributes().empty();
}

// The text of an element whose children are exactly one text node.
std::optional<std::string_view> soleText(StanzaNode t) {
    // Yields nothing for an empty element as well, which is why parseValue handles empty strings
    // and empty base64 apart from this path.
    const auto child = t.onlyChild();
    if (!child || child->kind() != NodeKind::Text) return std::nullopt;
    return child->text();
}

// Maps the type element's name to its scalar reader and passes each reader's failure on unchanged;
// "int" and "i4" both read as a 32-bit integer. A container holding only text also lands here, so
// "<struct>x</struct>" fails as "fromXRValue: Unknown scalar type 'struct'".
Result<Value> fromXRValue(std::string_view type, std::string_view text) {
    if (type == "base64") return Value{ValueBase64{base64Decode(text)}};
    if (type == "boolean") {
        // readBool compares the whole text, accepting only "0", "1", "false" and "true".
        auto b = readOrFail<bool>(readBool, "Error parsing boolean", text);
        if (!b) return b.failure();
        return Value{ValueBool{*b}};
    }
    if (type == "dateTime.iso8601") {
        auto t = parseDateTime(text);
        if (!t) return t.failure();
        return Value{ValueDateTime{std::move(t).value()}};
    }
    if (type == "double") {
        auto d = parseDouble(text);
        if (!d) return d.failure();
        return Value{ValueDouble{*d}};
    }
    if (type == "i4" || type == "int") {
        auto n = parseInt(text);
        if (!n) return n.failure();
        return Value{ValueInt{*n}};
    }
    return fail("fromXRValue: Unknown scalar type '" + std::string(type) + "'");
}

// Exactly two children, given in order.
bool twoChildren(StanzaNode t, std::optional<StanzaNode>& first,
                 std::optional<StanzaNode>& second) {
    // Fills first and second as it walks, so on false they may hold partial results; callers read
    // them only after true. Zero, one, or three or more children all give false.
    const auto children = t.children();
    auto i = children.begin();
    if (i == children.end()) return false;
    first = *i;
    if (++i == children.end()) return false;
    second = *i;
    return ++i == children.end();
}

Result<Member> parseMember(StanzaNode m) {
    std::optional<StanzaNode> name, value;
    // The member must hold the name element first and the value second, with nothing else, not
    // even white-space text.
    if (!isBare(m, "member") || !twoChildren(m, name, value)) return fail("Wrong member");
    const auto text = isBare(*name, "name") ? soleText(*name) : std::nullopt;
    if (!text) return fail("Wrong member");
    auto parsed = parseValue(*value);
    if (!parsed) return parsed.failure();
    return Member{std::string(*text), std::move(parsed).value()};
}

}  // namespace

// Concatenates the text children in order and skips every other kind, so text "a", a comment and
// text "b" give "ab"; an empty element gives "".
std::string textOf(StanzaNode element) {
    std::string out;
    for (const StanzaNode n : element.children()) {
        if (n.kind() == NodeKind::Text) out += n.text();
    }
    return out;
}

// The order of the tests matters: "string" comes first so that an empty or mixed string is still a
// string, then any single-text element as a scalar, then an array holding one bare "data", then a
// struct, then an empty base64. An empty "<array/>" has no data child and ends in "Wrong value".
Result<Value> parseValue(StanzaNode v) {
    const auto only = isBare(v, "value") ? v.onlyChild() : std::nullopt;
    if (!only) return fail("Value expected");
    const StanzaNode c = *only;
    // Text lying directly inside "value", with no type element, fails here.
    if (!c.isElement() || !c.attributes().empty()) return fail("Wrong value");
    const std::string_view name = c.name();
    if (name == "string") {
        // Most strings are one text node.
        if (const auto text = soleText(c)) return Value{ValueString{std::string(*text)}};
        return Value{ValueString{textOf(c)}};
    }
    if (const auto text = soleText(c)) return fromXRValue(name, *text);
    const auto data = name == "array" ? c.onlyChild() : std::nullopt;
    if (data && isBare(*data, "data")) {
        ValueArray a;
        // Every child of "data" must itself be a bare value, so white-space text between items
        // fails the whole array.
        a.items.reserve(data->childCount());
        for (const StanzaNode item : data->children()) {
            auto r = parseValue(item);
            if (!r) return r.failure();
            a.items.push_back(std::move(r).value());
        }
        return Value{std::move(a)};
    }
    if (name == "struct") {
        ValueStruct s;
        // Every child must be a member; an empty struct gives no members, and duplicate names are
        // kept in document order.
        s.members.reserve(c.childCount());
        for (const StanzaNode m : c.children()) {
            auto r = parseMember(m);
            if (!r) return r.failure();
            s.members.push_back(std::move(r).value());
        }
        return Value{std::move(s)};
    }
    // The writer puts one empty text node in an empty base64 element, which reaches no reader as
    // a node; it must read back as the empty value, as an empty string does.
    if (name == "base64" && c.children().empty()) return Value{ValueBase64{}};
    return fail("Wrong value");
}

// Each param must be bare with a single child; a params element with no children gives an empty
// vector.
Result<std::vector<Value>> parseParams(StanzaNode p) {
    if (!isBare(p, "params")) return fail("Wrong params");
    std::vector<Value> out;
    out.reserve(p.childCount());
    for (const StanzaNode param : p.children()) {
        const auto value = isBare(param, "param") ? param.onlyChild() : std::nullopt;
        if (!value) return fail("Wrong param");
        auto r = parseValue(*value);
        if (!r) return r.failure();
        out.push_back(std::move(r).value());
    }
    return out;
}

Result<MethodCall> parseCall(StanzaNode e) {
    std::optional<StanzaNode> name, params;
    // Needs methodName then params exactly, so a call without a params element fails.
    if (!isBare(e, "methodCall") || !twoChildren(e, name, params)) return fail("Wrong method call");
    const auto method = isBare(*name, "methodName") ? soleText(*name) : std::nullopt;
    if (!method) return fail("Wrong method call");
    auto parsed = parseParams(*params);
    if (!parsed) return parsed.failure();
    return MethodCall{std::string(*method), std::move(parsed).value()};
}

// The single child is either a fault holding one value, or a params element that must carry
// exactly one param.
Result<RpcResponse> parseResponse(StanzaNode e) {
    const auto only = isBare(e, "methodResponse") ? e.onlyChild() : std::nullopt;
    if (!only) return fail("Wrong method response");
    const StanzaNode c = *only;
    const auto faultValue = isBare(c, "fault") ? c.onlyChild() : std::nullopt;
    if (faultValue) {
        auto v = parseValue(*faultValue);
        if (!v) return v.failure();
        // The fault value must be a struct; faultCode is then read as a 32-bit integer and
        // faultString as a string, and their failures pass on.
        const auto* s = std::get_if<ValueStruct>(&*v);
        if (!s) return fail("Pattern match failure in do expression at ./XmlRpc:529:4-21");
        auto code = getMember<std::int32_t>("faultCode", s->members);
        if (!code) return code.failure();
        auto text = getMember<std::string>("faultString", s->members);
        if (!text) return text.failure();
        return RpcResponse{Fault{*code, std::move(text).value()}};
    }
    if (isBare(c, "params")) {
        auto params = parseParams(c);
        if (!params) return params.failure();
        // Parsing succeeded, but zero or several params are still rejected.
        if (params->empty()) return fail("Method returned no result");
        if (params->size() > 1) return fail("Method returned more than one result");
        return RpcResponse{Return{std::move(params->front())}};
    }
    return fail("Wrong method response");
}

}  // namespace qm
