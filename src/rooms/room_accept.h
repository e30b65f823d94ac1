#pragma once
// Accepting the room a client waits in: "sellerRoomAccept", and on the server's confirmation the
// room's page opens.

#include <cstdint>

#include "shell/gui_state.h"

namespace qm {

// Queues the request and returns at once (the caller sets RoomAccepting). A true reply stops the
// client's blinking and, for a client with a room, builds the room's page with its handlers and
// stores RoomOpen with the room, the page and no bills. A room already open on a page keeps its
// page and bills, and the page is selected; a client whose room is gone (NoRoom) gets no page.
void acceptRoom(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId);

}  // namespace qm
