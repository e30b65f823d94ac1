// Sessions against a real XMPP server: Prosody on loopback with the service's login module and
// component, reached through the local TLS relay, which trusts a test authority.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "component/rpc_component.h"
#include "engine_test_support.h"
#include "prosody_server.h"
#include "relay/relay.h"
#include "session/engine_conn.h"
#include "session_tap.h"
#include "test_authority.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::Reactions;
using Clock = std::chrono::steady_clock;

constexpr auto bound = 10s;
const std::string ns = "urn:qm:events";
const std::string aliceJid = "alice@localhost/desk";
const std::string& peerOnline = test::peerOnlineCall;

// One server, component and relay for the whole suite, as a real installation has.
struct RealServer {
    test::TestAuthority authority;
    test::ProsodyServer server{authority};
    std::unique_ptr<test::RpcComponent> component;
    std::unique_ptr<Relay> relay;

    RealServer() {
        authority.trustByDefault();
        server.registerUser("alice", "alice-pw");
        server.start();
        component = std::make_unique<test::RpcComponent>(server, ns);
    }

    // A relay of its own: each relay carries one connection at a time.
    std::unique_ptr<Relay> newRelay() {
        auto started = startRelay(RelayEnds{"127.0.0.1", 0, "localhost", server.clientPort()});
        if (!started) throw std::runtime_error("relay: " + started.error());
        return std::move(started).value();
    }

    SessionPlace placeAt(std::uint16_t port) const {
        return SessionPlace{"127.0.0.1", port, "localhost", "desk", "rpc.localhost", ns};
    }
};

// Takes the next item the session hands over (the GUI thread's side of the hand-over).
std::optional<EngineItem> nextItem(EngineConn& conn, Reactions& r, int wakes) {
    if (!r.waitWakes(wakes, bound)) return std::nullopt;
    return takeItem(conn);
}

class RealServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::ProsodyServer::installed()) return;
        real = new RealServer();
    }
    static void TearDownTestSuite() {
        delete real;
        real = nullptr;
    }
    void SetUp() override {
        if (!test::ProsodyServer::installed()) GTEST_SKIP() << "prosody or python3 is not installed";
        ASSERT_NE(real, nullptr);
    }

    // Signs in and waits for the reply to a first call, which proves the login went through.
    SessionSerial signIn(EngineConn& conn, Reactions& r, std::uint16_t port,
                         const std::string& password = "alice-pw") {
        const SessionSerial serial = startSession(conn, real->placeAt(port), "alice", password);
        call(conn, r, Value{ValueBool{true}});
        return serial;
    }

    // One remote call and its reply, matched to its handler: the component answers with
    // {time: 7, result: the first parameter}.
    void call(EngineConn& conn, Reactions& r, const Value& param) {
        int runs = 0;
        std::optional<Value> result;
        // Counted before the call: the reply may wake the GUI side before this thread reads on.
        const int wakesBefore = r.wakes();
        rpcCall(conn, MethodCall{"clientOnline", {param}}, [&](std::int32_t time, auto res, auto) {
            ++runs;
            EXPECT_EQ(time, 7);
            result = std::move(res);
        });
        auto item = nextItem(conn, r, wakesBefore + 1);
        ASSERT_TRUE(item) << real->server.log();
        const auto* reply = std::get_if<ItemReply>(&*item);
        ASSERT_NE(reply, nullptr);
        matchReply(conn, reply->id, reply->response);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(result, param);
    }

    static inline RealServer* real = nullptr;
};

TEST_F(RealServerTest, LogsInAndGetsRepliesAndNotifications) {
    auto relay = real->newRelay();
    Reactions r;
    auto conn = test::recordingConn(r);
    signIn(*conn, r, relay->port());
    auto seen = real->component->nextCall(bound);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, aliceJid + " 0 clientOnline");
    call(*conn, r, Value{ValueString{"second <&> call"}});

    const int wakesBefore = r.wakes();
    real->component->notify(aliceJid, peerOnline);
    auto item = nextItem(*conn, r, wakesBefore + 1);
    ASSERT_TRUE(item);
    const auto* note = std::get_if<ItemNote>(&*item);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(std::get<PeerOnline>(note->event), (PeerOnline{1, 2, "Ann"}));

    closeSession(*conn, {});
    ASSERT_TRUE(r.waitReactions(1, bound));
    EXPECT_EQ(r.seen(), std::vector<std::string>{"lost 1"});
}

TEST_F(RealServerTest, AKeepAliveIsASpaceAndALineFeedOnTheWire) {
    auto relay = real->newRelay();
    test::Tap tap(relay->port());
    Reactions r;
    auto conn = test::recordingConn(r);
    signIn(*conn, r, tap.port());
    sendKeepAlive(*conn);
    call(*conn, r, Value{ValueInt{3}});  // the server took the keep-alive and goes on
    const std::string wire = tap.sent();
    EXPECT_NE(wire.find("</iq\n> \n<iq"), std::string::npos) << wire;
    closeSession(*conn, {});
    ASSERT_TRUE(r.waitReactions(1, bound));
}

TEST_F(RealServerTest, ASecondLoginOfTheSameUserAndResourceEndsTheFirstAsAConflict) {
    auto relayA = real->newRelay();
    auto relayB = real->newRelay();
    Reactions first, second;
    auto connA = test::recordingConn(first);
    auto connB = test::recordingConn(second);
    const SessionSerial a = signIn(*connA, first, relayA->port());
    signIn(*connB, second, relayB->port());
    ASSERT_TRUE(first.waitReactions(1, bound));
    EXPECT_EQ(first.seen(), std::vector<std::string>{"conflict " + std::to_string(a)});
    call(*connB, second, Value{ValueInt{2}});  // the second session goes on
    EXPECT_TRUE(second.seen().empty());
    closeSession(*connB, {});
    ASSERT_TRUE(second.waitReactions(1, bound));
}

TEST_F(RealServerTest, AWrongPasswordIsAnAuthenticationFailure) {
    auto relay = real->newRelay();
    Reactions r;
    auto conn = test::recordingConn(r);
    const SessionSerial s = startSession(*conn, real->placeAt(relay->port()), "alice", "wrong");
    ASSERT_TRUE(r.waitReactions(1, bound));
    EXPECT_EQ(r.seen(), std::vector<std::string>{"auth-failure " + std::to_string(s)});
}

TEST_F(RealServerTest, APresenceErrorFromTheComponentIsAFailedConnection) {
    auto relay = real->newRelay();
    Reactions r;
    auto conn = test::recordingConn(r);
    const SessionSerial s = signIn(*conn, r, relay->port());
    real->component->presenceError(aliceJid);
    ASSERT_TRUE(r.waitReactions(1, bound));
    EXPECT_EQ(r.seen(), std::vector<std::string>{"failed " + std::to_string(s)});
}

TEST(RealServerStopped, TheServerStoppingMidSessionIsALostConnection) {
    if (!test::ProsodyServer::installed()) GTEST_SKIP() << "prosody or python3 is not installed";
    RealServer own;
    auto relay = own.newRelay();
    Reactions r;
    auto conn = test::recordingConn(r);
    const SessionSerial s = startSession(*conn, own.placeAt(relay->port()), "alice", "alice-pw");
    rpcCall(*conn, MethodCall{"clientOnline", {}}, [](auto, auto, auto) {});
    ASSERT_TRUE(r.waitWakes(1, bound)) << own.server.log();
    own.server.stop();
    ASSERT_TRUE(r.waitReactions(1, bound));
    EXPECT_EQ(r.seen(), std::vector<std::string>{"lost " + std::to_string(s)});
}

}  // namespace
}  // namespace qm
