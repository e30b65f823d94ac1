/*
 * Runs the component program under python3 with the server's component port, name, secret and
 * namespace, with component.err in the server's directory given to the process. Each command is
 * one line written to it and is acknowledged by a "done" line; received calls come back as "call "
 * lines.
 */
#include "component/rpc_component.h"

#include <stdexcept>

#ifndef QM_RPC_COMPONENT
#error "QM_RPC_COMPONENT must name the component program"
#endif

namespace qm::test {

using namespace std::chrono_literals;

RpcComponent::RpcComponent(const ProsodyServer& server, const std::string& ns)
    : process_({"python3", QM_RPC_COMPONENT, "127.0.0.1", std::to_string(server.componentPort()),
                server.component(), server.componentSecret(), ns},
               true, server.directory() + "/component.err") {
    // The object exists only once the program has printed "ready" within 10 s.
    if (!process_.waitLine("ready", 10s)) throw std::runtime_error("the component did not attach");
}

void RpcComponent::command(const std::string& line) {
    // The write is checked first, so no wait happens when the program is gone; each command gets 5
    // s.
    if (!process_.writeLine(line) || !process_.waitLine("done", 5s))
        throw std::runtime_error("the component did not carry out: " + line);
}

void RpcComponent::notify(const std::string& jid, const std::string& xml) {
    // The command is a single line, so `xml` must contain no newline or it would split into two
    // commands.
    command("notify " + jid + " " + xml);
}
void RpcComponent::presenceError(const std::string& jid) { command("presence-error " + jid); }
void RpcComponent::raw(const std::string& xml) { command("raw " + xml); }
void RpcComponent::replies(bool on) { command(on ? "replies on" : "replies off"); }

std::optional<std::string> RpcComponent::nextCall(std::chrono::milliseconds limit) {
    auto line = process_.waitLine("call ", limit);
    if (!line) return std::nullopt;
    // Drops the five characters of "call ", leaving "FROM ID METHOD".
    return line->substr(5);
}

}  // namespace qm::test
