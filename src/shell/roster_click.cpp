/*
 * Turns activating a client's roster item into a change of that client's room cell. The ids on the
 * item select the entity and client cell, and the callback's returned state replaces it. A waiting
 * room is sent the accept request and becomes accepting. An open room's notebook page is selected
 * when its recorded index still names a page. Items without a key do nothing.
 */
#include "shell/roster_click.h"

#include "shell/lookups.h"
#include "shell/roster_key.h"

#include <wx/notebook.h>
#include <wx/treectrl.h>

namespace qm {

void rosterClick(GuiState& gui, const wxTreeItemId& item) {
    std::optional<RCliKey> key = getItemData(*gui.rosterTree, item);
    // Entity and category items carry no key and stop here.
    if (!key) return;
    guarded("rosterClick:", [&] {
        withEnt(gui, key->entId, [&](EntityState entity) {
            return withCli(std::move(entity), key->cliId, key->catId,
                           [&](const wxTreeItemId&, const std::string&, RoomState state) -> RoomState {
                               if (auto* waiting = std::get_if<RoomWaiting>(&state)) {
                                   // The request goes first: its reply can only be matched in a
                                   // later event, once the cell holds RoomAccepting.
                                   runAction(gui.actions.acceptRoom, gui, key->cliId,
                                             key->catId, key->entId);
                                   return RoomAccepting{waiting->room};
                               }
                               if (auto* open = std::get_if<RoomOpen>(&state)) {
                                   if (open->roomGui.pageCell) {
                                       const int page = *open->roomGui.pageCell.value();
                                       // The recorded index may be stale after pages were removed,
                                       // so a negative or out-of-range value is skipped instead of
                                       // selected. For example, index 3 with three pages is out of
                                       // range.
                                       if (page >= 0 && static_cast<size_t>(page) <
                                                            gui.roomBook->GetPageCount())
                                           gui.roomBook->SetSelection(page);
                                   }
                               }
                               // Any other state, RoomAccepting among them, is returned unchanged.
                               return state;
                           });
        });
    });
}

void installRosterClick(GuiState& gui) {
    gui.rosterTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [&gui](wxTreeEvent& event) {
        rosterClick(gui, event.GetItem());
        // Passed on: the tree itself expands or collapses an item on a double click.
        event.Skip();
    });
}

}  // namespace qm
