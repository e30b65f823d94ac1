// The window signed in to a real XMPP server (Prosody on loopback, through the local TLS relay)
// with the played service behind it: the service's notifications reach the reactions through the
// session engine and the window's dispatcher, and the calls the reactions send reach the service
// with their members in order and of their types.

#include <wx/button.h>

#include <chrono>
#include <memory>

#include "component/service_component.h"
#include "dispatch_window.h"
#include "prosody_server.h"
#include "relay/relay.h"
#include "rooms/history_view.h"
#include "session/version.h"
#include "test_authority.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
const std::string ns = "urn:qm:events";

class Served : public test::DispatchWindow {
  protected:
    void SetUp() override {
        if (!test::ProsodyServer::installed())
            GTEST_SKIP() << "prosody or python3 is not installed";
        DispatchWindow::SetUp();
        authority.trustByDefault();
        server = std::make_unique<test::ProsodyServer>(authority);
        server->registerUser("alice", "alice-pw");
        server->start();
        service = std::make_unique<test::ServiceComponent>(*server, ns);
        auto started = startRelay(RelayEnds{"127.0.0.1", 0, "localhost", server->clientPort()});
        ASSERT_TRUE(started) << started.error();
        relay = std::move(started).value();
    }
    void TearDown() override {
        if (!server) return;
        closeSession(*gui().guiConn, {});
        DispatchWindow::TearDown();
        relay.reset();
        service.reset();
        server.reset();
    }

    // Signs in as the program does after its login: the session, then "clientOnline".
    void signInServed() {
        startSession(
            *gui().guiConn,
            SessionPlace{"127.0.0.1", relay->port(), "localhost", "desk", "rpc.localhost", ns},
            "alice", "alice-pw");
        rpcCall(*gui().guiConn,
                MethodCall{"clientOnline",
                           {Value(ValueStruct{{{"version", Value(ValueString{version})}}})}},
                [](std::int32_t, std::optional<Value>, std::optional<Value>) {});
    }

    bool entityReady(std::int32_t entId, std::size_t categories) {
        if (!*gui().guiSession) return false;
        const auto& ents = (*gui().guiSession)->sessEntities;
        auto e = ents.find(entId);
        return e != ents.end() && e->second->entCategories.cats.size() == categories;
    }
    const RoomState* roomOf(std::int32_t entId, std::int32_t catId, std::int32_t cliId) {
        if (!*gui().guiSession) return nullptr;
        const auto& ents = (*gui().guiSession)->sessEntities;
        auto e = ents.find(entId);
        if (e == ents.end()) return nullptr;
        auto c = e->second->entClients.find(ClientKey{cliId, catId});
        return c == e->second->entClients.end() ? nullptr : c->second.cliRoom.get();
    }
    std::string params(const std::string& method) {
        auto call = service->takeCall(method, 10s);
        return call ? call->params : "no " + method;
    }

    test::TestAuthority authority;
    std::unique_ptr<test::ProsodyServer> server;
    std::unique_ptr<test::ServiceComponent> service;
    std::unique_ptr<Relay> relay;
};

TEST_F(Served, TheReactionsCallsReachTheServiceWithTheirMembersInOrderAndOfTheirTypes) {
    signInServed();
    // "userSellers" announces each entity in turn; each answer brings its categories.
    ASSERT_TRUE(test::pumpUntil([&] { return entityReady(5, 2) && entityReady(6, 1); }, 20s))
        << server->log();
    EXPECT_EQ(params("sellerOnline"), R"([{"entId": 5}])");
    EXPECT_EQ(params("sellerOnline"), R"([{"entId": 6}])");
    EXPECT_EQ(entity(5).entColleagues, (std::map<std::int32_t, std::string>{{12, "Boris"}}));

    // An offer where the seller is alone is accepted at once; the service's true opens the page.
    service->command("arrive 6 3 7 Mia@visitor");
    service->command("offer 6 3 7");
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            auto* r = roomOf(6, 3, 7);
            return r && std::holds_alternative<RoomOpen>(*r);
        },
        10s));
    EXPECT_EQ(params("sellerRoomAccept"), R"([{"cliId": 7, "catId": 3, "entId": 6}])");

    // A room the seller is put into opens at once and asks for its history and bills.
    service->command("arrive 5 2 8 Noah");
    service->command("open 5 2 8");
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            auto* r = roomOf(5, 2, 8);
            return r && std::holds_alternative<RoomOpen>(*r) && std::get<RoomOpen>(*r).bills;
        },
        10s));
    EXPECT_EQ(params("sellerRoomHistory"),
              R"([{"cliId": 8, "catId": 2, "entId": 5, "messages": 0}])");
    EXPECT_EQ(params("sellerGetBills"), R"([{"cliId": 8, "catId": 2, "entId": 5}])");

    // The visitor writes: the line reaches the page, escaped and linked.
    service->command("write 5 2 8 Hello <there>, see www.example.org");
    const RoomGui page = std::get<RoomOpen>(*roomOf(5, 2, 8)).roomGui.gui;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            return pageSource(*page.historyView).find("Hello &lt;there&gt;") != std::string::npos;
        },
        10s));
    EXPECT_NE(pageSource(*page.historyView).find("<a href=\"www.example.org\">"),
              std::string::npos);

    // The visitor waits again with the colleague online: no accept; then leaves.
    service->command(
        "event sellerRoomClientWaiting {\"time\": 1, \"cliId\": 8, \"catId\": 2, \"entId\": 5}");
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            auto* r = roomOf(5, 2, 8);
            return r && std::holds_alternative<RoomWaiting>(*r);
        },
        10s));
    // The visitor leaves: the room closes, then the visitor goes offline.
    service->command("leave 5 2 8");
    ASSERT_TRUE(test::pumpUntil([&] { return roomOf(5, 2, 8) == nullptr; }, 10s));
    EXPECT_FALSE(page.sendButton->IsEnabled());
    EXPECT_FALSE(service->takeCall("sellerRoomAccept", 200ms));
}

}  // namespace
}  // namespace qm
