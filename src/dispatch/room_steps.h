#pragma once
// Steps that several reactions share: the signals that a visitor waits, and what must follow any
// change of a visitor's room state before it is stored.

#include "dispatch/room_ops.h"
#include "shell/gui_state.h"

namespace qm {

// The visitor waits for a seller: attention, the "client-online" sound, the blinking item; with no
// colleague online the room is accepted at once.
void signalWaiting(GuiState& gui, const wxTreeItemId& item, const ClientIds& ids,
                   bool colleaguesOnline);

// Before `next` replaces `before`: a room open or taken waits for nobody, so the item stops
// blinking; then retireDropped.
void settleRoom(GuiState& gui, const wxTreeItemId& item, const RoomState& before,
                const RoomState& next);

// A page that `next` no longer holds is deactivated: no page stays live without a state that
// refers to it.
void retireDropped(GuiState& gui, const RoomState& before, const RoomState& next);

// Deactivates the room page of a state, if it has one.
void retirePage(GuiState& gui, const RoomState& state);

// Builds a visitor's room page with its handlers; when a later step of the reaction fails, the
// page is deactivated before the failure goes on.
class PageUnderway {
  public:
    PageUnderway(GuiState& gui, const std::string& caption, const ClientIds& ids);
    ~PageUnderway();
    PageUnderway(const PageUnderway&) = delete;
    PageUnderway& operator=(const PageUnderway&) = delete;

    const RoomPage& page() const { return page_; }
    // The state that holds the page is about to be stored: it stays live.
    void keep() { kept_ = true; }

  private:
    GuiState& gui_;
    RoomPage page_;
    bool kept_ = false;
};

}  // namespace qm
