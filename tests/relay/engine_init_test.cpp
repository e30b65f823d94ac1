// The program's relay, started from the settings: what happens before it runs, what stops the
// start-up, and the port every sign-in then connects to. The steps share the process's one relay,
// so they are one story.
#include "session/engine_init.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "session/engine_conn.h"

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

// What the server has received, over every connection.
class Heard {
public:
    void add(const std::string& bytes) {
        std::lock_guard lock(m_);
        bytes_ += bytes;
        cv_.notify_all();
    }
    bool waitFor(const std::string& part, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, limit, [&] { return bytes_.find(part) != std::string::npos; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::string bytes_;
};

// A listener on the IPv6 loopback at `port`, or -1 when this machine has none.
int listenOnIPv6Loopback(std::uint16_t port) {
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    addr.sin6_port = htons(port);
    if (fd < 0 || ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// In this program "localhost" names the IPv6 loopback first (see localhost_v6_first.cpp), as
// with a common hosts file.
TEST(EngineInit, StartsTheProgramRelayOnceFromTheSettings) {
    test::TestAuthority authority;
    authority.trustByDefault();
    Heard heard;
    test::TlsTestServer server(authority.issue("localhost"), [&heard](test::TlsPeer& peer) {
        while (auto part = peer.read()) {
            if (part->empty()) return;
            heard.add(*part);
            if (!peer.write(*part)) return;
        }
    });
    const std::string port = std::to_string(server.port());

    EXPECT_EQ(fatalText([] { relayPort(); }), "SSL is not initialised");

    Settings unbindable(configText(serverSection("no-such-host.invalid", port)));
    EXPECT_EQ(fatalText([&] { initEngine(unbindable); }), "Could not initialise SSL");
    Settings good(configText(serverSection("localhost", port)));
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

    // Another local program listens on the IPv6 loopback at the relay's port. A sign-in must
    // reach the relay, at the address it bound, and nothing of the login may reach the other.
    EXPECT_EQ(relayAddress(), "127.0.0.1");
    const int other = listenOnIPv6Loopback(bound);
    if (other < 0) GTEST_SKIP() << "no IPv6 loopback here";
    {
        const SessionAction none = [](SessionSerial) {};
        EngineConn conn{.connWake = none, .onAuthFailure = none, .onConnLost = none,
                        .onConnFailed = none, .onConflict = none};
        startSession(conn, configuredPlace(), "ann", "secret");
        EXPECT_TRUE(heard.waitFor("jabber:client", std::chrono::seconds(5)));
    }
    const int leaked = ::accept4(other, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_LT(leaked, 0) << "the sign-in connected to the other program";
    if (leaked >= 0) ::close(leaked);
    ::close(other);
}

}  // namespace
}  // namespace qm
