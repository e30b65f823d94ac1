/*
 * A SendCall is printed through printCallIq under its own id; any other request gets the fixed
 * keep-alive text.
 */
#include "session/request_text.h"

#include "codec/xmlrpc_render.h"

namespace qm {

std::string requestText(const EngineRequest& request, const std::string& component) {
    if (const auto* call = std::get_if<SendCall>(&request))
        return printCallIq(call->id, component, call->call);
    return " \n";
}

}  // namespace qm
