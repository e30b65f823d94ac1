/*
 * Tests the SellerEvent helpers. unwrapValue reads SelEntInfo and CatPathItem from struct values
 * by member name and reports the first member that fails. The field accessors take a field from
 * whichever alternative holds it and throw NoSuchField for an alternative that has no such field.
 */
#include "session/seller_event.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Wraps the given members as a struct Value.
Value entity(Members members) { return ValueStruct{std::move(members)}; }

TEST(SelEntInfo, ReadsItsThreeMembersInAnyOrder) {
    // The members come in a different order, one is unknown and ignored, and entName comes as
    // base64 yet is still read as its text.
    Value v = entity({{"nick", ValueString{"Ann"}}, {"extra", ValueBool{true}}, {"entName", ValueBase64{"Shop"}},
                      {"entId", ValueInt{4}}});
    EXPECT_EQ(unwrapValue<SelEntInfo>(v), (Result<SelEntInfo>(SelEntInfo{4, "Shop", "Ann"})));
    // SelEntInfo has no XML-RPC value type of its own, so valueTypeOf reports Unknown.
    EXPECT_EQ(valueTypeOf<SelEntInfo>(), ValueType::Unknown);
}

TEST(SelEntInfo, FailsOnTheFirstMemberReadInOrder) {
    // A value that is not a struct fails before any member is looked at.
    EXPECT_EQ(unwrapValue<SelEntInfo>(ValueInt{1}).error(), "SelEntInfo should be a struct");
    EXPECT_EQ(unwrapValue<SelEntInfo>(entity({})).error(), "struct member \"entId\" not found");
    // "entId" is read first, so the missing "nick" is never reached.
    EXPECT_EQ(unwrapValue<SelEntInfo>(entity({{"entId", ValueString{"4"}}, {"entName", ValueString{"x"}}})).error(),
              "Wanted: int', got: '<value><string>4</string\n></value\n>'");
    EXPECT_EQ(unwrapValue<SelEntInfo>(entity({{"entId", ValueInt{4}}, {"entName", ValueString{"x"}}})).error(),
              "struct member \"nick\" not found");
}

TEST(CatPathItem, ReadsIdOrdernumAndTitle) {
    Value v = entity({{"title", ValueString{"Shoes"}}, {"ordernum", ValueInt{2}}, {"id", ValueInt{9}}});
    EXPECT_EQ(unwrapValue<CatPathItem>(v), (Result<CatPathItem>(CatPathItem{9, 2, "Shoes"})));
    // An array is not a struct, even an empty one.
    EXPECT_EQ(unwrapValue<CatPathItem>(ValueArray{}).error(), "CatPathItem should be a struct");
    EXPECT_EQ(unwrapValue<CatPathItem>(entity({})).error(), "struct member \"id\" not found");
    // A whole number as a double still fails for ordernum, and it is printed as 2.0; the missing
    // title is never reached.
    EXPECT_EQ(unwrapValue<CatPathItem>(entity({{"id", ValueInt{9}}, {"ordernum", ValueDouble{2}}})).error(),
              "Wanted: int', got: '<value><double>2.0</double\n></value\n>'");
}

TEST(SellerEventFields, AccessorsFindTheFieldWhereverItStands) {
    SellerEvent peer = PeerOnline{1, 2, "Bob"};
    SellerEvent history = HistoryMessage{10, 1, 2, 3, 7, "Eve", "hi", false};
    SellerEvent room = Room{1, 2, 3, true, 4, {5, 6}, "guest"};
    EXPECT_EQ(nick(peer), "Bob");
    EXPECT_EQ(nick(history), "Eve");
    // mSelId returns an optional, because HistoryMessage may have no selId.
    EXPECT_EQ(mSelId(history), std::optional<Id>(7));
    EXPECT_EQ(timestamp(history), 10);
    EXPECT_EQ(entId(peer), 1);
    // The same accessor finds entId as PeerOnline's first field and as HistoryMessage's fourth.
    EXPECT_EQ(entId(history), 3);
    EXPECT_TRUE(pending(room));
    EXPECT_EQ(sellerIds(room), (std::vector<Id>{5, 6}));
    EXPECT_EQ(guest(room), std::optional<std::string>("guest"));
    EXPECT_EQ(selId(SellerEvent{RoomPeerLeft{1, 2, 3, 4, 5}}), 5);
}

TEST(SellerEventFields, AKindWithoutTheFieldIsAProgramFault) {
    // Runs the accessor and expects NoSuchField with exactly the given what() text; returning
    // normally fails the test.
    auto expectFault = [](auto ask, const SellerEvent& e, const std::string& text) {
        try {
            ask(e);
            ADD_FAILURE() << "no fault for " << text;
        } catch (const NoSuchField& fault) {
            EXPECT_EQ(fault.what(), text);
        }
    };
    expectFault([](const SellerEvent& e) { return nick(e); }, ClientMessage{1, 2, 3, 4, "x"},
                "No match in record selector IOengine.nick");
    // selId throws for HistoryMessage, which holds its seller id only as the optional mSelId.
    expectFault([](const SellerEvent& e) { return selId(e); }, HistoryMessage{1, 2, 3, 4, {}, "n", "x", true},
                "No match in record selector IOengine.selId");
    // BillInfo, Room and UserSellers carry no time, so timestamp throws for each.
    for (const SellerEvent& e : {SellerEvent{BillInfo{1, 2, 3, 4, "new", 1.5, "card", "s", "d", {}}},
                                 SellerEvent{Room{1, 2, 3, false, 4, {}, {}}}, SellerEvent{UserSellers{1, {}}}})
        expectFault([](const SellerEvent& x) { return timestamp(x); }, e,
                    "No match in record selector IOengine.timestamp");
    // UserSellers holds entIds only inside its sellers list, so entId throws for it.
    expectFault([](const SellerEvent& e) { return entId(e); }, UserSellers{1, {}},
                "No match in record selector IOengine.entId");
}

}  // namespace
}  // namespace qm
