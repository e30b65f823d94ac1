#pragma once
// What the remote calls of sign-in share: a call with one struct parameter of one member. Their
// replies act on isTrue (session/engine_conn.h).

#include "codec/xmlrpc.h"

#include <optional>
#include <string>

namespace qm {

MethodCall oneStructCall(std::string method, std::string member, Value value);

}  // namespace qm
