#pragma once
// Reading XML-RPC documents from element trees, strictly: exact names, no attributes, exactly the
// expected children (white-space text counts). The first failure ends the reading; its text is one
// of "Value expected", "Wrong value", "fromXRValue: Unknown scalar type '<t>'", the number and
// date-time texts, "Wrong member", "Wrong params", "Wrong param", "Wrong method call",
// "Wrong method response", "Method returned no result", "Method returned more than one result",
// the fault texts and the struct member texts.
// The elements come from the stream reader, whose depth bound keeps the recursion here bounded.

#include <string>
#include <vector>

#include "codec/result.h"
#include "codec/stanza.h"
#include "codec/xmlrpc.h"

namespace qm {

Result<Value> parseValue(StanzaNode value);
Result<std::vector<Value>> parseParams(StanzaNode params);
Result<MethodCall> parseCall(StanzaNode methodCall);
Result<RpcResponse> parseResponse(StanzaNode methodResponse);

// The text of a "string" element's children: its text nodes (the reader has resolved every
// reference); elements, comments and instructions give nothing.
std::string textOf(StanzaNode element);

}  // namespace qm
