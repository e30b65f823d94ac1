// The program's relay, started from the settings: what happens before it runs, what stops the
// start-up, and the port every sign-in then connects to. The steps share the process's one relay,
// so they are one story.
#include "session/engine_init.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <system_error>

#include "support/test_authority.h"
#include "support/tls_test_server.h"

namespace qm {
namespace {

std::string fatalText(const std::function<void()>& step) {
    try {
        step();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "(no failure)";
}

std::string serverSection(const std::string& localHost, const std::string& port) {
    return "[Key \"server\" (Sub [Key \"local-host\" (Val \"" + localHost +
           "\"), Key \"local-port\" (Val \"0\"), Key \"host\" (Val \"localhost\"),"
           " Key \"port\" (Val \"" + port + "\")])]";
}

TEST(EngineInit, StartsTheProgramRelayOnceFromTheSettings) {
    test::TestAuthority authority;
    authority.trustByDefault();
    test::TlsTestServer server(authority.issue("localhost"), test::echoScript);
    const std::string port = std::to_string(server.port());

    EXPECT_EQ(fatalText([] { relayPort(); }), "SSL is not initialised");

    Settings unbindable(configText(serverSection("no-such-host.invalid", port)));
    EXPECT_EQ(fatalText([&] { initEngine(unbindable); }), "Could not initialise SSL");
    Settings good(configText(serverSection("127.0.0.1", port)));
    const ThreadStart refused = [](auto&&) -> std::jthread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_EQ(fatalText([&] { initEngine(good, refused); }), "Could not initialise SSL");
    Settings noServerSection(configText("[Key \"server\" (Val \"x\")]"));
    EXPECT_THROW(initEngine(noServerSection), ConfigError);
    EXPECT_EQ(fatalText([] { relayPort(); }), "SSL is not initialised");

    initEngine(good);
    const std::uint16_t bound = relayPort();
    EXPECT_NE(bound, 0);
    initEngine(good);
    EXPECT_EQ(relayPort(), bound);

    int fd = test::connectLoopback(bound);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(test::sendAll(fd, "<stream:stream>"));
    EXPECT_EQ(test::recvExact(fd, 15), "<stream:stream>");
    ::close(fd);
}

}  // namespace
}  // namespace qm
