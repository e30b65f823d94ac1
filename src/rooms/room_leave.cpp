/*
 * Leaves a room from its page. leaveRoom disables Close and queues "sellerRoomLeave" from inside
 * the client look-up. leaveRoomReply then either enables Close again or removes the page and sets
 * the client's state to RoomTaken. retireOtherPage takes care of a second page for the same room
 * that was opened while the leave was pending.
 */
#include "rooms/room_leave.h"

#include <wx/button.h>

#include "rooms/room_page.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

MethodCall leaveCall(std::int32_t cliId, std::int32_t catId, std::int32_t entId) {
    return MethodCall{"sellerRoomLeave",
                      {Value(ValueStruct{{{"cliId", Value(ValueInt{cliId})},
                                          {"catId", Value(ValueInt{catId})},
                                          {"entId", Value(ValueInt{entId})}}})}};
}

// The room may have been opened again on another page while the leave was on its way; the
// seller is out of the room now, so that page must not stay live without a state behind it.
void retireOtherPage(GuiState& gui, const RoomPage& leaving, const RoomState& state) {
    const auto* open = std::get_if<RoomOpen>(&state);
    // Cells are compared as the same shared cell, not by their index. An empty cell, or this very
    // page's cell, leaves nothing to retire.
    if (!open || !open->roomGui.pageCell || open->roomGui.pageCell == leaving.pageCell) return;
    deactivateRoomPage(gui, *open->roomGui.pageCell, open->roomGui.gui);
}

void leaveRoomReply(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                    std::int32_t entId, const std::optional<Value>& result) {
    // Checked once, before any removal, because removeRoomPage below changes which pages stand.
    const bool pageThere = page.pageCell && pageStands(gui, *page.pageCell);
    if (!isTrue(result)) {
        if (pageThere) page.gui.closeButton->Enable();
        return;
    }
    // The page is removed before the state update. While a handler of this page is still running,
    // the removal waits for it.
    if (pageThere) removeRoomPage(gui, *page.pageCell);
    withEnt(gui, entId, [&](EntityState entity) {
        return withCli(std::move(entity), cliId, catId,
                       [&](const wxTreeItemId&, const std::string&, RoomState state) -> RoomState {
                           if (std::holds_alternative<NoRoom>(state)) return state;
                           retireOtherPage(gui, page, state);
                           // Every state except NoRoom becomes RoomTaken with its room, which
                           // drops any page reference and bills it held.
                           return RoomTaken{room(state)};
                       });
    });
}

}  // namespace

void leaveRoom(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
               std::int32_t entId) {
    // Stays false when no session, entity or client is found, because the inner callback is never
    // reached.
    bool known = false;
    guarded("leaveRoom:", [&] {
        withEnt(gui, entId, [&](EntityState entity) {
            return withCli(
                std::move(entity), cliId, catId,
                [&](const wxTreeItemId&, const std::string&, RoomState state) {
                    known = true;
                    // Disabled before the call is queued, so Close cannot send a second leave
                    // while the reply is pending.
                    page.gui.closeButton->Disable();
                    // A fault reaches the handler too: it must enable Close again.
                    rpcCall(
                        *gui.guiConn, leaveCall(cliId, catId, entId),
                        [&gui, page, cliId, catId, entId](std::int32_t, std::optional<Value> result,
                                                          std::optional<Value>) {
                            guarded("leaveRoom:", [&] {
                                leaveRoomReply(gui, page, cliId, catId, entId, result);
                            });
                        },
                        FailedReply::AsNoResult);
                    return state;
                });
        });
    });
    // A page without a cell is left as it is here.
    if (!known && page.pageCell) removeRoomPage(gui, *page.pageCell);
}

}  // namespace qm
