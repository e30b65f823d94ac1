/*
 * Sends "sellerRoomAccept" for one client and, when the server answers true, reaches the client's
 * room state through withEnt and withCli and hands it to openRoom, whose returned state is what
 * the look-up keeps. Nothing happens before the reply, and any answer other than true leaves
 * everything as it was.
 */
#include "rooms/room_accept.h"

#include "rooms/room_handlers.h"
#include "rooms/room_page.h"
#include "rooms/roster_blink.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

// Gets the new room state from the current one: NoRoom is returned as is, a RoomOpen whose page
// still stands is returned as is after selecting that page, and any other state gets a new page.
RoomState openRoom(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                   const wxTreeItemId& item, const std::string& label, RoomState state) {
    // Done before any check, so the blinking stops for every outcome, NoRoom included.
    stopBlinkRosterItem(gui, item);
    if (std::holds_alternative<NoRoom>(state)) return state;
    // An empty cell, or one whose page was removed, falls through and builds a fresh page.
    if (auto* open = std::get_if<RoomOpen>(&state);
        open && open->roomGui.pageCell && pageStands(gui, *open->roomGui.pageCell)) {
        selectRoomPage(gui, *open->roomGui.pageCell);
        return state;
    }
    RoomPage page = buildRoomPage(gui, label);
    // Handlers are bound only after buildRoomPage has added the page, so the page is already in
    // the notebook when they are bound.
    roomWindow(gui, page, cliId, catId, entId);
    // room(state) carries over the room from whatever state held it, while the bills map starts
    // empty.
    return RoomOpen{room(state), page, std::map<std::int32_t, BillEntry>{}};
}

}  // namespace

void acceptRoom(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId) {
    MethodCall call{"sellerRoomAccept",
                    {Value(ValueStruct{{{"cliId", Value(ValueInt{cliId})},
                                        {"catId", Value(ValueInt{catId})},
                                        {"entId", Value(ValueInt{entId})}}})}};
    // gui is captured by reference, so the GuiState has to outlive the pending call.
    rpcCall(*gui.guiConn, std::move(call),
            [&gui, cliId, catId, entId](std::int32_t, std::optional<Value> result,
                                        std::optional<Value>) {
                if (!isTrue(result)) return;
                guarded("acceptRoom:", [&] {
                    withEnt(gui, entId, [&](EntityState entity) {
                        return withCli(std::move(entity), cliId, catId,
                                       [&](const wxTreeItemId& item, const std::string& label,
                                           RoomState state) {
                                           return openRoom(gui, cliId, catId, entId, item, label,
                                                           std::move(state));
                                       });
                    });
                });
            });
}

}  // namespace qm
