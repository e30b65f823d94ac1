/*
 * Builds the Invite pop-up menu and sends the invitation. showInviteMenu reads the entity's
 * colleagues and the open room's sellers during the look-up, but only prepares a closure there.
 * The menu is shown after withEnt has returned. Each item remembers the session that was current
 * when the menu was built and calls invitePeer only if that session is still current.
 */
#include "rooms/room_invite.h"

#include <wx/button.h>
#include <wx/control.h>
#include <wx/menu.h>

#include <algorithm>
#include <functional>

#include "platform/platform.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {

// Checks every colleague against the sellers with a linear search. The map's order gives ascending
// ids. For example, colleagues {3:"a", 5:"b", 8:"c"} with sellers {5} give [(3,"a"), (8,"c")].
std::vector<std::pair<std::int32_t, std::string>> inviteCandidates(
    const std::map<std::int32_t, std::string>& colleagues,
    const std::vector<std::int32_t>& sellers) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (const auto& [id, nick] : colleagues)
        if (std::ranges::find(sellers, id) == sellers.end()) out.emplace_back(id, nick);
    return out;
}

void showInviteMenu(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                    std::int32_t entId) {
    // The menu runs a loop of its own, so it pops up only after the look-up has written its
    // cells back.
    std::function<void()> popUp = [] {};
    withEnt(gui, entId, [&](EntityState entity) {
        // The colleagues are copied before the entity is moved into withCli, since the moved-from
        // entity cannot be read afterwards.
        const auto colleagues = entity.entColleagues;
        return withCli(
            std::move(entity), cliId, catId,
            [&](const wxTreeItemId&, const std::string&, RoomState state) {
                if (auto* open = std::get_if<RoomOpen>(&state)) {
                    // Candidates and the session are computed now, inside the look-up, and the
                    // closure holds copies of them.
                    popUp = [&gui, page, cliId, catId, entId,
                             candidates = inviteCandidates(colleagues, open->room.roomSellers),
                             session = recordedSession(gui)] {
                        wxMenu menu("", wxMENU_TEAROFF);
                        // With no candidates the menu still pops up, empty.
                        for (const auto& [peerId, nick] : candidates) {
                            // The toolkit reads "&" in a menu label as a mnemonic mark; the
                            // nick shows as it is.
                            wxMenuItem* item = menu.Append(
                                wxID_ANY, wxControl::EscapeMnemonics(wxString::FromUTF8(nick)));
                            menu.Bind(
                                wxEVT_MENU,
                                [&gui, cliId, catId, entId, peerId, session](wxCommandEvent&) {
                                    // A sign-out or reconnection inside the menu's loop: the
                                    // pick goes to no other session.
                                    if (recordedSession(gui) == session)
                                        invitePeer(gui, cliId, catId, entId, peerId);
                                },
                                item->GetId());
                        }
                        // The button's rectangle is in its parent pagePanel's coordinates, the
                        // same window the menu is popped on. The menu opens one pixel below the
                        // button's bottom-left corner.
                        const wxRect button = page.gui.inviteButton->GetRect();
                        platform().popupMenu(*page.gui.pagePanel, menu,
                                             wxPoint(button.x, button.GetBottom() + 1));
                    };
                }
                // Returned unchanged: building the menu alters no state.
                return state;
            });
    });
    popUp();
}

void invitePeer(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                std::int32_t peerId) {
    // The empty callback drops the reply, whatever it is.
    rpcCall(*gui.guiConn,
            MethodCall{"sellerRoomInvitePeer",
                       {Value(ValueStruct{{{"cliId", Value(ValueInt{cliId})},
                                           {"catId", Value(ValueInt{catId})},
                                           {"entId", Value(ValueInt{entId})},
                                           {"peerId", Value(ValueInt{peerId})}}})}},
            [](std::int32_t, std::optional<Value>, std::optional<Value>) {});
}

}  // namespace qm
