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

}  // namespace qm
