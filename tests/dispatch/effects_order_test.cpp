// The order of each reaction's effects (attention, sound, roster, pages, lines, requests) and the
// state it stores, with every effect recorded in one log.

#include <gtest/gtest.h>

#include <stdexcept>

#include "dispatch/process_note.h"
#include "recording_ops.h"

namespace qm {
namespace {

using test::Recorded;
using Log = std::vector<std::string>;
using Bills = std::map<std::int32_t, BillEntry>;

// A room that is not a guest's, whose seller list holds 5.
const RoomInfo kRoom{false, {5}};

std::string kind(const RoomState& s) {
    // The names must stay in the order of RoomState's alternatives, because index() picks the
    // entry.
    static const char* const names[] = {"NoRoom", "Waiting", "Accepting", "Taken", "Open"};
    return names[s.index()];
}

// The fixture's visitor with its room open on page 0.
RoomState openOn(Recorded& r, std::optional<Bills> bills = Bills{}) {
    // The default Bills{} gives an open room whose bill map is already loaded but empty; passing
    // std::nullopt models a room still waiting for its bills.
    return RoomOpen{kRoom, r.page(0), std::move(bills)};
}

std::vector<std::string> methods(const std::vector<MethodCall>& calls) {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.method);
    return names;
}

// Runs the notification as the dispatcher does: a failure is caught and only reported.
bool dispatch(Recorded& r, const SellerEvent& event) {
    // Only std::exception is caught, so tests can check both the success flag and which effects
    // were logged before the failure.
    try {
        processNote(r.gui, event);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TEST(VisitorOnline, AttentionThenCategoryThenItemWithTheNameCutAtTheAtSign) {
    Recorded r;
    ASSERT_TRUE(dispatch(r, ClientOnline{20, 3, 5, "ann@example.org"}));
    EXPECT_EQ(r.log, (Log{"attention", "category category", "add item100 'ann' under category"}));
    EXPECT_EQ(kind(r.room(20, 3)), "NoRoom");
    EXPECT_EQ(r.entity().entClients.at(ClientKey{20, 3}).cliName, "ann");
}

TEST(VisitorOnline, AnUnknownCategoryIsDroppedBeforeAnySignal) {
    Recorded r;
    // Category 4 is not known, so the note fails before attention or any roster change.
    EXPECT_FALSE(dispatch(r, ClientOnline{20, 4, 5, "ann"}));
    EXPECT_EQ(r.log, Log{});
    EXPECT_FALSE(r.hasClient(20, 4));
    // A guest's room in that category: neither the visitor's nor the room's signals.
    EXPECT_FALSE(dispatch(r, Room{20, 4, 5, true, 0, {}, "guest"}));
    EXPECT_EQ(r.log, Log{});
}

TEST(VisitorOnline, AKnownVisitorGivesUpItsItemBlinkingAndPageFirst) {
    Recorded r;
    *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r);
    ASSERT_TRUE(dispatch(r, ClientOnline{12, 3, 5, "again"}));
    // The old entry is torn down (blinking, page, item) before the new item is added, and the new
    // entry starts with no room.
    EXPECT_EQ(r.log, (Log{"attention", "stopBlink visitor", "deactivate 0", "delete visitor",
                          "category category", "add item100 'again' under category"}));
    EXPECT_EQ(kind(r.room()), "NoRoom");
}

TEST(VisitorOffline, EntryGoesWithItsBlinkingAndPageThenTheRosterClimb) {
    Recorded r;
    *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r);
    ASSERT_TRUE(dispatch(r, ClientOffline{0, 12, 3, 5}));
    EXPECT_EQ(r.log, (Log{"stopBlink visitor", "deactivate 0", "removeLeaf visitor"}));
    EXPECT_FALSE(r.hasClient(12, 3));
    // The first member of a category's pair is its optional tree item; it is cleared once the
    // category's last visitor leaves.
    EXPECT_FALSE(r.entity().entCategories.cats.at(3).first);  // the category's item went
    r.log.clear();
    // A second offline finds no entry, still counts as a success, and logs nothing.
    EXPECT_TRUE(dispatch(r, ClientOffline{0, 12, 3, 5}));  // a second time: only the debug text
    EXPECT_EQ(r.log, Log{});
}

TEST(VisitorOffline, TheEntryLeavesEvenWhenTheRosterClimbFails) {
    Recorded r;
    // removeLeaf is replaced by one that throws, and RoomOpsSwap installs the changed ops for this
    // scope.
    r.ops().removeLeaf = [](GuiState&, EntCategories, std::int32_t,
                            const wxTreeItemId&) -> EntCategories {
        throw std::runtime_error("tree");
    };
    RoomOpsSwap failing(r.ops());
    EXPECT_FALSE(dispatch(r, ClientOffline{0, 12, 3, 5}));
    // The entry is gone even though dispatch reported failure, so removal does not depend on the
    // roster climb succeeding.
    EXPECT_FALSE(r.hasClient(12, 3));
}

TEST(RoomOffer, SignalsAndRequestsOfEachOutcomeInOrder) {
    struct Case {
        const char* name;
        Room note;
        bool colleague;
        Log log;
        std::vector<std::string> requests;
        std::string state;
    };
    // Seller 1 is the fixture's own seller, as the echoed-line and invitation cases also show: a
    // seller list containing 1 makes the room this seller's own. The colleague flag decides
    // whether an offer waits or is accepted at once.
    const Case cases[] = {
        {"offered, colleague online",
         {12, 3, 5, true, 0, {5, 6}, {}},
         true,
         {"attention", "sound ringin.wav", "blink visitor"},
         {},
         "Waiting"},
        {"offered, alone",
         {12, 3, 5, true, 0, {5, 6}, {}},
         false,
         {"attention", "sound ringin.wav", "blink visitor", "accept 12"},
         {},
         "Accepting"},
        {"own room",
         {12, 3, 5, false, 0, {5, 1}, {}},
         false,
         {"attention", "page 0 'visitor'", "handlers 0", "stopBlink visitor"},
         {"sellerRoomHistory", "sellerGetBills"},
         "Open"},
        {"others' room", {12, 3, 5, false, 0, {5}, {}}, true, {"stopBlink visitor"}, {}, "Taken"},
    };
    // Each case starts from a fresh fixture with no room, so the cases cannot affect one another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r(NoRoom{}, c.colleague);
        ASSERT_TRUE(dispatch(r, c.note));
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(methods(r.requests()), c.requests);
        EXPECT_EQ(kind(r.room()), c.state);
    }
}

TEST(RoomOffer, RequestsCarryTheMembersInOrderAsInts) {
    Recorded r;
    ASSERT_TRUE(dispatch(r, Room{12, 3, 5, false, 0, {1}, {}}));
    const auto calls = r.requests();
    ASSERT_EQ(calls.size(), 2u);
    // Builds the single struct parameter from int members in the given order; the comparison is
    // order-sensitive, so member order is checked as well.
    auto ints = [](std::vector<std::pair<std::string, std::int32_t>> m) {
        Members members;
        for (auto& [k, v] : m) members.push_back({k, Value(ValueInt{v})});
        return std::vector<Value>{Value(ValueStruct{members})};
    };
    EXPECT_EQ(calls[0].params, ints({{"cliId", 12}, {"catId", 3}, {"entId", 5}, {"messages", 0}}));
    EXPECT_EQ(calls[1].params, ints({{"cliId", 12}, {"catId", 3}, {"entId", 5}}));
    // The bill map stays unset until sellerGetBills is answered.
    EXPECT_FALSE(std::get<RoomOpen>(r.room()).bills);
}

TEST(RoomOffer, AnOpenRoomOfferedAgainRetiresTheOldPage) {
    Recorded r;
    *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r);
    ASSERT_TRUE(dispatch(r, Room{12, 3, 5, true, 0, {5}, {}}));
    EXPECT_EQ(r.log,
              (Log{"attention", "sound ringin.wav", "blink visitor", "accept 12", "deactivate 0"}));
    EXPECT_EQ(kind(r.room()), "Accepting");
}

TEST(RoomOffer, AGuestComesOnlineFirstUnderTheGuestName) {
    Recorded r;
    ASSERT_TRUE(dispatch(r, Room{20, 3, 5, true, 0, {}, "guest@x"}));
    EXPECT_EQ(r.log, (Log{"attention", "category category", "add item100 'guest' under category",
                          "attention", "sound ringin.wav", "blink item100", "accept 20"}));
    // The guest flag is set and the seller list is empty.
    EXPECT_EQ(room(r.room(20, 3)), (RoomInfo{true, {}}));
}

TEST(RoomOffer, APageWhoseReactionFailsIsDeactivatedAndTheStateStays) {
    Recorded r(RoomTaken{kRoom});
    // roomWindow throws after the page is made, so the page must be deactivated again.
    r.ops().roomWindow = [&](GuiState&, const RoomPage&, const ClientIds&) {
        r.log.push_back("handlers fail");
        throw std::runtime_error("toolkit");
    };
    RoomOpsSwap failing(r.ops());
    EXPECT_FALSE(dispatch(r, Room{12, 3, 5, false, 0, {1}, {}}));
    EXPECT_EQ(r.log, (Log{"attention", "page 0 'visitor'", "handlers fail", "deactivate 0"}));
    // No requests are queued and the state stays Taken, so requests and the state change happen
    // only after the page handlers succeed.
    EXPECT_EQ(r.requests().size(), 0u);
    EXPECT_EQ(kind(r.room()), "Taken");
}

TEST(RoomOffer, RepliesActOnlyWhenTrueAndForTheEntryTheyWereAskedFor) {
    Recorded r;
    ASSERT_TRUE(dispatch(r, Room{12, 3, 5, false, 0, {1}, {}}));
    // Drains and discards the two queued calls; reply ids keep counting, so this round used "0"
    // and "1" and the next uses "2" and "3".
    r.requests();
    r.log.clear();
    // A false reply and a reply that is not a bool both leave everything unchanged.
    r.reply("0", Value(ValueBool{false}));
    r.reply("1", Value(ValueInt{1}));
    EXPECT_EQ(r.log, Log{});

    ASSERT_TRUE(dispatch(r, Room{12, 3, 5, false, 0, {1}, {}}));
    r.log.clear();
    r.reply("2", Value(ValueBool{true}));
    r.reply("3", Value(ValueBool{true}));
    // History is cleared for the first reply and bills are reset for the second.
    EXPECT_EQ(r.log, (Log{"clearHistory", "resetBills 12"}));

    // The visitor went and came back before the replies: they belong to the entry that went.
    ASSERT_TRUE(dispatch(r, Room{12, 3, 5, false, 0, {1}, {}}));
    // A known visitor coming online replaces the entry, so replies to calls queued before this
    // point target the entry that went.
    ASSERT_TRUE(dispatch(r, ClientOnline{12, 3, 5, "back"}));
    ASSERT_TRUE(dispatch(r, Room{12, 3, 5, false, 0, {1}, {}}));
    r.log.clear();
    r.reply("4", Value(ValueBool{true}));
    r.reply("5", Value(ValueBool{true}));
    // Replies "4" and "5" answer the calls from the room before the visitor came back, so they
    // find no matching entry.
    EXPECT_EQ(r.log, Log{});
    r.reply("6", Value(ValueBool{true}));
    r.reply("7", Value(ValueBool{true}));
    EXPECT_EQ(r.log, (Log{"clearHistory", "resetBills 12"}));
}

TEST(ChatLines, SignalsThenTheEscapedTemplatedLine) {
    struct Case {
        const char* name;
        SellerEvent note;
        Log log;
    };
    // Text is escaped (< as &lt;, & as &amp;, " as &quot;) and a newline becomes <br>. A
    // colleague's nick is shown whole, a private line gets its own font span, and an unlisted
    // colleague is named by id. History nicks are cut at '@' and play no sound. Seller 1's echoed
    // line and a message for an unlisted visitor produce nothing, yet both still count as
    // successes.
    const Case cases[] = {
        {"visitor",
         ClientMessage{0, 12, 3, 5, "a<b & \"c\"\nd"},
         {"attention", "sound incoming.wav",
          "line <font color=#7F0000>visitor</font> a&lt;b &amp; &quot;c&quot;<br>d"}},
        {"colleague, whole nick",
         PeerMessage{0, 12, 3, 5, 7, "hi", false},
         {"attention", "sound incoming.wav", "line <font color=#7F0000>ann@x</font> hi"}},
        {"colleague, private",
         PeerMessage{0, 12, 3, 5, 7, "psst", true},
         {"attention", "sound incoming.wav",
          "line <font color=#7F0000>ann@x</font><font color=#606060> psst</font>"}},
        {"colleague not listed: named by the id",
         PeerMessage{0, 12, 3, 5, 77, "hi", false},
         {"attention", "sound incoming.wav", "line <font color=#7F0000>77</font> hi"}},
        {"own line echoed: nothing", PeerMessage{0, 12, 3, 5, 1, "mine", false}, {}},
        {"history: nick cut, no sound",
         HistoryMessage{0, 12, 3, 5, 7, "bob@x", "old", true},
         {"attention", "line <font color=#707070>bob</font> <font color=#909090>old</font>"}},
        {"visitor not listed", ClientMessage{0, 13, 3, 5, "x"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The colleague flag makes colleague 7 known, which the 'ann@x' lines rely on.
        Recorded r(NoRoom{}, true);
        *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r);
        EXPECT_TRUE(dispatch(r, c.note));
        EXPECT_EQ(r.log, c.log);
    }
}

TEST(ChatLines, NothingForARoomThatIsNotOpen) {
    // Each non-open state is checked: lines are dropped without failure and without any logged
    // effect.
    for (RoomState s : {RoomState{NoRoom{}}, RoomState{RoomWaiting{kRoom}},
                        RoomState{RoomAccepting{kRoom}}, RoomState{RoomTaken{kRoom}}}) {
        Recorded r(s, true);
        EXPECT_TRUE(dispatch(r, ClientMessage{0, 12, 3, 5, "x"}));
        EXPECT_TRUE(dispatch(r, PeerMessage{0, 12, 3, 5, 7, "x", false}));
        EXPECT_TRUE(dispatch(r, HistoryMessage{0, 12, 3, 5, {}, "n", "x", false}));
        EXPECT_EQ(r.log, Log{}) << kind(s);
    }
}

TEST(Bills, EachNotificationIsOneCallWithItsStatusInformationAndAnnouncement) {
    struct Case {
        SellerEvent note;
        std::string call;
    };
    // Each bill note becomes exactly one logged call; a BillInfo without a transaction id logs no
    // info part.
    const Case cases[] = {
        {PeerNewBill{0, 12, 3, 5, 7, 40, 12.5, "cc", "T", "D"}, "putBill 40 new announced"},
        {BillInfo{12, 3, 5, 41, "done", 1, "paypal", "T", "D", "tx"}, "putBill 41 done info tx"},
        {BillInfo{12, 3, 5, 42, "odd", 1, "cc", "T", "D", {}}, "putBill 42 odd"},
        {ClientCancelledBill{0, 12, 3, 5, 40}, "billStatus 40 cancelled"},
        {ClientClaimedBill{0, 12, 3, 5, 40, "paid it"}, "billStatus 40 claimed info paid it"},
        {PeerDoneBill{0, 12, 3, 5, 7, 40}, "billStatus 40 done"},
        {BillDone{0, 12, 3, 5, 40}, "billStatus 40 done"},
    };
    for (const Case& c : cases) {
        Recorded r;
        EXPECT_TRUE(dispatch(r, c.note));
        EXPECT_EQ(r.log, Log{c.call});
    }
}

TEST(RoomInvite, OnlyTheInvitedSellerGetsSignalsAndAPage) {
    struct Case {
        const char* name;
        RoomState before;
        std::int32_t invitee;
        Log log;
        std::string state;
        RoomInfo room;
    };
    // Only invitee 1 (this seller) reacts. The room's info is kept from Taken or starts empty from
    // NoRoom, and the page opens with an empty bill map.
    const Case cases[] = {
        {"another seller", RoomTaken{kRoom}, 2, {}, "Taken", kRoom},
        {"this seller, taken",
         RoomTaken{kRoom},
         1,
         {"attention", "sound ringin.wav", "page 0 'visitor'", "handlers 0", "stopBlink visitor"},
         "Open",
         kRoom},
        {"this seller, no room yet: an empty one",
         NoRoom{},
         1,
         {"attention", "sound ringin.wav", "page 0 'visitor'", "handlers 0", "stopBlink visitor"},
         "Open",
         RoomInfo{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r(c.before);
        ASSERT_TRUE(dispatch(r, RoomInvite{0, 12, 3, 5, 9, c.invitee}));
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(kind(r.room()), c.state);
        EXPECT_EQ(room(r.room()), c.room);
        if (auto* open = std::get_if<RoomOpen>(&r.room())) {
            EXPECT_EQ(open->bills, Bills{});
        }
        // An invitation never queues history or bill requests, unlike a Room note for the seller's
        // own room.
        EXPECT_EQ(r.requests().size(), 0u);
    }
}

TEST(RoomInvite, AnOpenRoomKeepsItsPageAndBills) {
    Recorded r;
    const Bills bills{{4, BillEntry{}}};
    *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r, bills);
    ASSERT_TRUE(dispatch(r, RoomInvite{0, 12, 3, 5, 9, 1}));
    // A room already open is left alone: no signals, the same bill map, and the page still on
    // index 0.
    EXPECT_EQ(r.log, Log{});
    EXPECT_EQ(std::get<RoomOpen>(r.room()).bills, bills);
    EXPECT_EQ(**std::get<RoomOpen>(r.room()).roomGui.pageCell, 0);
}

TEST(RoomPeerStatus, BlinkingAndPagesFollowTheNewState) {
    struct Case {
        const char* name;
        SellerEvent note;
        bool open;  // the room open on page 0 before, else waiting
        Log log;
        std::string state;
    };
    // A colleague coming online or accepting on a waiting room makes it Taken. On an open room
    // only the blinking stops, unless a colleague accepts, which retires the page and makes the
    // room Taken. Joining or leaving a waiting room changes nothing visible.
    const Case cases[] = {
        {"online on waiting: taken",
         RoomPeerOnline{0, 12, 3, 5, 7},
         false,
         {"stopBlink visitor"},
         "Taken"},
        {"joined on waiting", RoomPeerJoined{0, 12, 3, 5, 7}, false, {}, "Waiting"},
        {"left on waiting", RoomPeerLeft{0, 12, 3, 5, 5}, false, {}, "Waiting"},
        {"accepted on waiting",
         RoomPeerAccepted{0, 12, 3, 5, 7},
         false,
         {"stopBlink visitor"},
         "Taken"},
        {"online on open", RoomPeerOnline{0, 12, 3, 5, 7}, true, {"stopBlink visitor"}, "Open"},
        {"offline on open", RoomPeerOffline{0, 12, 3, 5, 5}, true, {"stopBlink visitor"}, "Open"},
        {"accepted on open: page retired",
         RoomPeerAccepted{0, 12, 3, 5, 7},
         true,
         {"stopBlink visitor", "deactivate 0"},
         "Taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r(RoomWaiting{kRoom});
        if (c.open) *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r);
        ASSERT_TRUE(dispatch(r, c.note));
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(kind(r.room()), c.state);
    }
}

TEST(RoomPeerStatus, NoRoomFailsAfterAnAcceptanceStoppedTheBlinking) {
    for (const SellerEvent& note :
         {SellerEvent{RoomPeerOnline{0, 12, 3, 5, 7}}, SellerEvent{RoomPeerLeft{0, 12, 3, 5, 7}}}) {
        Recorded r;
        // With no room, online and left fail before any effect.
        EXPECT_FALSE(dispatch(r, note));
        EXPECT_EQ(r.log, Log{});
    }
    Recorded r;
    EXPECT_FALSE(dispatch(r, RoomPeerAccepted{0, 12, 3, 5, 7}));
    // Accepted stops the blinking before failing, and the state stays NoRoom.
    EXPECT_EQ(r.log, Log{"stopBlink visitor"});
    EXPECT_EQ(kind(r.room()), "NoRoom");
}

TEST(RoomClosed, BlinkStopsPageRetiresAndAGuestGoesOffline) {
    for (bool byPeer : {false, true}) {
        SCOPED_TRACE(byPeer ? "sellerRoomPeerClosed" : "sellerRoomClientClosed");
        Recorded r;
        *r.entity().entClients.at(ClientKey{12, 3}).cliRoom =
            RoomOpen{RoomInfo{true, {5}}, r.page(0), Bills{}};
        const SellerEvent note = byPeer ? SellerEvent{RoomPeerClosed{0, 12, 3, 5, 7}}
                                        : SellerEvent{RoomClientClosed{0, 12, 3, 5}};
        ASSERT_TRUE(dispatch(r, note));
        // The second stopBlink and the removeLeaf come from the guest going offline after the page
        // is retired.
        EXPECT_EQ(r.log, (Log{"stopBlink visitor", "deactivate 0", "stopBlink visitor",
                              "removeLeaf visitor"}));
        EXPECT_FALSE(r.hasClient(12, 3));
    }
    Recorded r(RoomTaken{kRoom});
    ASSERT_TRUE(dispatch(r, RoomClientClosed{0, 12, 3, 5}));
    // A room that is not a guest's and is Taken just stops blinking and drops to NoRoom.
    EXPECT_EQ(r.log, Log{"stopBlink visitor"});
    EXPECT_EQ(kind(r.room()), "NoRoom");
    r.log.clear();
    EXPECT_FALSE(dispatch(r, RoomClientClosed{0, 12, 3, 5}));  // no room to close
    // Closing with no room still stops the blinking first, then fails.
    EXPECT_EQ(r.log, Log{"stopBlink visitor"});
    // Visitor 99 has no entry, so the guest flag cannot be read and the note fails.
    EXPECT_FALSE(dispatch(r, RoomClientClosed{0, 99, 3, 5}));  // no visitor: no guest flag
}

TEST(RoomWaiting, SignalsAcceptsAloneAndKeepsTheRoom) {
    struct Case {
        const char* name;
        bool open;
        bool colleague;
        Log log;
        std::string state;
    };
    // A waiting notice acts like an offer: the seller accepts alone, waits with a colleague, and
    // retires an open page last. In every case the room info kRoom is kept.
    const Case cases[] = {
        {"alone",
         false,
         false,
         {"attention", "sound ringin.wav", "blink visitor", "accept 12"},
         "Accepting"},
        {"with a colleague",
         false,
         true,
         {"attention", "sound ringin.wav", "blink visitor"},
         "Waiting"},
        {"open page retired",
         true,
         true,
         {"attention", "sound ringin.wav", "blink visitor", "deactivate 0"},
         "Waiting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r(RoomTaken{kRoom}, c.colleague);
        if (c.open) *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r);
        ASSERT_TRUE(dispatch(r, RoomClientWaiting{0, 12, 3, 5}));
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(kind(r.room()), c.state);
        EXPECT_EQ(room(r.room()), kRoom);
    }
    Recorded r;  // no room yet: an empty one, never a state without a room
    ASSERT_TRUE(dispatch(r, RoomClientWaiting{0, 12, 3, 5}));
    EXPECT_EQ(room(r.room()), RoomInfo{});
}

TEST(Dispatch, KindsWithoutAReactionAndNotesBeforeASessionChangeNothing) {
    Recorded r;
    // These two kinds have no reaction, so dispatching them fails.
    EXPECT_FALSE(dispatch(r, RoomClientOffline{0, 12, 3, 5}));
    EXPECT_FALSE(dispatch(r, RoomClientAccepted{0, 12, 3, 5}));
    // Empties the session, so each listed kind must throw StateFault "Not initialised";
    // note.index() names the kind that did not throw.
    r.gui.guiSession->reset();
    for (const SellerEvent& note :
         {SellerEvent{ClientOnline{20, 3, 5, "a"}}, SellerEvent{Room{12, 3, 5, true, 0, {}, "g"}},
          SellerEvent{ClientMessage{0, 12, 3, 5, "x"}}, SellerEvent{RoomClientWaiting{0, 12, 3, 5}},
          SellerEvent{PeerOnline{5, 7, "n"}}, SellerEvent{RoomInvite{0, 12, 3, 5, 1, 1}}}) {
        try {
            processNote(r.gui, note);
            ADD_FAILURE() << "no failure for kind " << note.index();
        } catch (const StateFault& f) {
            EXPECT_STREQ(f.what(), "Not initialised");
        }
    }
    EXPECT_EQ(r.log, Log{});
}

TEST(SellerNotes, ASecondSessionRetiresTheFirstBeforeAnnouncing) {
    Recorded r(RoomWaiting{kRoom});
    *r.entity().entClients.at(ClientKey{12, 3}).cliRoom = openOn(r);
    ASSERT_TRUE(
        dispatch(r, UserSellers{2, {SelEntInfo{5, "Shop", "me"}, SelEntInfo{6, "B", "m"}}}));
    // The open room is retired and the entity item deleted before account 2 is announced.
    EXPECT_EQ(r.log, (Log{"stopBlink visitor", "deactivate 0", "delete entity", "announce 2"}));
    const SessionState& s = **r.gui.guiSession;
    EXPECT_EQ(s.sessAccountId, 2);
    // No entity is filed until its announcement is answered.
    EXPECT_TRUE(s.sessEntities.empty());
}

TEST(SellerNotes, ColleaguesComeAndGo) {
    Recorded r;
    ASSERT_TRUE(dispatch(r, PeerOnline{5, 7, "ann"}));
    ASSERT_TRUE(dispatch(r, PeerOnline{5, 7, "bob"}));
    ASSERT_TRUE(dispatch(r, PeerOnline{5, 8, "cy"}));
    ASSERT_TRUE(dispatch(r, PeerOffline{0, 5, 8}));
    ASSERT_TRUE(dispatch(r, PeerOffline{0, 5, 9}));
    ASSERT_TRUE(dispatch(r, PeerOnline{6, 7, "elsewhere"}));  // an entity not served
    // A repeated id replaces the nick (ann becomes bob). An unknown id going offline, and a
    // colleague of entity 6, which is not served, change nothing.
    EXPECT_EQ(r.entity().entColleagues, (std::map<std::int32_t, std::string>{{7, "bob"}}));
}

TEST(SellerNotes, CategoryPathsTakeEffectOnlyWhereNoItemWasBuiltAlongAnother) {
    using Path = std::vector<CatPathItem>;
    const Path top{CatPathItem{1, 1, "Top"}};
    const Path built{CatPathItem{3, 1, "Sales"}};
    const Path sameIds{CatPathItem{3, 9, "Renamed"}};
    const Path otherIds{CatPathItem{1, 1, "Top"}, CatPathItem{3, 2, "Sales"}};
    Recorded r;
    auto& cats = r.entity().entCategories;

    // An empty path names no category and is accepted without effect.
    ASSERT_TRUE(dispatch(r, AddCategory{5, {}}));  // names no category
    ASSERT_TRUE(dispatch(r, AddCategory{5, Path{top[0], CatPathItem{7, 1, "Sub"}}}));
    // The entry is keyed by the path's last id, 7, and holds the whole two-step path with no item
    // yet; the ancestor 1 gets no entry of its own.
    EXPECT_EQ(cats.cats.at(7).second.size(), 2u);
    EXPECT_FALSE(cats.cats.at(7).first);
    EXPECT_FALSE(cats.cats.contains(1));

    ASSERT_TRUE(dispatch(r, AddCategory{5, sameIds}));  // the item stands: its path stays
    // Category 3 already has the fixture's item built along the path built, so a new path is held
    // back and the stored path stays.
    EXPECT_EQ(cats.cats.at(3), (std::pair{std::optional(test::kCatItem), built}));
    ASSERT_TRUE(dispatch(r, AddCategory{5, otherIds}));
    EXPECT_EQ(cats.cats.at(3).second, built);
    ASSERT_TRUE(dispatch(r, ClientOffline{0, 12, 3, 5}));  // the item goes: the new path applies
    // Once the item goes, the last path given (otherIds) is stored and the held-back paths are
    // cleared.
    EXPECT_EQ(r.entity().entCategories.cats.at(3),
              (std::pair{std::optional<wxTreeItemId>{}, otherIds}));
    EXPECT_TRUE(r.entity().entCategories.laterPaths.empty());
}

}  // namespace
}  // namespace qm
