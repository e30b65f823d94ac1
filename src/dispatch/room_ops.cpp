/*
 * Fills RoomOps with the real wx-backed operations, mostly thin adapters. They unpack ClientIds
 * into three ids or reach the roster tree through GuiState. roomOps() keeps the current record in
 * a function-local static built from programRoomOps on first use. RoomOpsSwap puts a replacement
 * in for its lifetime and restores the previous record in its destructor.
 */
#include "dispatch/room_ops.h"

#include <wx/font.h>
#include <wx/html/htmlwin.h>
#include <wx/treectrl.h>

#include "bills/room_bills.h"
#include "rooms/history_view.h"
#include "rooms/room_accept.h"
#include "rooms/room_handlers.h"
#include "rooms/room_page.h"
#include "rooms/roster_blink.h"
#include "rooms/roster_mirror.h"
#include "shell/roster_key.h"
#include "signin/entity_online.h"

namespace qm {

RoomOps programRoomOps() {
    RoomOps ops;
    ops.entityOnline = entityOnline;
    ops.ensureCategoryItem = [](GuiState& gui, const wxTreeItemId& entItem, EntCategories cats,
                                std::int32_t catId) {
        return ensureCategoryItem(*gui.rosterTree, entItem, std::move(cats), catId);
    };
    ops.addClientItem = [](GuiState& gui, const wxTreeItemId& parent, const std::string& label,
                           const RCliKey& key) {
        wxTreeCtrl& tree = *gui.rosterTree;
        // The item gets no images and no data here; the ids are attached right after by
        // setItemData.
        const wxTreeItemId item =
            tree.AppendItem(parent, wxString::FromUTF8(label), -1, -1, nullptr);
        setItemData(tree, item, key);
        // Visitor items are shown in an 8-point italic default font.
        tree.SetItemFont(
            item, wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false,
                         wxEmptyString, wxFONTENCODING_DEFAULT));
        tree.EnsureVisible(item);
        return item;
    };
    ops.removeLeaf = [](GuiState& gui, EntCategories cats, std::int32_t catId,
                        const wxTreeItemId& clientItem) {
        return removeLeaf(*gui.rosterTree, std::move(cats), catId, clientItem);
    };
    ops.deleteItem = [](GuiState& gui, const wxTreeItemId& item) {
        // An item that is not ok is skipped, so deleting an absent item does nothing.
        if (item.IsOk()) gui.rosterTree->Delete(item);
    };
    ops.blinkRosterItem = blinkRosterItem;
    ops.stopBlinkRosterItem = stopBlinkRosterItem;
    ops.acceptRoom = [](GuiState& gui, const ClientIds& c) {
        acceptRoom(gui, c.cliId, c.catId, c.entId);
    };
    ops.buildRoomPage = buildRoomPage;
    ops.roomWindow = [](GuiState& gui, const RoomPage& page, const ClientIds& c) {
        roomWindow(gui, page, c.cliId, c.catId, c.entId);
    };
    ops.deactivateRoomPage = deactivateRoomPage;
    ops.appendLine = [](const RoomGui& page, const std::string& line) {
        appendLine(*page.historyView, line);
    };
    ops.clearHistory = [](const RoomGui& page) {
        // The history is cleared by replacing the whole page with kHistoryStart.
        page.historyView->SetPage(wxString::FromUTF8(std::string(kHistoryStart)));
    };
    ops.putBill = [](GuiState& gui, const ClientIds& c, const BillNote& bill, bool announce) {
        putBill(gui, c.cliId, c.catId, c.entId, bill.billId, bill.entry, announce);
    };
    ops.setBillStatus = [](GuiState& gui, const ClientIds& c, std::int32_t billId,
                           const std::string& status, const std::optional<std::string>& info) {
        setBillStatus(gui, c.cliId, c.catId, c.entId, billId, status, info);
    };
    ops.resetBills = [](GuiState& gui, const ClientIds& c) {
        resetBills(gui, c.cliId, c.catId, c.entId);
    };
    return ops;
}

RoomOps& roomOps() {
    // Built once, on first call; assigning through the returned reference changes what every later
    // reaction uses.
    static RoomOps current = programRoomOps();
    return current;
}

// std::exchange installs the replacement and hands back the previous record to saved_. Nested
// swaps restore correctly when destroyed in reverse order.
RoomOpsSwap::RoomOpsSwap(RoomOps replacement)
    : saved_(std::exchange(roomOps(), std::move(replacement))) {}

RoomOpsSwap::~RoomOpsSwap() {
    roomOps() = std::move(saved_);
}

}  // namespace qm
