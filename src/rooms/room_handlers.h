#pragma once
// The behaviour of a room page, bound by roomWindow right after the page is built for a room the
// seller is in: Send and Return send the input line, Invite offers the colleagues online, Close
// leaves the room, Bill and the bills list start the bill commands (actions of the GUI state,
// filled in with the bills' own). Each handler runs as a page handler (room_page.h): a failed
// look-up of the session, entity or client goes to debugLog and does nothing else.

#include <cstdint>
#include <string>

#include "shell/gui_state.h"

namespace qm {

// Binds the page's Send, input line, Invite, Close, Bill and bills list, in this order, replacing
// whatever they ran before.
void roomWindow(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                std::int32_t entId);

// What Return does in the input line: alone it sends; with Alt it adds a line feed at the end;
// with Shift or Control (no Alt) the text control handles it, as every other key.
enum class InputKey { PassOn, Send, AddLineFeed };
InputKey inputKeyAction(int keyCode, bool alt, bool shift, bool control);

// Sends `text` (nothing when empty) as "sellerMessage", to be confirmed by the server. The
// confirmation shows the seller's own line on this page and takes the sent text off the start of
// its input line, keeping what was typed meanwhile; nothing once the page is gone.
void sendRoomLine(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                  std::int32_t entId, const std::string& text);

}  // namespace qm
