/*
 * Keeps the bills list of an open room's page and the room's bill map in step. Each writer except
 * resetBills goes through withRoomBills, which reaches the room's RoomState through withEnt and
 * withCli and runs its action only on a RoomOpen with a bill map. Rows are found again by their
 * item data, which holds the bill id, and a row's colour comes from its status through billColour.
 * resetBills needs no bill map and creates one.
 */
#include "bills/room_bills.h"

#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>

#include <map>

#include "bills/bill_text.h"
#include "rooms/history_view.h"
#include "rooms/line_template.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

using BillMap = std::map<std::int32_t, BillEntry>;

// Runs `act` on the page and the bill map of the client's open room; the state it leaves is
// stored when the look-up returns.
template <class Act>
void withRoomBills(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                   Act&& act) {
    withEnt(gui, entId, [&](EntityState entity) {
        return withCli(
            std::move(entity), cliId, catId,
            [&](const wxTreeItemId&, const std::string&, RoomState state) {
                // std::get_if gives null for any state other than RoomOpen, so closed rooms fall
                // through to the log line.
                auto* open = std::get_if<RoomOpen>(&state);
                if (open && open->bills)
                    act(open->roomGui.gui, *open->bills);
                else
                    debugLog("bills: room " + std::to_string(cliId) + " not open with bills");
                // state is the look-up's own copy, and act's changes to its bill map live in it.
                // Returning it is what hands those changes back.
                return state;
            });
    });
}

wxColour statusColour(const std::string& status) {
    // The colour arrives packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
    // 0x336699 gives (0x33, 0x66, 0x99).
    const Colour c = billColour(status);
    return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

bool rowHoldsBill(const wxListCtrl& list, long row, std::int32_t billId) {
    // The item data was set to the bill id by writeBillRow, so this comparison is the only way
    // rows are matched to bills.
    return static_cast<long>(list.GetItemData(row)) == billId;
}

void writeBillRow(wxListCtrl& list, long row, std::int32_t billId, const BillEntry& bill) {
    // The columns hold the id, the short description and the price as printfDouble formats it. The
    // item data set below is what later look-ups match on.
    list.SetItem(row, 0, wxString::FromUTF8(std::to_string(billId)));
    list.SetItem(row, 1, wxString::FromUTF8(bill.shortdescr));
    list.SetItem(row, 2, wxString::FromUTF8(printfDouble(bill.price)));
    list.SetItemData(row, billId);
    showBillRow(list, row, bill.status);
}

}  // namespace

void showBillRow(wxListCtrl& list, long row, const std::string& status) {
    list.SetItemTextColour(row, statusColour(status));
}

void billEventText(const RoomGui& page, const std::string& status, std::int32_t billId) {
    const std::string line = fillTemplate(std::to_string(billId), "", billTemplate(status));
    // A page without a history view gets no line; the template is still filled.
    if (page.historyView) appendLine(*page.historyView, line);
}

void putBill(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
             std::int32_t billId, const BillEntry& bill, bool announce) {
    withRoomBills(gui, cliId, catId, entId, [&](const RoomGui& page, BillMap& bills) {
        wxListCtrl& list = *page.billsList;
        bool shown = false;
        // Every row carrying the id is rewritten, not only the first, so duplicate rows cannot
        // drift apart.
        for (long row = 0; row < list.GetItemCount(); ++row) {
            if (!rowHoldsBill(list, row, billId)) continue;
            writeBillRow(list, row, billId, bill);
            shown = true;
        }
        if (!shown) {
            // The new row goes at the end with an empty label, and writeBillRow fills all of its
            // columns.
            const long row = list.InsertItem(list.GetItemCount(), wxString());
            writeBillRow(list, row, billId, bill);
        }
        // The history line uses the incoming bill's status, before the map entry is replaced.
        if (announce) billEventText(page, bill.status, billId);
        bills.insert_or_assign(billId, bill);
    });
}

void setBillStatus(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                   std::int32_t billId, const std::string& status,
                   const std::optional<std::string>& mInfo) {
    withRoomBills(gui, cliId, catId, entId, [&](const RoomGui& page, BillMap& bills) {
        wxListCtrl& list = *page.billsList;
        // If no row holds the bill, the list is left unchanged.
        for (long row = 0; row < list.GetItemCount(); ++row)
            if (rowHoldsBill(list, row, billId)) showBillRow(list, row, status);
        billEventText(page, status, billId);
        if (auto found = bills.find(billId); found != bills.end()) {
            found->second.status = status;
            // Without mInfo the entry keeps the payment information it had.
            if (mInfo) found->second.mInfo = mInfo;
        }
    });
}

void resetBills(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId) {
    withEnt(gui, entId, [&](EntityState entity) {
        return withCli(std::move(entity), cliId, catId,
                       [&](const wxTreeItemId&, const std::string&, RoomState state) {
                           // Unlike withRoomBills, this needs only RoomOpen, so a room without a
                           // bill map gets one here.
                           if (auto* open = std::get_if<RoomOpen>(&state)) {
                               if (open->roomGui.gui.billsList)
                                   open->roomGui.gui.billsList->DeleteAllItems();
                               // emplace() destroys any existing map and constructs an empty one.
                               open->bills.emplace();
                           }
                           return state;
                       });
    });
}

std::optional<BillEntry> findBill(GuiState& gui, std::int32_t cliId, std::int32_t catId,
                                  std::int32_t entId, std::int32_t billId) {
    std::optional<BillEntry> found;
    // The entry is copied out. found stays empty whenever withRoomBills does not run the action.
    withRoomBills(gui, cliId, catId, entId, [&](const RoomGui&, BillMap& bills) {
        if (auto it = bills.find(billId); it != bills.end()) found = it->second;
    });
    return found;
}

}  // namespace qm
