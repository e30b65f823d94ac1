#pragma once
// The program at a desk of its own, for the end-to-end runs and the benchmarks that need it
// running for real: a private Prosody server (seller "alice", password "secret") with the
// component playing the service, a loopback version file server announcing this version, and a
// fresh folder whose "config" names them, where the program is started as the README starts it.
// Destroying it stops the program and every server.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "component/service_component.h"
#include "http_server.h"
#include "prosody_process.h"
#include "prosody_server.h"
#include "test_authority.h"

namespace qm::test {

class LocalDesk {
public:
    // Starts the servers and writes the folder's "config"; the program is not started yet.
    LocalDesk(std::string program, std::filesystem::path folder);
    ~LocalDesk();

    // Starts the program in its folder; the id of its main window once shown, or nothing.
    std::optional<std::string> start(std::chrono::milliseconds limit);
    // The sign-in button (the main window's first control) pressed: the login dialog's id.
    std::optional<std::string> openLogin();
    // Types the seller's login and password into the login dialog, without confirming.
    void fillLogin(const std::string& login);

    pid_t pid() const { return app_ ? app_->pid() : -1; }
    bool running() { return app_ && app_->running(); }
    void stop() { app_.reset(); }
    int versionRequests() const { return updates_.requests(); }
    const std::string& frame() const { return frame_; }
    ProsodyServer& server() { return server_; }
    ServiceComponent& service() { return *service_; }

private:
    std::string program_;
    std::filesystem::path folder_;
    TestAuthority ca_;
    ProsodyServer server_{ca_};
    std::unique_ptr<ServiceComponent> service_;
    LoopbackHttp updates_;
    std::unique_ptr<ChildProcess> app_;
    std::string frame_;
};

}  // namespace qm::test
