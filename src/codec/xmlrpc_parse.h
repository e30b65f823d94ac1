#pragma once
// Reading XML-RPC documents from element trees, strictly: exact names, no attributes, exactly the
// expected children (white-space text counts). The first failure ends the reading; its text is one
// of "Value expected", "Wrong value", "fromXRValue: Unknown scalar type '<t>'", the number and
// date-time texts, "Wrong member", "Wrong params", "Wrong param", "Wrong method call",
// "Wrong method response", "Method returned no result", "Method returned more than one result",
// the fault texts and the struct member texts.
// The trees come from the stream reader, whose depth bound keeps the recursion here bounded.

#include <string>
#include <vector>

#include "codec/result.h"
#include "codec/tree.h"
#include "codec/xmlrpc.h"

namespace qm {

Result<Value> parseValue(const Tree& value);
Result<std::vector<Value>> parseParams(const Tree& params);
Result<MethodCall> parseCall(const Tree& methodCall);
Result<RpcResponse> parseResponse(const Tree& methodResponse);

// The text of a "string" element's children: text nodes, and the five standard entity
// references ("?" for any other); elements, comments and instructions give nothing.
std::string textOf(const std::vector<Tree>& nodes);

}  // namespace qm
