#pragma once
// A real XMPP server for the engine tests: Prosody, started in the foreground on loopback with a
// configuration written at test time into a temporary directory, a certificate issued by a test
// authority, plain password storage, the service's digest login module and the service's
// component address. Only 127.0.0.1 is listened on: direct TLS for clients and the component port.
//
//   if (!ProsodyServer::installed()) GTEST_SKIP();
//   ProsodyServer server(ca);            // ca: a TestAuthority the client side trusts
//   server.registerUser("alice", "secret");
//   server.start();
//   RpcComponent component(server, "urn:ns");   // tests/support/component/rpc_component.h
//
// Destroying the server stops it (the whole process group) and removes the directory.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "prosody_process.h"
#include "test_authority.h"

namespace qm::test {

class ProsodyServer {
public:
    // Prosody and python3 (which runs the component) are both on PATH.
    static bool installed();

    explicit ProsodyServer(const TestAuthority& authority, std::string domain = "localhost",
                           std::string component = "rpc.localhost");
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // Creates an account with a stored plain password (prosodyctl register); before or after start.
    void registerUser(const std::string& user, const std::string& password);
    // Starts the server and waits until both ports accept; throws when it does not come up.
    void start(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    // Stops the server (bounded) if it runs.
    void stop();
    bool running();

    const std::string& domain() const { return domain_; }
    const std::string& component() const { return component_; }
    const std::string& componentSecret() const { return secret_; }
    std::uint16_t clientPort() const { return clientPort_; }
    std::uint16_t componentPort() const { return componentPort_; }
    const std::string& directory() const { return dir_; }
    // The server's log, for failure messages.
    std::string log() const;

private:
    std::string dir_;
    std::string config_;
    std::string domain_;
    std::string component_;
    std::string secret_ = "component-secret";
    std::uint16_t clientPort_ = 0;
    std::uint16_t componentPort_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace qm::test
