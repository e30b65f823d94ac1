#include "signin/sign_out.h"

#include "rooms/room_page.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "shell/gui_state.h"
#include "shell/lookups.h"
#include "signin/sign_button.h"

#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/treectrl.h>

namespace qm {
namespace {

// Deactivates the page of every open room, each on its own: one client whose state cannot be
// read does not keep the pages after it active.
void deactivatePages(GuiState& gui, const SessionState& sess) {
    for (const auto& [entId, entityCell] : sess.sessEntities) {
        if (!entityCell) continue;
        for (const auto& [key, client] : entityCell->entClients) {
            guarded("signOut:", [&] {
                if (auto* open = std::get_if<RoomOpen>(client.cliRoom.get()))
                    if (open->roomGui.pageCell)
                        deactivateRoomPage(gui, *open->roomGui.pageCell, open->roomGui.gui);
            });
        }
    }
}

void resetWindow(GuiState& gui) {
    gui.mainFrame->SetLabel(wxString::FromUTF8(stringsTitle()));
    offerSignIn(gui);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    for (const BlinkEntry& entry : *gui.blinkList)
        if (entry.item.IsOk()) gui.rosterTree->SetItemTextColour(entry.item, text);
    gui.blinkList->clear();
    gui.rosterTree->DeleteChildren(gui.rosterRoot);
    // The roster items the session state refers to are gone, so the state goes whatever the
    // page deactivation meets.
    if (*gui.guiSession) {
        SessionState ended = std::move(**gui.guiSession);
        gui.guiSession->reset();
        deactivatePages(gui, ended);
    } else {
        debugLog("signOut: Not initialised");
    }
}

}  // namespace

void signOut(GuiState& gui, const std::function<void()>& followUp) {
    closeSession(*gui.guiConn, [&] {
        resetWindow(gui);
        if (followUp) followUp();
    });
}

}  // namespace qm
