#pragma once
// Leaving a room with its page's Close button: "sellerRoomLeave", and on the server's
// confirmation the page goes and the client's room counts as taken by other sellers.

#include <cstdint>

#include "shell/gui_state.h"

namespace qm {

// Disables Close and sends the leave, the room's state unchanged. When the client is no longer
// known (no session, entity or client) the page is removed at once and nothing is sent. A true
// reply removes this page, whatever the room's state names by then, deactivates another page
// that the state names (the room was opened again meanwhile) and makes the state RoomTaken with
// its room (a NoRoom stays); any other answer, a fault or an unreadable reply included, enables
// Close again.
void leaveRoom(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
               std::int32_t entId);

}  // namespace qm
