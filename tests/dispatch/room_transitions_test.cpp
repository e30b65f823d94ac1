/*
 * Table tests for the pure room transitions. Each case feeds one room state and an event to a
 * transition function, then checks the kind of state returned and the RoomInfo it keeps. For open
 * rooms it also checks that the page cell and the bills pass through unchanged. `kind` turns the
 * variant's index into a name so failures print readable states, and SCOPED_TRACE labels each
 * table row. kPage and kBills stand for an open room's page and its one bill.
 */
#include "dispatch/room_transitions.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

using Bills = std::map<std::int32_t, BillEntry>;

// Pages are compared by their cell, so every open state built from kPage shares cell 0.
const RoomPage kPage{makeCell(0), RoomGui{}};
// One bill under id 4; the tables check that the bill map survives transitions unchanged.
const Bills kBills{{4, BillEntry{12.5, "cc", "t", "d", "new", std::nullopt}}};

RoomState open(RoomInfo room) {
    return RoomOpen{std::move(room), kPage, kBills};
}

// The kind of a state as its name, for readable tables.
std::string kind(const RoomState& s) {
    // The order must follow the alternatives of RoomState, since index() picks the name; a
    // reordered variant would mislabel states without failing.
    static const char* const names[] = {"NoRoom", "Waiting", "Accepting", "Taken", "Open"};
    return names[s.index()];
}

Room offer(bool pending, std::vector<Id> sellers, std::optional<std::string> guest = {}) {
    // Only pending, the sellers and the guest name vary; the other members are fixed, so the
    // tables test just those three.
    return Room{12, 3, 5, pending, 99, std::move(sellers), std::move(guest)};
}

TEST(RoomOffer, OutcomeAndStoredRoomByPendingOwnIdAndColleagues) {
    constexpr Id me = 1;
    struct Case {
        bool pending;
        std::vector<Id> sellerIds;
        bool colleagues;
        OfferOutcome outcome;
        std::vector<Id> stored;
    };
    // Reading the rows: a pending offer waits when colleagues are online and otherwise accepts,
    // keeping no sellers. A non-pending offer opens only when the own id 1 is among the sellers;
    // {5, 6} without 1 gives Taken whatever the colleagues.
    const Case cases[] = {
        {true, {5, 6}, true, OfferOutcome::Waiting, {5, 6}},
        {true, {5, 6}, false, OfferOutcome::Accepting, {}},  // accepting keeps no seller ids
        {true, {me}, false, OfferOutcome::Accepting, {}},    // own id is not looked at
        {true, {me}, true, OfferOutcome::Waiting, {me}},
        {false, {5, me}, true, OfferOutcome::Open, {5, me}},
        {false, {5, me}, false, OfferOutcome::Open, {5, me}},
        {false, {5, 6}, false, OfferOutcome::Taken, {5, 6}},
        {false, {}, true, OfferOutcome::Taken, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pending " << c.pending << " colleagues " << c.colleagues
                                        << " sellers " << c.sellerIds.size());
        const Offer o = roomOffer(offer(c.pending, c.sellerIds), me, c.colleagues);
        EXPECT_EQ(o.outcome, c.outcome);
        // No guest name is passed in these rows, so the stored room is never a guest room.
        EXPECT_EQ(o.room, (RoomInfo{false, c.stored}));
    }
}

TEST(RoomOffer, AnyGuestNameMakesAGuestRoomAndSelIdPlaysNoPart) {
    // An empty name still makes a guest room: only the name's presence counts, not its content.
    EXPECT_TRUE(roomOffer(offer(true, {}, ""), 1, false).room.roomGuest);
    EXPECT_TRUE(roomOffer(offer(false, {1}, "ann@x"), 1, false).room.roomGuest);
    Room other = offer(false, {2});
    other.selId = 1;  // the own id in selId does not open the room
    EXPECT_EQ(roomOffer(other, 1, false).outcome, OfferOutcome::Taken);
}

TEST(RoomOffer, StoredStateOfEachOutcome) {
    const RoomInfo r{true, {5}};
    EXPECT_EQ(kind(offeredState({OfferOutcome::Waiting, r}, std::nullopt)), "Waiting");
    EXPECT_EQ(kind(offeredState({OfferOutcome::Accepting, r}, std::nullopt)), "Accepting");
    EXPECT_EQ(kind(offeredState({OfferOutcome::Taken, r}, std::nullopt)), "Taken");
    const RoomState opened = offeredState({OfferOutcome::Open, r}, kPage);
    const auto& o = std::get<RoomOpen>(opened);
    EXPECT_EQ(o.room, r);
    EXPECT_EQ(o.roomGui.pageCell, kPage.pageCell);
    EXPECT_FALSE(o.bills.has_value());  // the bills come with the bills reply
    // An Open outcome needs a page; without one, offeredState throws.
    EXPECT_ANY_THROW(offeredState({OfferOutcome::Open, r}, std::nullopt));
}

TEST(PeerStatus, EveryStatusOnEveryStateWithARoom) {
    const RoomInfo r{true, {5}};
    const RoomState before[] = {RoomWaiting{r}, RoomAccepting{r}, RoomTaken{r}, open(r)};
    struct Case {
        PeerStatus status;
        std::string after[4];  // from Waiting, Accepting, Taken, Open
        std::vector<Id> sellers;
    };
    // Rows: Online makes every non-open state Taken and puts peer 7 in front, giving {7, 5}.
    // Accepted makes every state Taken, Open included. Joined adds 7 but keeps the kind. Offline
    // and Left remove 7, leaving {5}.
    const Case cases[] = {
        {PeerStatus::Online, {"Taken", "Taken", "Taken", "Open"}, {7, 5}},
        {PeerStatus::Accepted, {"Taken", "Taken", "Taken", "Taken"}, {7, 5}},
        {PeerStatus::Joined, {"Waiting", "Accepting", "Taken", "Open"}, {7, 5}},
        {PeerStatus::Offline, {"Waiting", "Accepting", "Taken", "Open"}, {5}},
        {PeerStatus::Left, {"Waiting", "Accepting", "Taken", "Open"}, {5}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message()
                         << "status " << int(c.status) << " from " << kind(before[i]));
            const RoomState after = afterPeerStatus(c.status, 7, before[i]);
            EXPECT_EQ(kind(after), c.after[i]);
            // The guest flag set in `r` must survive every status.
            EXPECT_EQ(room(after), (RoomInfo{true, c.sellers}));  // the guest flag stays
            if (auto* o = std::get_if<RoomOpen>(&after)) {
                EXPECT_EQ(o->roomGui.pageCell, kPage.pageCell);
                EXPECT_EQ(o->bills, kBills);
            }
        }
    }
}

TEST(PeerStatus, SellerListKeepsRepeatsAndRemovesTheFirstOccurrenceOnly) {
    RoomState s = RoomTaken{RoomInfo{false, {5}}};
    s = afterPeerStatus(PeerStatus::Online, 7, s);
    s = afterPeerStatus(PeerStatus::Joined, 7, s);
    // Online and Joined each put 7 in front, giving {7, 7, 5}; Left then removes only the first 7.
    EXPECT_EQ(room(s).roomSellers, (std::vector<Id>{7, 7, 5}));
    s = afterPeerStatus(PeerStatus::Left, 7, s);
    EXPECT_EQ(room(s).roomSellers, (std::vector<Id>{7, 5}));
    s = afterPeerStatus(PeerStatus::Offline, 8, s);  // not in the list
    EXPECT_EQ(room(s).roomSellers, (std::vector<Id>{7, 5}));
    // Leaving a room with no sellers yields an empty list, not a failure.
    EXPECT_EQ(room(afterPeerStatus(PeerStatus::Left, 8, RoomTaken{})).roomSellers,
              std::vector<Id>{});
}

TEST(PeerStatus, NoRoomHasNothingToChange) {
    for (PeerStatus st : {PeerStatus::Online, PeerStatus::Offline, PeerStatus::Accepted,
                          PeerStatus::Joined, PeerStatus::Left})
        EXPECT_THROW(afterPeerStatus(st, 7, NoRoom{}), StateFault);
}

TEST(ClientWaiting, KeepsTheRoomAndAcceptsWithoutColleagues) {
    const RoomInfo r{true, {5, 6}};
    struct Case {
        RoomState before;
        bool colleagues;
        std::string after;
        RoomInfo room;
    };
    // The result is Waiting with colleagues and Accepting without, whatever the earlier kind. The
    // room info is kept, and NoRoom starts from a default RoomInfo.
    const Case cases[] = {
        {RoomWaiting{r}, true, "Waiting", r},       {RoomAccepting{r}, true, "Waiting", r},
        {RoomTaken{r}, false, "Accepting", r},  // a taken room keeps its sellers when accepting
        {open(r), false, "Accepting", r},           {open(r), true, "Waiting", r},
        {NoRoom{}, false, "Accepting", RoomInfo{}},  // never a state without a room
        {NoRoom{}, true, "Waiting", RoomInfo{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kind(c.before) + (c.colleagues ? " with colleagues" : " alone"));
        const RoomState after = afterWaiting(c.before, c.colleagues);
        EXPECT_EQ(kind(after), c.after);
        EXPECT_EQ(room(after), c.room);
    }
}

TEST(ClientClosed, GuestFlagOfTheRoomOrAFailureWithoutOne) {
    EXPECT_TRUE(closedRoomGuest(RoomTaken{RoomInfo{true, {}}}));
    EXPECT_FALSE(closedRoomGuest(open(RoomInfo{false, {1}})));
    // Without a room there is no guest flag to report, so the call throws StateFault.
    EXPECT_THROW(closedRoomGuest(NoRoom{}), StateFault);
}

TEST(RoomInvite, OnlyTheInvitedSellerOpensAndAnOpenRoomStays) {
    const RoomInfo r{false, {5}};
    struct Case {
        Id invitee;
        RoomState before;
        InviteOutcome outcome;
    };
    // The own id is 1. Invitee 2 is always ignored, while invitee 1 opens a page unless the room
    // is already open, which gives KeepOpen.
    const Case cases[] = {
        {2, RoomTaken{r}, InviteOutcome::Ignore},
        {2, open(r), InviteOutcome::Ignore},
        {2, NoRoom{}, InviteOutcome::Ignore},
        {1, RoomTaken{r}, InviteOutcome::OpenPage},
        {1, RoomWaiting{r}, InviteOutcome::OpenPage},
        {1, RoomAccepting{r}, InviteOutcome::OpenPage},
        {1, NoRoom{}, InviteOutcome::OpenPage},
        {1, open(r), InviteOutcome::KeepOpen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roomInvite(1, c.invitee, c.before), c.outcome)
            << kind(c.before) << " " << c.invitee;
}

TEST(RoomInvite, OpenStateKeepsTheRoomWithAnEmptyBillMap) {
    const RoomPage page{makeCell(3), RoomGui{}};
    const auto taken = std::get<RoomOpen>(invitedState(RoomTaken{RoomInfo{true, {5}}}, page));
    // Unlike offeredState, the invited state starts with an empty bill map rather than none; the
    // sellers stay as they were.
    EXPECT_EQ(taken.room, (RoomInfo{true, {5}}));  // the own id is not added
    EXPECT_EQ(taken.roomGui.pageCell, page.pageCell);
    EXPECT_EQ(taken.bills, Bills{});
    EXPECT_EQ(std::get<RoomOpen>(invitedState(NoRoom{}, page)).room, RoomInfo{});
}

TEST(Blinking, EndsWhenTheRoomIsOpenOrTaken) {
    const RoomInfo r{};
    // Waiting ends only once the room is Taken or Open.
    EXPECT_FALSE(endsWaiting(NoRoom{}));
    EXPECT_FALSE(endsWaiting(RoomWaiting{r}));
    EXPECT_FALSE(endsWaiting(RoomAccepting{r}));
    EXPECT_TRUE(endsWaiting(RoomTaken{r}));
    EXPECT_TRUE(endsWaiting(open(r)));
}

TEST(DroppedPage, AnOpenPageIsDroppedUnlessTheNewStateHoldsIt) {
    const RoomInfo r{false, {1}};
    const RoomPage other{makeCell(1), RoomGui{}};
    // A state without a page has nothing to drop.
    EXPECT_FALSE(droppedPage(RoomTaken{r}, NoRoom{}));
    // Both states hold cell 0, so nothing is dropped even though the sellers differ.
    EXPECT_FALSE(droppedPage(open(r), open(RoomInfo{false, {7, 1}})));  // same page, other room
    for (const RoomState& after :
         {RoomState{NoRoom{}}, RoomState{RoomTaken{r}}, RoomState{RoomWaiting{r}},
          RoomState{RoomOpen{r, other, Bills{}}}}) {
        // Any new state that does not hold kPage's cell, including Open on another page, returns
        // the old page to drop.
        auto dropped = droppedPage(open(r), after);
        ASSERT_TRUE(dropped) << kind(after);
        EXPECT_EQ(dropped->pageCell, kPage.pageCell);
    }
}

}  // namespace
}  // namespace qm
