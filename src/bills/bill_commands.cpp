/*
 * Implements the two bill commands of a room page and the handling of their replies. Each command
 * records the session first and copies what it needs (the open page, or the bill) before running a
 * modal dialog. After the dialog it checks the session again, and then either the page or the
 * bill, before sending anything. Requests go out through rpcCall. Their callbacks capture a
 * GuiState pointer and plain ids, never references into the room, and the reply handlers find the
 * room again by those ids through putBill or setBillStatus.
 */
#include "bills/bill_commands.h"

#include <wx/frame.h>
#include <wx/listctrl.h>

#include "bills/bill_status.h"
#include "bills/bill_view.h"
#include "bills/new_bill_dialog.h"
#include "bills/room_bills.h"
#include "rooms/room_page.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

// The page of the client's open room, copied (the page cell's identity with it).
std::optional<RoomPage> openPageOf(GuiState& gui, std::int32_t cliId, std::int32_t catId,
                                   std::int32_t entId) {
    std::optional<RoomPage> page;
    // If the look-up fails inside guarded, or the room is in any state other than RoomOpen, `page`
    // stays empty and the caller treats the room as not open.
    guarded("newBillCommand: ", [&] {
        withEnt(gui, entId, [&](EntityState entity) {
            return withCli(std::move(entity), cliId, catId,
                           [&](const wxTreeItemId&, const std::string&, RoomState state) {
                               // The callback hands the room's state back unchanged; its only
                               // effect is to take a copy of the open room's page.
                               if (auto* open = std::get_if<RoomOpen>(&state)) page = open->roomGui;
                               return state;
                           });
        });
    });
    return page;
}

bool samePage(GuiState& gui, const RoomPage& before, const std::optional<RoomPage>& now) {
    // Pages are compared by identity rather than content. Both the page cell and the gui must
    // match the copy taken before the dialog.
    if (!now || now->pageCell != before.pageCell || now->gui != before.gui) return false;
    // A page without a cell is judged by that comparison alone; one with a cell must also still
    // stand.
    return !before.pageCell || pageStands(gui, *before.pageCell);
}

void billNewReply(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                  const NewBillInput& input, const std::optional<Value>& result) {
    // Only a ValueInt result counts as the new bill's id. An empty result or any other value type
    // adds nothing to the room.
    const auto* id = result ? std::get_if<ValueInt>(&*result) : nullptr;
    if (!id) return;
    // The entry is built from the input the seller confirmed, not from anything the server sent
    // back; no payment information is attached to it.
    putBill(gui, cliId, catId, entId, id->value,
            BillEntry{input.price, input.paymentType, input.shortdescr, input.descr, "new",
                      std::nullopt},
            true);
}

void sendBillNew(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                 const NewBillInput& input) {
    MethodCall call{"sellerBillNew",
                    {Value(ValueStruct{{{"cliId", Value(ValueInt{cliId})},
                                        {"catId", Value(ValueInt{catId})},
                                        {"entId", Value(ValueInt{entId})},
                                        {"price", Value(ValueDouble{input.price})},
                                        {"paymentType", Value(ValueString{input.paymentType})},
                                        {"shortdescr", Value(ValueString{input.shortdescr})},
                                        {"descr", Value(ValueString{input.descr})}}})}};
    // The callback runs after this function has returned, so it keeps a pointer to gui and copies
    // of the ids and input; billNewReply looks the room up again by those ids.
    GuiState* g = &gui;
    rpcCall(*gui.guiConn, std::move(call),
            [g, cliId, catId, entId, input](std::int32_t, std::optional<Value> result,
                                            std::optional<Value>) {
                billNewReply(*g, cliId, catId, entId, input, result);
            });
}

void billDoneReply(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                   std::int32_t billId, const std::optional<Value>& result) {
    // Only a true result marks the bill done; a false, empty or non-boolean reply leaves its
    // status as it was.
    if (!isTrue(result)) return;
    setBillStatus(gui, cliId, catId, entId, billId, "done", std::nullopt);
}

void sendBillDone(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                  std::int32_t billId) {
    // The request carries only entId and billId; cliId and catId stay in the callback so the reply
    // can find the room.
    MethodCall call{"sellerBillDone",
                    {wrapValue(std::vector<std::pair<std::string, std::int32_t>>{
                        {"entId", entId}, {"billId", billId}})}};
    GuiState* g = &gui;
    rpcCall(*gui.guiConn, std::move(call),
            [g, cliId, catId, entId, billId](std::int32_t, std::optional<Value> result,
                                             std::optional<Value>) {
                billDoneReply(*g, cliId, catId, entId, billId, result);
            });
}

// After the view: the bill is looked up again, and the confirmation is sent only while the
// session that opened the view is still the recorded one and the bill is still open in its room.
void confirmBillPayment(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                        std::int32_t billId, SessionSerial session) {
    guarded("confirmBillPayment: ", [&] {
        if (recordedSession(gui) != session) return;
        std::optional<BillEntry> bill = findBill(gui, cliId, catId, entId, billId);
        // A bill that became done or cancelled while the view was open, or that is gone from the
        // room, sends nothing.
        if (!bill || billIsClosed(bill->status)) return;
        sendBillDone(gui, cliId, catId, entId, billId);
    });
}

}  // namespace

void newBillCommand(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId) {
    // Recorded before the dialog so that a sign-out or a new session during its modal loop stops
    // the request.
    const SessionSerial session = recordedSession(gui);
    const std::optional<RoomPage> page = openPageOf(gui, cliId, catId, entId);
    // A bill accepted for a room that is not open could only be dropped.
    if (!page) return debugLog("newBillCommand: the room is not open");
    // `page` is a copy, so it stays usable whatever the dialog's event loop does to the room.
    std::optional<NewBillInput> input = newBillDialog(gui.mainFrame);
    if (!input) return;
    // Only into the session, and for the page, that the dialog was opened for.
    if (recordedSession(gui) != session ||
        !samePage(gui, *page, openPageOf(gui, cliId, catId, entId)))
        return debugLog("newBillCommand: the room's page is no longer active");
    sendBillNew(gui, cliId, catId, entId, *input);
}

void openBillHandler(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                     wxListCtrl& list, wxListEvent& event) {
    // Other list events are skipped on, so the list's other handlers still receive them.
    if (event.GetEventType() != wxEVT_LIST_ITEM_ACTIVATED) {
        event.Skip();
        return;
    }
    const long row = event.GetIndex();
    // The index is checked against the list's current row count before its item data is read.
    if (row < 0 || row >= list.GetItemCount()) return;
    // The row's item data holds the bill id; it is narrowed back to 32 bits.
    const auto billId = static_cast<std::int32_t>(static_cast<long>(list.GetItemData(row)));
    const SessionSerial session = recordedSession(gui);
    std::optional<BillEntry> bill;
    // The bill is copied before the view opens; after the view, only billId and the recorded
    // session are passed on.
    guarded("openBillHandler: ", [&] { bill = findBill(gui, cliId, catId, entId, billId); });
    if (!bill) return;
    if (billViewDialog(gui.mainFrame, *bill))
        confirmBillPayment(gui, cliId, catId, entId, billId, session);
}

}  // namespace qm
