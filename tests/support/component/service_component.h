#pragma once
// The component playing the hosted service (rpc_component.py --service): it answers every call
// as the service does, sends the follow-up notifications, changes its world of visitors, rooms and
// bills on command (see seller_service.py), and reports each call it receives with its
// parameters, which are kept here for the test to check.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "prosody_process.h"
#include "prosody_server.h"

namespace qm::test {

struct ServiceCall {
    std::string from;
    std::string method;
    std::string params;  // the parameters as a JSON list, members in the order sent
};

class ServiceComponent {
public:
    // Attaches to the running server; throws when it is not attached within a few seconds.
    ServiceComponent(const ProsodyServer& server, const std::string& ns);

    // One world command ("arrive 5 2 7 Mia", "write 5 2 7 Hello", ...); throws unless carried out.
    void command(const std::string& line);
    // After the server was stopped and started again: waits until the component is back.
    bool waitAttached(std::chrono::milliseconds limit);
    // The first call of `method` not taken before, waiting up to `limit` for it.
    std::optional<ServiceCall> takeCall(const std::string& method, std::chrono::milliseconds limit);
    // Every call received so far, in order.
    const std::vector<ServiceCall>& calls() const { return calls_; }

private:
    // Reads one line within `limit`, filing a call; the line, or nothing.
    std::optional<std::string> pump(std::chrono::milliseconds limit);

    ChildProcess process_;
    std::vector<ServiceCall> calls_;
    std::vector<bool> taken_;
};

}  // namespace qm::test
