#include "codec/xmlrpc_parse.h"

#include "codec/base64.h"
#include "codec/xmlrpc_text.h"

namespace qm {

namespace {

bool isBare(const Tree& t, std::string_view name) {
    const auto* e = std::get_if<ELNode>(&t.node);
    return e && e->atts.empty() && e->name == name;
}

// The text of an element whose children are exactly one text node, or nullptr.
const std::string* soleText(const Tree& t) {
    if (t.children.size() != 1) return nullptr;
    const auto* tx = std::get_if<TXNode>(&t.children.front().node);
    return tx ? &tx->text : nullptr;
}

Result<Value> fromXRValue(const std::string& type, const std::string& text) {
    if (type == "base64") return Value{ValueBase64{base64Decode(text)}};
    if (type == "boolean") {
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
    return fail("fromXRValue: Unknown scalar type '" + type + "'");
}

Result<Member> parseMember(const Tree& m) {
    if (!isBare(m, "member") || m.children.size() != 2) return fail("Wrong member");
    const Tree& name = m.children[0];
    const std::string* text = isBare(name, "name") ? soleText(name) : nullptr;
    if (!text) return fail("Wrong member");
    auto value = parseValue(m.children[1]);
    if (!value) return value.failure();
    return Member{*text, std::move(value).value()};
}

}  // namespace

std::string textOf(const std::vector<Tree>& nodes) {
    std::string out;
    for (const Tree& n : nodes) {
        if (const auto* tx = std::get_if<TXNode>(&n.node)) {
            out += tx->text;
        } else if (const auto* en = std::get_if<ENNode>(&n.node)) {
            const std::string& e = en->name;
            out += e == "amp" ? '&' : e == "apos" ? '\'' : e == "gt" ? '>' : e == "lt" ? '<' : e == "quot" ? '"' : '?';
        }
    }
    return out;
}

Result<Value> parseValue(const Tree& v) {
    if (!isBare(v, "value") || v.children.size() != 1) return fail("Value expected");
    const Tree& c = v.children.front();
    const auto* e = std::get_if<ELNode>(&c.node);
    if (!e || !e->atts.empty()) return fail("Wrong value");
    if (e->name == "string") return Value{ValueString{textOf(c.children)}};
    if (const std::string* text = soleText(c)) return fromXRValue(e->name, *text);
    if (e->name == "array" && c.children.size() == 1 && isBare(c.children.front(), "data")) {
        ValueArray a;
        a.items.reserve(c.children.front().children.size());
        for (const Tree& item : c.children.front().children) {
            auto r = parseValue(item);
            if (!r) return r.failure();
            a.items.push_back(std::move(r).value());
        }
        return Value{std::move(a)};
    }
    if (e->name == "struct") {
        ValueStruct s;
        s.members.reserve(c.children.size());
        for (const Tree& m : c.children) {
            auto r = parseMember(m);
            if (!r) return r.failure();
            s.members.push_back(std::move(r).value());
        }
        return Value{std::move(s)};
    }
    // The writer puts one empty text node in an empty base64 element, which reaches no reader as
    // a node; it must read back as the empty value, as an empty string does.
    if (e->name == "base64" && c.children.empty()) return Value{ValueBase64{}};
    return fail("Wrong value");
}

Result<std::vector<Value>> parseParams(const Tree& p) {
    if (!isBare(p, "params")) return fail("Wrong params");
    std::vector<Value> out;
    out.reserve(p.children.size());
    for (const Tree& param : p.children) {
        if (!isBare(param, "param") || param.children.size() != 1) return fail("Wrong param");
        auto r = parseValue(param.children.front());
        if (!r) return r.failure();
        out.push_back(std::move(r).value());
    }
    return out;
}

Result<MethodCall> parseCall(const Tree& e) {
    if (!isBare(e, "methodCall") || e.children.size() != 2) return fail("Wrong method call");
    const Tree& name = e.children[0];
    const std::string* method = isBare(name, "methodName") ? soleText(name) : nullptr;
    if (!method) return fail("Wrong method call");
    auto params = parseParams(e.children[1]);
    if (!params) return params.failure();
    return MethodCall{*method, std::move(params).value()};
}

Result<RpcResponse> parseResponse(const Tree& e) {
    if (!isBare(e, "methodResponse") || e.children.size() != 1) return fail("Wrong method response");
    const Tree& c = e.children.front();
    if (isBare(c, "fault") && c.children.size() == 1) {
        auto v = parseValue(c.children.front());
        if (!v) return v.failure();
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
        if (params->empty()) return fail("Method returned no result");
        if (params->size() > 1) return fail("Method returned more than one result");
        return RpcResponse{Return{std::move(params->front())}};
    }
    return fail("Wrong method response");
}

}  // namespace qm
