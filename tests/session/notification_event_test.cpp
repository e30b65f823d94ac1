/*
 * Tests two functions. decodeMessage turns a message stanza that carries an XML-RPC methodCall
 * into one SellerEvent alternative, and replyResponse takes the methodResponse out of an iq
 * result. The stanzas are built as text by small member builders, read through a StreamParser as
 * the stream reader delivers them, and then decoded against the namespace ns. The first test
 * covers each method in the variant's alternative order and checks that the number of rows equals
 * the number of alternatives. The others cover optional and ignored members, the exact failure
 * texts for a bad call, bad members or a bad stanza shape, and the strict reply shape.
 */
#include "session/notification_decode.h"

#include <gtest/gtest.h>

#include <variant>

#include "codec/stream_reader.h"
#include "codec/xmlrpc_parse.h"

namespace qm {
namespace {

// The namespace that the data element must carry. The failure rows show that any other namespace
// gives "Wrong packet".
const std::string ns = "urn:quillmere:notify";

// Members of a notification's struct, written as the server writes them.
std::string member(const std::string& name, const std::string& value) {
    // Builds one name/value pair of a struct. Both strings are inserted as they stand, so a caller
    // writes entities such as "&amp;" itself.
    return "<member><name>" + name + "</name><value>" + value + "</value></member>";
}
std::string I(const std::string& name, long long v) { return member(name, "<i4>" + std::to_string(v) + "</i4>"); }
std::string S(const std::string& name, const std::string& v) { return member(name, "<string>" + v + "</string>"); }
std::string B(const std::string& name, bool v) { return member(name, v ? "<boolean>1</boolean>" : "<boolean>0</boolean>"); }
std::string D(const std::string& name, const std::string& v) { return member(name, "<double>" + v + "</double>"); }
std::string A(const std::string& name, const std::string& items) {
    return member(name, "<array><data>" + items + "</data></array>");
}
// st wraps members into a struct value; i4 below makes a bare int value for array items and
// params.
std::string st(const std::string& members) { return "<value><struct>" + members + "</struct></value>"; }
std::string i4(int v) { return "<value><i4>" + std::to_string(v) + "</i4></value>"; }

// Builds a methodCall with the method name and the params text inserted as they stand; an empty
// params string gives a call with no parameters.
std::string call(const std::string& method, const std::string& params) {
    return "<methodCall><methodName>" + method + "</methodName><params>" + params + "</params></methodCall>";
}
// Builds a whole stanza: a call with exactly one parameter, a struct of the given members, inside
// a data element in ns. This is the shape each successful row needs.
std::string stanza(const std::string& method, const std::string& members) {
    return "<message from='seller.example.net' to='ann@example.net/desk'><data xmlns='" + ns + "'>" +
           call(method, "<param>" + st(members) + "</param>") + "</data></message>";
}

// Unlike the helper in the dispatch test, this one skips the stream-opening event without checking
// it.
Stanza read(const std::string& text) {
    StreamParser parser;
    parser.feed("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='s1'>" + text);
    parser.next();
    auto e = parser.next();
    if (!e || !std::holds_alternative<Stanza>(*e)) {
        ADD_FAILURE() << "not one stanza: " << text;
        return Stanza{};
    }
    return std::get<Stanza>(std::move(*e));
}

// Hands the stanza's top element and ns to decodeMessage, so the stanza wrapping is checked as
// well as the call.
Result<SellerEvent> decode(const std::string& text) { return decodeMessage(read(text).top(), ns); }

// The ids cliId 7, catId 3 and entId 2 appear in the expected events in that order after time. For
// example, I("time", 1700000000) + ids decodes to ClientOffline{1700000000, 7, 3, 2}.
const std::string ids = I("cliId", 7) + I("catId", 3) + I("entId", 2);
// Bill id 40, which shows up in the expected events as the field after the ids, or after selId
// where there is one.
const std::string bill = I("billId", 40);

struct Row {
    std::string method;
    std::string members;
    SellerEvent expected;
};

TEST(NotificationDecode, EveryMethodGivesItsKindAndFields) {
    // The rows follow the order of SellerEvent's alternatives. Entities are resolved on decoding,
    // so "Shoes &amp; Co" becomes "Shoes & Co", and the second seller's members may come in any
    // order.
    const Row rows[] = {
        {"userSellers",
         I("accountId", 11) + A("sellers", st(I("entId", 2) + S("entName", "Shoes &amp; Co") + S("nick", "Ann")) +
                                               st(S("nick", "A.") + S("entName", "Hats") + I("entId", 5))),
         UserSellers{11, {{2, "Shoes & Co", "Ann"}, {5, "Hats", "A."}}}},
        {"sellerClientOnline", ids + S("name", "Visitor 1"), ClientOnline{7, 3, 2, "Visitor 1"}},
        {"sellerRoom", ids + B("pending", true) + I("selId", 11) + A("sellerIds", i4(11) + i4(12)) + S("guest", "Joe"),
         Room{7, 3, 2, true, 11, {11, 12}, "Joe"}},
        {"sellerPeerOnline", I("entId", 2) + I("selId", 12) + S("nick", "Bob"), PeerOnline{2, 12, "Bob"}},
        {"sellerAddCategory",
         I("entId", 2) + A("cat", st(I("id", 1) + I("ordernum", 0) + S("title", "All")) +
                                      st(I("id", 3) + I("ordernum", 2) + S("title", "Boots"))),
         AddCategory{2, {{1, 0, "All"}, {3, 2, "Boots"}}}},
        {"sellerClientOffline", I("time", 1700000000) + ids, ClientOffline{1700000000, 7, 3, 2}},
        {"sellerPeerOffline", I("time", 5) + I("entId", 2) + I("selId", 12), PeerOffline{5, 2, 12}},
        {"sellerClientMessage", I("time", 5) + ids + S("text", "hello &lt;b&gt; \xC3\xA9"),
         ClientMessage{5, 7, 3, 2, "hello <b> \xC3\xA9"}},
        {"sellerPeerMessage", I("time", 5) + ids + I("selId", 12) + S("text", "psst") + B("priv", true),
         PeerMessage{5, 7, 3, 2, 12, "psst", true}},
        {"sellerHistoryMessage", I("time", 5) + ids + I("selId", 12) + S("nick", "Bob") + S("text", "old") + B("priv", false),
         HistoryMessage{5, 7, 3, 2, 12, "Bob", "old", false}},
        {"sellerPeerNewBill",
         I("time", 5) + ids + I("selId", 12) + bill + D("price", "19.99") + S("paymentType", "card") +
             S("shortdescr", "Boots") + S("descr", "Two pairs"),
         PeerNewBill{5, 7, 3, 2, 12, 40, 19.99, "card", "Boots", "Two pairs"}},
        {"sellerBillInfo",
         ids + bill + S("status", "claimed") + D("price", "5.0") + S("paymentType", "cash") + S("shortdescr", "s") +
             S("descr", "d") + S("info", "paid at desk"),
         BillInfo{7, 3, 2, 40, "claimed", 5.0, "cash", "s", "d", "paid at desk"}},
        {"sellerClientCancelledBill", I("time", 5) + ids + bill, ClientCancelledBill{5, 7, 3, 2, 40}},
        {"sellerClientClaimedBill", I("time", 5) + ids + bill + S("info", "sent"), ClientClaimedBill{5, 7, 3, 2, 40, "sent"}},
        {"sellerPeerDoneBill", I("time", 5) + ids + I("selId", 12) + bill, PeerDoneBill{5, 7, 3, 2, 12, 40}},
        {"sellerBillDone", I("time", 5) + ids + bill, BillDone{5, 7, 3, 2, 40}},
        // Struct order does not matter: each member is found by name.
        {"sellerRoomInvite", I("inviteeId", 7) + I("inviterId", 3) + I("time", 5) + ids,
         RoomInvite{5, 7, 3, 2, 3, 7}},
        {"sellerRoomPeerOnline", I("time", 5) + ids + I("selId", 12), RoomPeerOnline{5, 7, 3, 2, 12}},
        {"sellerRoomPeerOffline", I("time", 5) + ids + I("selId", 12), RoomPeerOffline{5, 7, 3, 2, 12}},
        {"sellerRoomPeerAccepted", I("time", 5) + ids + I("selId", 12), RoomPeerAccepted{5, 7, 3, 2, 12}},
        {"sellerRoomPeerJoined", I("time", 5) + ids + I("selId", 12), RoomPeerJoined{5, 7, 3, 2, 12}},
        {"sellerRoomPeerClosed", I("time", 5) + ids + I("selId", 12), RoomPeerClosed{5, 7, 3, 2, 12}},
        {"sellerRoomPeerLeft", I("time", 5) + ids + I("selId", 12), RoomPeerLeft{5, 7, 3, 2, 12}},
        {"sellerRoomClientOffline", I("time", 5) + ids, RoomClientOffline{5, 7, 3, 2}},
        {"sellerRoomClientAccepted", I("time", 5) + ids, RoomClientAccepted{5, 7, 3, 2}},
        {"sellerRoomClientClosed", I("time", 5) + ids, RoomClientClosed{5, 7, 3, 2}},
        {"sellerRoomClientWaiting", I("time", 5) + ids, RoomClientWaiting{5, 7, 3, 2}},
    };
    // kinds is both a row counter and the expected alternative index. Row k must decode to
    // alternative k, so a new alternative needs a row at its position, or the check after the loop
    // fails.
    std::size_t kinds = 0;
    for (const auto& row : rows) {
        auto event = decode(stanza(row.method, row.members));
        ASSERT_TRUE(event.ok()) << row.method << ": " << event.error();
        // The index is compared first so that a wrong kind is reported apart from wrong fields.
        EXPECT_EQ(event->index(), row.expected.index()) << row.method;
        EXPECT_EQ(*event, row.expected) << row.method;
        // For example, the fourth row, sellerPeerOnline, must decode to alternative index 3.
        EXPECT_EQ(event->index(), kinds++) << row.method << " is out of the kinds' order";
    }
    // Fails if any alternative of SellerEvent has no row.
    EXPECT_EQ(kinds, std::variant_size_v<SellerEvent>);
}

TEST(NotificationDecode, OptionalMembersMayBeAbsentAndExtrasAreIgnored) {
    // An empty array gives an empty sellerIds vector, and a missing guest member gives an empty
    // optional.
    EXPECT_EQ(*decode(stanza("sellerRoom", ids + B("pending", false) + I("selId", 1) + A("sellerIds", ""))),
              SellerEvent(Room{7, 3, 2, false, 1, {}, {}}));
    // With no selId member the fifth field, mSelId, is empty, while every other member is still
    // required.
    EXPECT_EQ(*decode(stanza("sellerHistoryMessage", I("time", 5) + ids + S("nick", "n") + S("text", "t") + B("priv", true))),
              SellerEvent(HistoryMessage{5, 7, 3, 2, {}, "n", "t", true}));
    // Without an info member, the last BillInfo field is empty.
    EXPECT_EQ(*decode(stanza("sellerBillInfo", ids + bill + S("status", "new") + D("price", "1.5") +
                                                   S("paymentType", "p") + S("shortdescr", "s") + S("descr", "d"))),
              SellerEvent(BillInfo{7, 3, 2, 40, "new", 1.5, "p", "s", "d", {}}));
    // An empty sellers array decodes to an account with no sellers rather than failing.
    EXPECT_EQ(*decode(stanza("userSellers", I("accountId", 1) + A("sellers", ""))), SellerEvent(UserSellers{1, {}}));
    // The first of two "cliId" members counts; unknown members are ignored; a text may come as base64.
    EXPECT_EQ(*decode(stanza("sellerClientOnline", I("cliId", 1) + I("cliId", 9) + I("catId", 3) + I("entId", 2) +
                                                       member("name", "<base64>Sm9l</base64>") + S("color", "red"))),
              SellerEvent(ClientOnline{1, 3, 2, "Joe"}));
}

struct FailureRow {
    std::string stanza;
    std::string failure;
};

TEST(NotificationDecode, FailuresOfTheCallAndItsMembers) {
    // This exact text is the error for every call whose shape is wrong or whose method is unknown;
    // it is compared verbatim.
    const std::string pattern = "Pattern match failure in do expression at ./IOengine:371:10-45";
    // The members a sellerRoomClientWaiting struct needs, so the rows that use it can only fail on
    // the call's shape.
    const std::string waiting = I("time", 5) + ids;
    // Wraps a call to sellerRoomClientWaiting with the given params in a data element in ns.
    auto message = [](const std::string& params) {
        return "<message from='c'><data xmlns='" + ns + "'>" + call("sellerRoomClientWaiting", params) + "</data></message>";
    };
    // The first four rows fail on the call: no params, two struct params, an array param, and an
    // unknown method with an int param all give the pattern text. Method names that miss by a
    // suffix, by case or by one letter give instead the name and the members as read; a negative
    // int is written in parentheses and a quote in a name is escaped. Member failures name a
    // missing member, or give the wanted type and the value as printed. For example, an i4 20 for
    // price is not taken as a double.
    const FailureRow rows[] = {
        {message(""), pattern},
        {message("<param>" + st(waiting) + "</param><param>" + st(waiting) + "</param>"), pattern},
        {message("<param><value><array><data/></array></value></param>"), pattern},
        {"<message><data xmlns='" + ns + "'>" + call("noSuchMethod", "<param><value><i4>1</i4></value></param>") +
             "</data></message>",
         pattern},
        {stanza("sellerRoomPeer", I("cliId", 5)), "(\"sellerRoomPeer\",[(\"cliId\",ValueInt 5)])"},
        {stanza("sellerRoomClient", ""), "(\"sellerRoomClient\",[])"},
        {stanza("sellerRoomPeerjoined", I("time", -1)), "(\"sellerRoomPeerjoined\",[(\"time\",ValueInt (-1))])"},
        {stanza("SellerRoomClientWaiting", S("a\"b", "x")), "(\"SellerRoomClientWaiting\",[(\"a\\\"b\",ValueString \"x\")])"},
        {stanza("sellerClientMessage", ids), "struct member \"time\" not found"},
        {stanza("sellerClientMessage", member("time", "<dateTime.iso8601>20060616T09:05:03</dateTime.iso8601>") + ids +
                                           S("text", "x")),
         "Wanted: int', got: '<value><dateTime.iso8601>20060616T09:05:03</dateTime.iso8601\n></value\n>'"},
        {stanza("sellerPeerNewBill", I("time", 5) + ids + I("selId", 1) + bill + I("price", 20)),
         "Wanted: double', got: '<value><i4>20</i4\n></value\n>'"},
        {stanza("sellerHistoryMessage", I("time", 5) + ids + S("selId", "12") + S("nick", "n") + S("text", "t") + B("priv", true)),
         "Wanted: int', got: '<value><string>12</string\n></value\n>'"},
        {stanza("sellerClientClaimedBill", I("time", 5) + ids + bill), "struct member \"info\" not found"},
        {stanza("userSellers", I("accountId", 1) + A("sellers", st(I("entId", 2) + S("entName", "a") + S("nick", "b")) + i4(3))),
         "SelEntInfo should be a struct"},
        {stanza("sellerAddCategory", I("entId", 2) + A("cat", st(I("id", 1) + I("ordernum", 0)))),
         "struct member \"title\" not found"},
        {stanza("sellerRoom", ids + B("pending", true) + I("selId", 1) + A("sellerIds", i4(1) + st(""))),
         "Wanted: int', got: '<value><struct/></value\n>'"},
        // The stanza around the call.
        {"<message from='c'><data xmlns='" + ns + "'/><x/></message>", "Wrong packet"},
        {"<message from='c'> <data xmlns='" + ns + "'>" + call("m", "") + "</data></message>", "Wrong packet"},
        {"<message from='c'><data xmlns='urn:other'>" + call("m", "") + "</data></message>", "Wrong packet"},
        {"<message from='c'><data xmlns='" + ns + "' id='1'>" + call("m", "") + "</data></message>", "Wrong packet"},
        {"<message from='c'><data id='" + ns + "'>" + call("m", "") + "</data></message>", "Wrong packet"},
        {"<message from='c'><data xmlns='" + ns + "'/></message>", "Wrong packet"},
        {"<message from='c'><body xmlns='" + ns + "'>" + call("m", "") + "</body></message>", "Wrong packet"},
        {"<message from='c'><data xmlns='" + ns + "'><methodCall/></data></message>", "Wrong method call"},
    };
    // The first row that unexpectedly decodes stops the test.
    for (const auto& row : rows) {
        auto event = decode(row.stanza);
        ASSERT_FALSE(event.ok()) << row.stanza;
        EXPECT_EQ(event.error(), row.failure) << row.stanza;
    }
}

// Only the good stanza yields a response. Each of the others departs from it: no id, type set or
// no type, white space or an extra element beside the query, an attribute on the query, another
// query namespace, white space after the response, a methodCall in place of a response, or a
// message in place of an iq.
TEST(ReplyResponse, OnlyTheExactReplyShapeGivesItsResponse) {
    const std::string response = "<methodResponse><params><param><value><i4>1</i4></value></param></params></methodResponse>";
    auto reply = [&](const std::string& iqAttrs, const std::string& query) {
        return "<iq" + iqAttrs + ">" + query + "</iq>";
    };
    const std::string query = "<query xmlns='jabber:iq:rpc'>" + response + "</query>";
    const Stanza good = read(reply(" from='c' type='result' id='12'", query));
    const auto found = replyResponse(good.top());
    ASSERT_TRUE(found);
    // The element found must itself parse as a response: Return with int 1.
    EXPECT_EQ(parseResponse(*found), Result<RpcResponse>(RpcResponse{Return{ValueInt{1}}}));

    for (const std::string& other : {
             reply(" type='result'", query),
             reply(" id='12' type='set'", query),
             reply(" id='12'", query),
             reply(" id='12' type='result'", " " + query),
             reply(" id='12' type='result'", query + "<x/>"),
             reply(" id='12' type='result'", "<query xmlns='jabber:iq:rpc' a='1'>" + response + "</query>"),
             reply(" id='12' type='result'", "<query xmlns='jabber:iq:auth'>" + response + "</query>"),
             reply(" id='12' type='result'", "<query xmlns='jabber:iq:rpc'>" + response + " </query>"),
             reply(" id='12' type='result'", "<query xmlns='jabber:iq:rpc'><methodCall/></query>"),
             "<message id='12' type='result'>" + query + "</message>",
         })
        EXPECT_FALSE(replyResponse(read(other).top())) << other;
}

}  // namespace
}  // namespace qm
