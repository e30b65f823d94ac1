// The played service (the component with --service) against the client's own session engine:
// every notification it sends decodes into the client's events, its answers are the ones the
// client acts on, and the calls it receives are reported with their parameters.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <variant>

#include "component/service_component.h"
#include "engine_test_support.h"
#include "prosody_server.h"
#include "relay/relay.h"
#include "session/engine_conn.h"
#include "test_authority.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
constexpr auto bound = 10s;
const std::string ns = "urn:qm:events";

struct Played {
    test::TestAuthority authority;
    test::ProsodyServer server{authority};
    std::unique_ptr<test::ServiceComponent> service;
    std::unique_ptr<Relay> relay;
    test::Reactions r;
    std::unique_ptr<EngineConn> conn = test::recordingConn(r);

    Played() {
        authority.trustByDefault();
        server.registerUser("alice", "alice-pw");
        server.start();
        service = std::make_unique<test::ServiceComponent>(server, ns);
        auto started = startRelay(RelayEnds{"127.0.0.1", 0, "localhost", server.clientPort()});
        if (!started) throw std::runtime_error("relay: " + started.error());
        relay = std::move(started).value();
        startSession(*conn, SessionPlace{"127.0.0.1", relay->port(), "localhost", "desk",
                                         "rpc.localhost", ns},
                     "alice", "alice-pw");
    }
    ~Played() { closeSession(*conn, {}); }

    // One call; its result as the service answered it.
    std::optional<Value> call(const std::string& method, Members members) {
        std::optional<Value> result;
        bool answered = false;
        rpcCall(*conn, MethodCall{method, {Value{ValueStruct{std::move(members)}}}},
                [&](std::int32_t, std::optional<Value> res, std::optional<Value>) {
                    answered = true;
                    result = std::move(res);
                });
        while (!answered) {
            auto item = next();
            if (!item) return std::nullopt;
            const auto* reply = std::get_if<ItemReply>(&*item);
            if (!reply) {
                notes.push_back(std::get<ItemNote>(*item).event);
                continue;
            }
            matchReply(*conn, reply->id, reply->response);
        }
        return result;
    }

    // The next `n` notifications, after those a call already brought along.
    std::vector<SellerEvent> take(std::size_t n) {
        while (notes.size() < n) {
            auto item = next();
            if (!item) break;
            if (const auto* note = std::get_if<ItemNote>(&*item)) notes.push_back(note->event);
        }
        std::vector<SellerEvent> out(notes.begin(), notes.begin() + std::min(n, notes.size()));
        notes.erase(notes.begin(), notes.begin() + out.size());
        return out;
    }

    std::optional<EngineItem> next() {
        if (!r.waitWakes(wakes + 1, bound)) return std::nullopt;
        ++wakes;
        return takeItem(*conn);
    }

    std::vector<SellerEvent> notes;
    int wakes = 0;
};

Value integer(std::int32_t n) { return Value{ValueInt{n}}; }
Value text(std::string s) { return Value{ValueString{std::move(s)}}; }
const Value yes{ValueBool{true}};

TEST(PlayedService, ASellersDayDecodesAndIsAnsweredAsTheServiceDoes) {
    if (!test::ProsodyServer::installed()) GTEST_SKIP() << "prosody or python3 is not installed";
    Played p;

    // Sign-in: the version accepted, then the served entities.
    EXPECT_EQ(p.call("clientOnline", {{"version", text("0.2.1")}}), yes);
    auto signIn = p.take(1);
    ASSERT_EQ(signIn.size(), 1u);
    const auto& sellers = std::get<UserSellers>(signIn[0]);
    EXPECT_EQ(sellers.accountId, 9);
    ASSERT_EQ(sellers.sellers.size(), 2u);
    EXPECT_EQ(sellers.sellers[0], (SelEntInfo{5, "Tea House", "Anna"}));

    // An entity announced: its categories and the colleague online follow the answer.
    EXPECT_EQ(p.call("sellerOnline", {{"entId", integer(5)}}), yes);
    auto entity = p.take(3);
    ASSERT_EQ(entity.size(), 3u);
    EXPECT_EQ(std::get<AddCategory>(entity[1]).cat.back(), (CatPathItem{2, 1, "Green tea"}));
    EXPECT_EQ(std::get<PeerOnline>(entity[2]), (PeerOnline{5, 12, "Boris"}));

    // A visitor arrives, asks for a seller and writes; the seller takes the room and answers.
    p.service->command("arrive 5 2 7 Mia@visitor");
    p.service->command("offer 5 2 7");
    auto visitor = p.take(2);
    ASSERT_EQ(visitor.size(), 2u);
    EXPECT_EQ(std::get<ClientOnline>(visitor[0]), (ClientOnline{7, 2, 5, "Mia@visitor"}));
    EXPECT_TRUE(std::get<Room>(visitor[1]).pending);
    const Members room{{"cliId", integer(7)}, {"catId", integer(2)}, {"entId", integer(5)}};
    EXPECT_EQ(p.call("sellerRoomAccept", room), yes);
    EXPECT_EQ(p.call("sellerRoomAccept", room), Value{ValueBool{false}}) << "taken already";
    p.service->command("write 5 2 7 Hello <there> & welcome");
    EXPECT_EQ(std::get<ClientMessage>(p.take(1).at(0)).content, "Hello <there> & welcome");
    auto said = room;
    said.push_back({"text", text("Hi Mia")});
    said.push_back({"priv", Value{ValueBool{false}}});
    EXPECT_EQ(p.call("sellerMessage", said), yes);

    // A colleague invited: he joins and greets.
    auto invite = room;
    invite.push_back({"peerId", integer(12)});
    EXPECT_EQ(p.call("sellerRoomInvitePeer", invite), yes);
    auto joined = p.take(2);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(std::get<RoomPeerJoined>(joined[0]).selId, 12);
    EXPECT_EQ(std::get<PeerMessage>(joined[1]).selId, 12);

    // A bill: its id answered, claimed with payment information, confirmed.
    auto bill = room;
    bill.push_back({"price", Value{ValueDouble{12.5}}});
    bill.push_back({"paymentType", text("paypal")});
    bill.push_back({"shortdescr", text("Gift box")});
    bill.push_back({"descr", text("")});
    EXPECT_EQ(p.call("sellerBillNew", bill), integer(41));
    p.service->command("claim 5 2 7 41 transfer 4711");
    EXPECT_EQ(std::get<ClientClaimedBill>(p.take(1).at(0)).info, "transfer 4711");

    // The room again, as after a reconnection: its history and its bills follow the answers.
    const Members history{{"cliId", integer(7)}, {"catId", integer(2)}, {"entId", integer(5)},
                          {"messages", integer(0)}};
    EXPECT_EQ(p.call("sellerRoomHistory", history), yes);
    auto lines = p.take(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::get<HistoryMessage>(lines[0]).nick, "Mia");
    EXPECT_EQ(std::get<HistoryMessage>(lines[0]).mSelId, std::nullopt);
    EXPECT_EQ(std::get<HistoryMessage>(lines[1]).content, "Hi Mia");
    EXPECT_EQ(std::get<HistoryMessage>(lines[2]).mSelId, 12);
    EXPECT_EQ(p.call("sellerGetBills", room), yes);
    const auto info = std::get<BillInfo>(p.take(1).at(0));
    EXPECT_EQ(info.status, "claimed");
    EXPECT_EQ(info.price, 12.5);
    EXPECT_EQ(info.mInfo, "transfer 4711");

    EXPECT_EQ(p.call("sellerBillDone", {{"entId", integer(5)}, {"billId", integer(41)}}), yes);
    EXPECT_EQ(p.call("sellerBillDone", {{"entId", integer(5)}, {"billId", integer(41)}}),
              Value{ValueBool{false}})
        << "paid already";

    // The visitor goes: the room closes, then the visitor is offline.
    p.service->command("leave 5 2 7");
    auto gone = p.take(2);
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<RoomClientClosed>(gone[0]));
    EXPECT_TRUE(std::holds_alternative<ClientOffline>(gone[1]));

    // What the service received, with the members in the order the client sent them.
    auto accept = p.service->takeCall("sellerRoomAccept", bound);
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->from, "alice@localhost/desk");
    EXPECT_EQ(accept->params, R"([{"cliId": 7, "catId": 2, "entId": 5}])");
    auto newBill = p.service->takeCall("sellerBillNew", bound);
    ASSERT_TRUE(newBill);
    EXPECT_EQ(newBill->params,
              R"([{"cliId": 7, "catId": 2, "entId": 5, "price": 12.5, "paymentType": "paypal", )"
              R"("shortdescr": "Gift box", "descr": ""}])");
}

TEST(PlayedService, OutlivesTheServerAndKeepsItsWorld) {
    if (!test::ProsodyServer::installed()) GTEST_SKIP() << "prosody or python3 is not installed";
    auto p = std::make_unique<Played>();
    p->service->command("arrive 6 3 8 Noah");
    p->service->command("open 6 3 8");
    p->server.stop();
    p->service->command("write 6 3 8 lost while the server is away");
    p->server.start();
    p->conn = test::recordingConn(p->r);
    p->wakes = 0;
    p->relay.reset();
    auto again = startRelay(RelayEnds{"127.0.0.1", 0, "localhost", p->server.clientPort()});
    ASSERT_TRUE(again);
    p->relay = std::move(again).value();
    ASSERT_TRUE(p->service->waitAttached(bound));
    // Signed in again: the visitor and the room the seller is in come with the entity.
    startSession(*p->conn, SessionPlace{"127.0.0.1", p->relay->port(), "localhost", "desk",
                                        "rpc.localhost", ns},
                 "alice", "alice-pw");
    EXPECT_EQ(p->call("clientOnline", {{"version", text("0.2.1")}}), yes);
    p->take(1);
    EXPECT_EQ(p->call("sellerOnline", {{"entId", integer(6)}}), yes);
    auto entity = p->take(3);
    ASSERT_EQ(entity.size(), 3u);
    EXPECT_EQ(std::get<ClientOnline>(entity[1]), (ClientOnline{8, 3, 6, "Noah"}));
    const auto room = std::get<Room>(entity[2]);
    EXPECT_FALSE(room.pending);
    EXPECT_EQ(room.sellerIds, std::vector<Id>{9});
}

}  // namespace
}  // namespace qm
