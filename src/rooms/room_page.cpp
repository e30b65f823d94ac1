#include "rooms/room_page.h"

#include "session/engine_conn.h"
#include "shell/event_slot.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <vector>

namespace qm {

void acceptRoom(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId) {
    MethodCall call{"sellerRoomAccept",
                    {Value(ValueStruct{{{"cliId", Value(ValueInt{cliId})},
                                        {"catId", Value(ValueInt{catId})},
                                        {"entId", Value(ValueInt{entId})}}})}};
    // Building the room page from the reply comes with the room pages themselves; until then the
    // reply is noted and nothing is opened.
    rpcCall(*gui.guiConn, std::move(call), [](std::int32_t, std::optional<Value>, std::optional<Value>) {
        debugLog("acceptRoom: room pages are not built in this version");
    });
}

void deactivateRoomPage(GuiState& gui, const PageCell& pageCell, const RoomGui& page) {
    if (page.closeButton)
        setButtonCommand(*page.closeButton, [&gui, pageCell] { removeRoomPage(gui, pageCell); });
    for (wxButton* button : {page.sendButton, page.inviteButton, page.billButton}) {
        if (!button) continue;
        setButtonCommand(*button, [] {});
        button->Disable();
    }
    if (page.inputLine)
        setHandler(*page.inputLine, wxEVT_KEY_DOWN, wxID_ANY, [](wxEvent& e) { e.Skip(); });
    if (page.billsList) {
        for (wxEventType type : {wxEVT_LIST_ITEM_ACTIVATED, wxEVT_LIST_ITEM_SELECTED})
            setHandler(*page.billsList, type, wxID_ANY, [](wxEvent&) {});
        page.billsList->DeleteAllItems();
    }
}

void removeRoomPage(GuiState& gui, const PageCell& pageCell) {
    const int index = *pageCell;
    if (gui.roomBook && index >= 0 && static_cast<size_t>(index) < gui.roomBook->GetPageCount())
        gui.roomBook->DeletePage(index);
    // The removed page's own cell leaves the list, so no later renumbering can point it at
    // another page.
    std::erase(*gui.pageCells, pageCell);
    for (const PageCell& cell : *gui.pageCells)
        if (*cell > index) --*cell;
}

}  // namespace qm
