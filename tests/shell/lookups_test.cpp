/*
 * Tests the helpers that reach into GUI state cells: modifyCell and loopUntil, the partial
 * accessors that throw StateFault on variants without the field, and withEnt, withCli and
 * withRoomGui, which walk from the session to an entity, a client and its room. The fixture shares
 * its entity and room cells with the session it builds, so each test can watch what the helpers
 * write back through them.
 */
#include "shell/lookups.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

RoomInfo someRoom() { return RoomInfo{false, {7, 8}}; }

// The only variant here that carries bills, given an empty bill map and a page whose counter cell
// starts at 0.
RoomOpen openRoom() {
    RoomOpen open{someRoom(), RoomPage{makeCell(0), RoomGui{}}, std::map<std::int32_t, BillEntry>{}};
    return open;
}

// One session with entity 5 holding client 12 in category 3 (room given) and client 3 in
// category 12 (no room).
struct Fixture {
    GuiState gui;
    Cell<EntityState> entity;
    // The same cells sit in the entity's client entries, so a write made through withCli shows up
    // here.
    Cell<RoomState> room12 = makeCell<RoomState>(NoRoom{});
    Cell<RoomState> room3 = makeCell<RoomState>(NoRoom{});

    explicit Fixture(RoomState state = NoRoom{}) {
        *room12 = std::move(state);
        EntityState e;
        e.entNick = "me";
        // Key (12, 3) is client 12 in category 3; the swapped key (3, 12) below is a different
        // client.
        e.entClients[ClientKey{12, 3}] = ClientEntry{{}, "visitor", room12};
        e.entClients[ClientKey{3, 12}] = ClientEntry{{}, "other", room3};
        entity = makeCell(std::move(e));
        SessionState s;
        s.sessEntities[5] = entity;
        gui.guiSession = makeCell(std::optional<SessionState>(std::move(s)));
    }
};

TEST(ModifyCell, WritesTheUpdateBackOrNothingWhenItFails) {
    auto cell = makeCell(1);
    modifyCell(cell, [](int v) { return v + 1; });
    EXPECT_EQ(*cell, 2);
    // A throwing update must leave the cell holding 2, not a partial result.
    EXPECT_THROW(modifyCell(cell, [](int) -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(*cell, 2);
}

TEST(LoopUntil, RunsTheActionUntilTheTestHolds) {
    for (int start : {0, 3}) {
        int left = start, runs = 0;
        // The test is checked before each run: start 0 never runs the action, and start 3 runs it
        // three times.
        loopUntil([&] { return left == 0; }, [&] { --left, ++runs; });
        EXPECT_EQ(runs, start);
    }
}

TEST(RoomFields, PartialFieldsFailOnVariantsWithoutThem) {
    // room reads RoomTaken's info, but roomGui and bills need an open room and throw for the
    // others.
    EXPECT_THROW(room(RoomState{NoRoom{}}), StateFault);
    EXPECT_EQ(room(RoomState{RoomTaken{someRoom()}}), someRoom());
    EXPECT_THROW(roomGui(RoomState{RoomWaiting{someRoom()}}), StateFault);
    EXPECT_THROW(bills(RoomState{RoomTaken{someRoom()}}), StateFault);
    EXPECT_TRUE(bills(RoomState{openRoom()}).has_value());
}

TEST(WithEnt, FailsBeforeTheFirstSessionAndSkipsUnknownEntities) {
    GuiState empty;
    empty.guiSession = makeCell(std::optional<SessionState>{});
    bool ran = false;
    try {
        // The session cell holds an empty optional, so withEnt throws "Not initialised" instead of
        // running the update.
        withEnt(empty, 5, [&](EntityState e) { ran = true; return e; });
        FAIL() << "no failure";
    } catch (const StateFault& f) {
        EXPECT_STREQ(f.what(), "Not initialised");
    }
    Fixture f;
    // Entity 6 is absent: the update is skipped without any failure.
    withEnt(f.gui, 6, [&](EntityState e) { ran = true; return e; });
    EXPECT_FALSE(ran);
    // The entity the update returns is written back into the shared entity cell.
    withEnt(f.gui, 5, [&](EntityState e) { e.entNick = "changed"; return e; });
    EXPECT_EQ(f.entity->entNick, "changed");
}

TEST(WithCli, FindsTheClientByClientIdThenCategoryId) {
    Fixture f;
    std::vector<std::string> seen;
    auto note = [&](const wxTreeItemId&, const std::string& name, RoomState) {
        seen.push_back(name);
        return RoomState{RoomTaken{someRoom()}};
    };
    withEnt(f.gui, 5, [&](EntityState e) { return withCli(std::move(e), 12, 3, note); });
    EXPECT_EQ(seen, std::vector<std::string>{"visitor"});
    EXPECT_TRUE(std::holds_alternative<RoomTaken>(*f.room12));
    EXPECT_TRUE(std::holds_alternative<NoRoom>(*f.room3));  // (3,12) is another client
    // Client 12 has no entry in category 4, so the callback never runs and seen stays at one.
    withEnt(f.gui, 5, [&](EntityState e) { return withCli(std::move(e), 12, 4, note); });
    EXPECT_EQ(seen.size(), 1u);
}

TEST(WithCli, AFailingUpdateLeavesClientAndEntityAsTheyWere) {
    Fixture f(RoomWaiting{someRoom()});
    EXPECT_THROW(withEnt(f.gui, 5,
                         [&](EntityState e) {
                             e.entNick = "half-done";
                             return withCli(std::move(e), 12, 3,
                                            [](const wxTreeItemId&, const std::string&,
                                               RoomState s) -> RoomState {
                                                // roomGui throws on RoomWaiting, so the update fails
                                                // after the nick was already changed on the copy;
                                                // neither the client's room nor the entity's nick
                                                // may change.
                                                return RoomOpen{room(s), roomGui(s), {}};
                                            });
                         }),
                 StateFault);
    EXPECT_TRUE(std::holds_alternative<RoomWaiting>(*f.room12));
    EXPECT_EQ(f.entity->entNick, "me");
}

TEST(WithRoomGui, RunsOnlyForAnOpenRoomAndKeepsTheState) {
    const std::vector<std::pair<RoomState, bool>> cases = {
        {NoRoom{}, false},
        {RoomWaiting{someRoom()}, false},
        {RoomAccepting{someRoom()}, false},
        {RoomTaken{someRoom()}, false},
        {openRoom(), true},
    };
    for (const auto& [state, runs] : cases) {
        Fixture f(state);
        std::string name, nick;
        withRoomGui(f.gui, 12, 3, 5, [&](const std::string& n, const EntityState& e, const RoomGui&) {
            name = n;
            nick = e.entNick;
        });
        // A non-empty name is how the test knows the callback ran.
        EXPECT_EQ(!name.empty(), runs) << "variant " << state.index();
        if (runs) {
            EXPECT_EQ(name, "visitor");  // the client's name, not the seller's nick
            EXPECT_EQ(nick, "me");
        }
        // withRoomGui only reads, so every variant comes back unchanged.
        EXPECT_EQ(f.room12->index(), state.index());
    }
}

}  // namespace
}  // namespace qm
