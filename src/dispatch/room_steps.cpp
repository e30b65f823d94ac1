/*
 * Steps shared around a change of room state: signalling a waiting visitor, and stopping the blink
 * and deactivating any page the new state drops. It also has PageUnderway, which builds a page and
 * deactivates it on destruction unless keep() was called. Every effect goes through roomOps().
 */
#include "dispatch/room_steps.h"

#include <exception>

#include "dispatch/room_transitions.h"
#include "dispatch/sounds.h"
#include "session/engine_conn.h"

namespace qm {

void signalWaiting(GuiState& gui, const wxTreeItemId& item, const ClientIds& ids,
                   bool colleaguesOnline) {
    gui.drawAttention();
    playSound(Sound::ClientOnline);
    roomOps().blinkRosterItem(gui, item);
    // Acceptance is automatic only when no colleague could take the room.
    if (!colleaguesOnline) roomOps().acceptRoom(gui, ids);
}

void retirePage(GuiState& gui, const RoomState& state) {
    if (const auto* open = std::get_if<RoomOpen>(&state); open && open->roomGui.pageCell)
        roomOps().deactivateRoomPage(gui, *open->roomGui.pageCell, open->roomGui.gui);
}

void settleRoom(GuiState& gui, const wxTreeItemId& item, const RoomState& before,
                const RoomState& next) {
    // The blink stops before any dropped page is retired.
    if (endsWaiting(next)) roomOps().stopBlinkRosterItem(gui, item);
    retireDropped(gui, before, next);
}

void retireDropped(GuiState& gui, const RoomState& before, const RoomState& next) {
    if (droppedPage(before, next)) retirePage(gui, before);
}

PageUnderway::PageUnderway(GuiState& gui, const std::string& caption, const ClientIds& ids)
    : gui_(gui), page_(roomOps().buildRoomPage(gui, caption)) {
    // A constructor that throws never runs the destructor, so the page must be deactivated here
    // before rethrowing.
    try {
        roomOps().roomWindow(gui, page_, ids);
    } catch (...) {
        if (page_.pageCell) roomOps().deactivateRoomPage(gui, *page_.pageCell, page_.gui);
        throw;
    }
}

PageUnderway::~PageUnderway() {
    // A kept page, or one without a page cell, is left alone.
    if (kept_ || !page_.pageCell) return;
    // Exceptions are logged, not thrown; a throw from a destructor during unwinding would
    // terminate the program.
    try {
        roomOps().deactivateRoomPage(gui_, *page_.pageCell, page_.gui);
    } catch (const std::exception& e) {
        debugLog(std::string("deactivating a page: ") + e.what());
    }
}

}  // namespace qm
