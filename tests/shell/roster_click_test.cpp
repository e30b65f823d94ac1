/*
 * Checks what activating a roster item does, according to the room state of the client that the
 * item stands for. The fixture signs in through fillSignedIn, overwrites that client's room cell
 * with a chosen RoomState and adds a second notebook page that starts selected, so bringing the
 * client's page to the front shows as the selection moving back to 0. acceptRoom is replaced by a
 * recorder, so only the ids it receives are checked. Activation is sent as a tree event straight
 * to the roster tree, and other tree events and real double clicks are checked to pass through.
 */
#include "shell_fixture.h"

#include "shell/roster_click.h"

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

namespace qm::test {
namespace {

class RosterClick : public MainWindowTest {
protected:
    // Accepting a room is the rooms' own; here each acceptance is only noted.
    GuiActions actions() override {
        GuiActions a;
        // The ids arrive as client pair then entity and are stored in RCliKey order, to compare
        // with the key fillSignedIn gives the item: {12, 3, 5}.
        a.acceptRoom = [this](GuiState&, std::int32_t cliId, std::int32_t catId, std::int32_t entId) {
            accepted.push_back(RCliKey{cliId, catId, entId});
        };
        return a;
    }
    // Entity 5 with client (12, 3) whose room is `state`; page 1 of two is the client's.
    void withClientRoom(RoomState state) {
        fillSignedIn();
        gui().roomBook->AddPage(new wxPanel(gui().roomBook), "other");
        // fillSignedIn's open page is index 0; selecting the "other" page at 1 lets the open-room
        // test see the selection move to 0 and the idle tests see it stay at 1.
        gui().roomBook->SetSelection(1);
        const EntityState& entity = *session(gui()).sessEntities.at(5);
        // `room` shares the client's cell, so writing through it sets the state the click handler
        // reads, and the tests later read the handler's change through it.
        room = entity.entClients.at(ClientKey{12, 3}).cliRoom;
        *room = std::move(state);
    }
    void activate(const wxTreeItemId& item) {
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, gui().rosterTree, item);
        gui().rosterTree->ProcessWindowEvent(event);
    }
    Cell<RoomState> room;
    std::vector<RCliKey> accepted;
};

TEST_F(RosterClick, AWaitingRoomIsAcceptedOnce) {
    withClientRoom(RoomWaiting{RoomInfo{true, {2}}});
    activate(clientItem);
    // The second activation finds RoomAccepting, which does nothing, so exactly one acceptance is
    // recorded.
    activate(clientItem);
    EXPECT_EQ(accepted, (std::vector<RCliKey>{RCliKey{12, 3, 5}}));
    ASSERT_TRUE(std::holds_alternative<RoomAccepting>(*room));
    EXPECT_EQ(std::get<RoomAccepting>(*room).room, (RoomInfo{true, {2}}));
}

TEST_F(RosterClick, AnOpenRoomBringsItsPageToTheFront) {
    // makeCell(0) ties the room to notebook page 0, so activation must select that page.
    withClientRoom(RoomOpen{RoomInfo{}, RoomPage{makeCell(0), RoomGui{}}, {}});
    activate(clientItem);
    EXPECT_EQ(gui().roomBook->GetSelection(), 0);
    EXPECT_TRUE(std::holds_alternative<RoomOpen>(*room));
    EXPECT_TRUE(accepted.empty());
}

TEST_F(RosterClick, OtherRoomsAndOtherItemsDoNothing) {
    const std::vector<RoomState> idleStates = {
        NoRoom{}, RoomAccepting{RoomInfo{}}, RoomTaken{RoomInfo{}},
        RoomOpen{RoomInfo{}, RoomPage{std::nullopt, RoomGui{}}, {}}};
    for (const RoomState& state : idleStates) {
        withClientRoom(state);
        activate(clientItem);
        EXPECT_EQ(room->index(), state.index());
        EXPECT_EQ(gui().roomBook->GetSelection(), 1) << "variant " << state.index();
        EXPECT_TRUE(accepted.empty()) << "variant " << state.index();
        gui().roomBook->DeleteAllPages();
        gui().pageCells->clear();
        // Clearing pages, page cells and roster children lets the next withClientRoom start from
        // an empty shell again, so the page indexes and items of the rounds do not pile up.
        gui().rosterTree->DeleteChildren(gui().rosterRoot);
    }
    // An entity item carries no client ids; a session that is gone is only noted.
    withClientRoom(RoomWaiting{RoomInfo{}});
    activate(gui().rosterTree->GetItemParent(clientItem));
    // With the session reset the client can no longer be looked up; activating its item must
    // record nothing.
    gui().guiSession->reset();
    activate(clientItem);
    EXPECT_TRUE(accepted.empty());
}

TEST_F(RosterClick, LeavesTheTreesOtherEventsToTheirHandlers) {
    withClientRoom(RoomWaiting{RoomInfo{}});
    int seen = 0;
    // These handlers are bound on the frame, so they only count events the tree lets propagate;
    // two counts mean the click handler skipped both.
    frame().Bind(wxEVT_TREE_SEL_CHANGED, [&](wxTreeEvent& e) { ++seen; e.Skip(); });
    frame().Bind(wxEVT_TREE_KEY_DOWN, [&](wxTreeEvent& e) { ++seen; e.Skip(); });
    for (wxEventType type : {wxEVT_TREE_SEL_CHANGED, wxEVT_TREE_KEY_DOWN}) {
        wxTreeEvent event(type, gui().rosterTree, clientItem);
        gui().rosterTree->ProcessWindowEvent(event);
    }
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(std::holds_alternative<RoomWaiting>(*room));
    EXPECT_TRUE(accepted.empty());
}

TEST_F(RosterClick, ADoubleClickStillExpandsAndCollapsesTheItem) {
    fillSignedIn();
    wxTreeCtrl& tree = *gui().rosterTree;
    const wxTreeItemId entity = tree.GetItemParent(clientItem);
    tree.Collapse(entity);
    pumpFor(std::chrono::milliseconds(50));
    auto doubleClick = [&] {
        wxRect rect;
        // textOnly gives the label's rectangle; a point 2 pixels inside its left edge, at half its
        // height, puts the double click on the label.
        ASSERT_TRUE(tree.GetBoundingRect(entity, rect, true));
        wxMouseEvent event(wxEVT_LEFT_DCLICK);
        event.SetPosition(wxPoint(rect.x + 2, rect.y + rect.height / 2));
        event.SetEventObject(&tree);
        tree.ProcessWindowEvent(event);
    };
    doubleClick();
    // Expanding comes from the tree's own double-click handling, so the activation handler must
    // leave it running.
    EXPECT_TRUE(tree.IsExpanded(entity));
    doubleClick();
    EXPECT_FALSE(tree.IsExpanded(entity));
}

}  // namespace
}  // namespace qm::test
