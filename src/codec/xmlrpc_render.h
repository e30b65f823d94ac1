#pragma once
// Writing XML-RPC data as element trees. Texts are stored raw; printTree escapes them once.
// Total: every value, call and response renders.

#include "codec/tree.h"
#include "codec/xmlrpc.h"

namespace qm {

Tree renderValue(const Value& value);                 // value(<type element>)
Tree renderParams(const std::vector<Value>& params);  // params(param(value) ...)
Tree renderCall(const MethodCall& call);              // methodCall(methodName, params)
Tree renderResponse(const RpcResponse& response);     // methodResponse(params | fault)

// printTree(renderValue(value)) when that is at most `limit` bytes; else its first `limit` bytes,
// less the start of a character cut in two, and "...". Costs what it prints, not what the value
// holds.
std::string printValueStart(const Value& value, std::size_t limit);

// The writer's path: the printed text of a call, and of the iq "set" that carries it to `to` in a
// "query" of "jabber:iq:rpc", written straight into a string without building the tree. Byte for
// byte printTree(renderCall(call)) and printTree(mkIq(id, "set", to, {query(renderCall(call))})).
void appendCall(std::string& out, const MethodCall& call);
std::string printCallIq(const std::string& id, const std::string& to, const MethodCall& call);

}  // namespace qm
