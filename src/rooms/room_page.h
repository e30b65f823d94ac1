#pragma once
// Room pages in the rooms notebook: accepting a waiting client's room, deactivating a page at
// sign-out (it stays in the notebook, inert, until the seller closes it) and removing a page.

#include "shell/gui_state.h"

#include <cstdint>

namespace qm {

// Queues "sellerRoomAccept" for the client and returns without waiting for the reply.
void acceptRoom(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId);

// Makes the page inert: its close button removes it, the other buttons are disabled and do
// nothing, its input line sends nothing, its bills list is emptied and no longer reacts.
void deactivateRoomPage(GuiState& gui, const PageCell& pageCell, const RoomGui& page);

// Deletes the page at the cell's index and renumbers the pages after it.
void removeRoomPage(GuiState& gui, const PageCell& pageCell);

}  // namespace qm
