#pragma once
// What the writer puts on the socket for one request: a remote call as the iq "set" that carries
// it to the component, printed straight from the call; a keep-alive as a space and a line feed.

#include <string>

#include "session/engine_conn.h"

namespace qm {

std::string requestText(const EngineRequest& request, const std::string& component);

}  // namespace qm
