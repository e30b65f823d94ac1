/*
 * Starts and stops the colour blink of roster items. blinkRosterItem puts a toggling step into the
 * GUI state's blink list, for the roster blink timer to run, and hooks a deletion handler on the
 * tree that drops a deleted item's entries. stopBlinkRosterItem restores the normal colour and
 * drops the item's entries.
 */
#include "rooms/roster_blink.h"

#include <wx/settings.h>
#include <wx/treectrl.h>

#include "session/config.h"
#include "shell/event_slot.h"

namespace qm {
namespace {

wxColour normalColour() {
    return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}

wxColour highlightColour() {
    const Colour c = interfaceBlinkOnColor();
    // The configured colour holds red in bits 16 to 23, green in bits 8 to 15 and blue in bits 0
    // to 7; for example 0xFF8000 gives red 255, green 128, blue 0.
    return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

void forget(std::vector<BlinkEntry>& list, const wxTreeItemId& item) {
    std::erase_if(list, [&](const BlinkEntry& e) { return e.item == item; });
}

// Every deletion of a tree item, by whoever deletes it, takes the item's entries out of the list.
void watchDeletions(wxTreeCtrl& tree, const Cell<std::vector<BlinkEntry>>& blinkList) {
    setHandler(tree, wxEVT_TREE_DELETE_ITEM, wxID_ANY, [blinkList](wxEvent& event) {
        forget(*blinkList, static_cast<wxTreeEvent&>(event).GetItem());
        event.Skip();
    });
}

}  // namespace

void blinkRosterItem(GuiState& gui, const wxTreeItemId& item) {
    watchDeletions(*gui.rosterTree, gui.blinkList);
    // lit starts false, so the immediate step() turns it true and shows the highlight. Each entry
    // captures its own lit cell, which gives it a phase of its own.
    auto lit = makeCell(false);
    wxTreeCtrl* tree = gui.rosterTree;
    auto step = [tree, item, lit] {
        *lit = !*lit;
        tree->SetItemTextColour(item, *lit ? highlightColour() : normalColour());
    };
    step();
    gui.blinkList->insert(gui.blinkList->begin(), BlinkEntry{item, step});
}

void stopBlinkRosterItem(GuiState& gui, const wxTreeItemId& item) {
    gui.rosterTree->SetItemTextColour(item, normalColour());
    forget(*gui.blinkList, item);
}

}  // namespace qm
