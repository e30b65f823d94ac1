#pragma once
// What the remote calls of sign-in share: a call with one struct parameter of one member, and the
// one success value their replies are acted on.

#include "codec/xmlrpc.h"

#include <optional>
#include <string>

namespace qm {

MethodCall oneStructCall(std::string method, std::string member, Value value);

// Whether a reply's result is the boolean true.
bool isTrue(const std::optional<Value>& result);

}  // namespace qm
