#include "codec/xmlrpc_render.h"

#include "codec/base64.h"
#include "codec/xmlrpc_text.h"

namespace qm {

namespace {

Tree element(const char* name, std::vector<Tree> children = {}) {
    return Tree{ELNode{name, {}}, std::move(children)};
}

Tree textElement(const char* name, std::string text) {
    std::vector<Tree> children;
    children.push_back(Tree{TXNode{std::move(text)}, {}});
    return element(name, std::move(children));
}

struct TypeElement {
    Tree operator()(const ValueInt& v) const { return textElement("i4", intText(v.value)); }
    Tree operator()(const ValueBool& v) const { return textElement("boolean", v.value ? "1" : "0"); }
    Tree operator()(const ValueString& v) const { return textElement("string", v.value); }
    Tree operator()(const ValueDouble& v) const { return textElement("double", doubleText(v.value)); }
    Tree operator()(const ValueDateTime& v) const {
        return textElement("dateTime.iso8601", dateTimeText(v.value));
    }
    Tree operator()(const ValueBase64& v) const { return textElement("base64", base64Encode(v.bytes)); }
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
    Tree operator()(const ValueArray& v) const {
        std::vector<Tree> items;
        items.reserve(v.items.size());
        for (const Value& item : v.items) items.push_back(renderValue(item));
        std::vector<Tree> data;
        data.push_back(element("data", std::move(items)));
        return element("array", std::move(data));
    }
};

}  // namespace

Tree renderValue(const Value& value) {
    std::vector<Tree> children;
    children.push_back(std::visit(TypeElement{}, value));
    return element("value", std::move(children));
}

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

}  // namespace qm
