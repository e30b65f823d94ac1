#pragma once
// Inviting a colleague into a room with its page's Invite button: a pop-up menu of the entity's
// colleagues online who are not in the room; choosing one sends "sellerRoomInvitePeer". The
// reply is not looked at: the room's sellers change by the notifications that follow.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/gui_state.h"

namespace qm {

// The colleagues (seller id, nick) whose id is not among the room's sellers, by ascending id.
std::vector<std::pair<std::int32_t, std::string>> inviteCandidates(
    const std::map<std::int32_t, std::string>& colleagues,
    const std::vector<std::int32_t>& sellers);

// Looks the room up and, only when it is open, pops the menu up under the page's Invite button,
// after the look-up has ended; no state changes.
void showInviteMenu(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                    std::int32_t entId);

// Sends the invitation of one colleague; whatever the reply, nothing changes.
void invitePeer(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                std::int32_t peerId);

}  // namespace qm
