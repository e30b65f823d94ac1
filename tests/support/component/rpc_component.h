#pragma once
// The service's component for the engine tests: a small program (rpc_component.py beside this
// file) attached to the test server as an external component. It answers every remote call with
// the struct {time: 7, result: the call's first parameter} and sends notifications and error
// stanzas on command.

#include <chrono>
#include <optional>
#include <string>

#include "prosody_process.h"
#include "prosody_server.h"

namespace qm::test {

class RpcComponent {
public:
    // Attaches to the running server; throws when it is not attached within a few seconds.
    RpcComponent(const ProsodyServer& server, const std::string& ns);

    // A message to `jid` whose payload element holds `xml` (compact, one line).
    void notify(const std::string& jid, const std::string& xml);
    // A presence of type "error" with the service-unavailable condition to `jid`.
    void presenceError(const std::string& jid);
    // Sends `xml` to the server as it stands.
    void raw(const std::string& xml);
    void replies(bool on);
    // "FROM ID METHOD" of the next call the component received, within `limit`.
    std::optional<std::string> nextCall(std::chrono::milliseconds limit);

private:
    void command(const std::string& line);
    ChildProcess process_;
};

}  // namespace qm::test
