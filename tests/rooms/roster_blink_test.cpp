/*
 * Checks roster blinking. blinkRosterItem lights an item at once and puts an entry for it at the
 * front of gui().blinkList, and each rosterBlinkTick flips every listed item between the highlight
 * colour and the window text colour. stopBlinkRosterItem drops all of an item's entries and
 * restores the normal colour. Deleting tree items removes their entries without waiting for a
 * tick. The fixture adds a "Shop" item with two children, a and b, under the roster root.
 */
#include "rooms/roster_blink.h"

#include <wx/settings.h>
#include <wx/treectrl.h>

#include "rooms_window.h"
#include "shell/attention.h"

namespace qm::test {
namespace {

// The tests compare colours exactly, so this must equal the highlight the code uses by default.
const wxColour highlight(0xC0, 0xC0, 0xC0);  // the default "blink-on-color"

class RosterBlink : public RoomsWindow {
  protected:
    void SetUp() override {
        RoomsWindow::SetUp();
        parent = gui().rosterTree->AppendItem(gui().rosterRoot, "Shop");
        a = gui().rosterTree->AppendItem(parent, "a");
        b = gui().rosterTree->AppendItem(parent, "b");
    }
    wxColour colour(const wxTreeItemId& item) { return gui().rosterTree->GetItemTextColour(item); }
    std::vector<wxTreeItemId> listed() {
        std::vector<wxTreeItemId> items;
        for (const BlinkEntry& e : *gui().blinkList) items.push_back(e.item);
        return items;
    }
    // This is read from the system settings, so the expectations hold under whatever theme the
    // display uses.
    const wxColour normal = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    wxTreeItemId parent, a, b;
};

TEST_F(RosterBlink, StartsLitStepsEachTickAndStopsNormal) {
    blinkRosterItem(gui(), a);
    EXPECT_EQ(colour(a), highlight);
    EXPECT_EQ(listed(), (std::vector<wxTreeItemId>{a}));
    rosterBlinkTick(gui());
    EXPECT_EQ(colour(a), normal);
    rosterBlinkTick(gui());
    EXPECT_EQ(colour(a), highlight);

    // b starts lit, and a happens to be lit at this moment too, so from here on the two flip
    // together.
    blinkRosterItem(gui(), b);  // a phase of its own
    EXPECT_EQ(listed(), (std::vector<wxTreeItemId>{b, a}));
    rosterBlinkTick(gui());
    EXPECT_EQ(colour(a), normal);
    EXPECT_EQ(colour(b), normal);
    rosterBlinkTick(gui());
    EXPECT_EQ(colour(a), highlight);
    EXPECT_EQ(colour(b), highlight);

    stopBlinkRosterItem(gui(), a);
    EXPECT_EQ(colour(a), normal);
    EXPECT_EQ(listed(), (std::vector<wxTreeItemId>{b}));
    // Once stopped, a is no longer touched by ticks.
    rosterBlinkTick(gui());
    EXPECT_EQ(colour(a), normal);
    EXPECT_EQ(colour(b), normal);
}

TEST_F(RosterBlink, StartedTwiceStopsOnceAndStoppingAnIdleItemOnlySetsItsColour) {
    blinkRosterItem(gui(), a);
    blinkRosterItem(gui(), b);
    blinkRosterItem(gui(), a);
    // A second start for a adds a new entry at the front and keeps the old one, so a is listed
    // twice.
    EXPECT_EQ(listed(), (std::vector<wxTreeItemId>{a, b, a}));
    // A single stop removes both of a's entries.
    stopBlinkRosterItem(gui(), a);
    EXPECT_EQ(listed(), (std::vector<wxTreeItemId>{b}));
    EXPECT_EQ(colour(a), normal);

    const wxTreeItemId idle = gui().rosterTree->AppendItem(parent, "idle");
    gui().rosterTree->SetItemTextColour(idle, *wxRED);
    // An item that is not listed only has its colour reset; the list stays as it was.
    stopBlinkRosterItem(gui(), idle);
    EXPECT_EQ(colour(idle), normal);
    EXPECT_EQ(listed(), (std::vector<wxTreeItemId>{b}));
}

TEST_F(RosterBlink, ADeletedItemLeavesTheListAtOnce) {
    blinkRosterItem(gui(), a);
    blinkRosterItem(gui(), b);
    blinkRosterItem(gui(), a);
    // Both of a's entries go with the item, before any tick runs.
    gui().rosterTree->Delete(a);
    EXPECT_EQ(listed(), (std::vector<wxTreeItemId>{b}));
    rosterBlinkTick(gui());  // reaches b only
    EXPECT_EQ(colour(b), normal);

    // Deleting the children also deletes b, the last listed item, so the tick that follows finds
    // nothing to reach.
    gui().rosterTree->DeleteChildren(gui().rosterRoot);  // as sign-out empties the roster
    EXPECT_TRUE(listed().empty());
    rosterBlinkTick(gui());
}

}  // namespace
}  // namespace qm::test
