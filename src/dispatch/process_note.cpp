#include "dispatch/process_note.h"

#include <string>
#include <variant>

#include "session/engine_conn.h"
#include "shell/gui_state.h"
#include "signin/entity_online.h"

namespace qm {
namespace {

// The served entities of a new sign-in: a fresh session state, then each entity announced.
void onUserSellers(GuiState& gui, const UserSellers& note) {
    *gui.guiSession = SessionState{note.accountId, note.sellers, {}};
    entityOnline(gui, note.sellers);
}

}  // namespace

// Only the list of served entities has a reaction so far; the roster, room and bill reactions
// come with the roster and room pages, and until then each other notification is noted and
// changes nothing.
void processNote(GuiState& gui, const SellerEvent& event) {
    if (const auto* sellers = std::get_if<UserSellers>(&event)) {
        onUserSellers(gui, *sellers);
        return;
    }
    debugLog("processNote: no reaction yet to notification kind " + std::to_string(event.index()));
}

}  // namespace qm
