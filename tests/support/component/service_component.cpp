/*
 * Drives the service program over line-based stdin and stdout. Every read goes through `pump`,
 * which files each "call" line in `calls_` with a matching `false` in `taken_`, so calls that
 * arrive while a command or another wait is running are never lost. Commands, attach waits and
 * call takes all share that one stream.
 */
#include "component/service_component.h"

#include <stdexcept>

#ifndef QM_RPC_COMPONENT
#error "QM_RPC_COMPONENT must name the component program"
#endif

namespace qm::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

ServiceComponent::ServiceComponent(const ProsodyServer& server, const std::string& ns)
    : process_({"python3", QM_RPC_COMPONENT, "127.0.0.1", std::to_string(server.componentPort()),
                server.component(), server.componentSecret(), ns, "--service"},
               true, server.directory() + "/service.err") {
    // Each read gets 10 s on its own, so other lines arriving first extend the wait; one timed-out
    // or failed read throws.
    for (auto line = pump(10s); line; line = pump(10s))
        if (*line == "ready") return;
    throw std::runtime_error("the service component did not attach");
}

std::optional<std::string> ServiceComponent::pump(std::chrono::milliseconds limit) {
    auto line = process_.readLine(limit);
    // "call FROM ID METHOD PARAMS"
    if (line && line->rfind("call ", 0) == 0) {
        // For "call u@h 42 get [1]": a=8, b=11, c=15, so from is "u@h", method is "get" and params
        // is "[1]"; the ID is not kept.
        auto a = line->find(' ', 5);
        auto b = line->find(' ', a + 1);
        auto c = line->find(' ', b + 1);
        // A line with fewer fields is passed on without being filed, which keeps `calls_` and
        // `taken_` the same length.
        if (c != std::string::npos) {
            calls_.push_back({line->substr(5, a - 5), line->substr(b + 1, c - b - 1),
                              line->substr(c + 1)});
            taken_.push_back(false);
        }
    }
    return line;
}

void ServiceComponent::command(const std::string& line) {
    if (!process_.writeLine(line)) throw std::runtime_error("the service component is gone");
    // One 5 s deadline covers every line read for this command, not each line.
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        auto reply = pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (!reply) break;
        if (*reply == "done") return;
        // An "unknown" reply, a failed read or the deadline all end in the throw below.
        if (*reply == "unknown") break;
    }
    throw std::runtime_error("the service component did not carry out: " + line);
}

bool ServiceComponent::waitAttached(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        auto line = pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        if (!line) return false;
        // Lines other than "attached" are skipped, but any call among them is still filed.
        if (*line == "attached") return true;
    }
    return false;
}

std::optional<ServiceCall> ServiceComponent::takeCall(const std::string& method,
                                                      std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // `seen` persists across rounds, so each filed call is scanned once per `takeCall` and only
    // newly pumped calls are looked at afterwards.
    for (std::size_t seen = 0;;) {
        for (; seen < calls_.size(); ++seen)
            if (!taken_[seen] && calls_[seen].method == method) {
                taken_[seen] = true;
                return calls_[seen];
            }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Gives up at the deadline or on a failed read; a non-call line just leads to another
        // scan.
        if (left.count() <= 0 || !pump(left)) return std::nullopt;
    }
}

}  // namespace qm::test
