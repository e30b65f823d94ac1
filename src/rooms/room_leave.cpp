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

void leaveRoomReply(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                    std::int32_t entId, const std::optional<Value>& result) {
    const bool pageThere = page.pageCell && pageStands(gui, *page.pageCell);
    if (!isTrue(result)) {
        if (pageThere) page.gui.closeButton->Enable();
        return;
    }
    if (pageThere) removeRoomPage(gui, *page.pageCell);
    withEnt(gui, entId, [&](EntityState entity) {
        return withCli(std::move(entity), cliId, catId,
                       [](const wxTreeItemId&, const std::string&, RoomState state) -> RoomState {
                           if (std::holds_alternative<NoRoom>(state)) return state;
                           return RoomTaken{room(state)};
                       });
    });
}

}  // namespace

void leaveRoom(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
               std::int32_t entId) {
    bool known = false;
    guarded("leaveRoom:", [&] {
        withEnt(gui, entId, [&](EntityState entity) {
            return withCli(
                std::move(entity), cliId, catId,
                [&](const wxTreeItemId&, const std::string&, RoomState state) {
                    known = true;
                    page.gui.closeButton->Disable();
                    rpcCall(*gui.guiConn, leaveCall(cliId, catId, entId),
                            [&gui, page, cliId, catId, entId](
                                std::int32_t, std::optional<Value> result, std::optional<Value>) {
                                guarded("leaveRoom:", [&] {
                                    leaveRoomReply(gui, page, cliId, catId, entId, result);
                                });
                            });
                    return state;
                });
        });
    });
    if (!known && page.pageCell) removeRoomPage(gui, *page.pageCell);
}

}  // namespace qm
