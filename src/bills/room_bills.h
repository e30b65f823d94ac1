#pragma once
// The bills of an open room: the rows of its page's bills list (one row a bill: its id, title and
// price, in the colour of its status, with the bill id as item data) and the bill map of its
// RoomOpen state, kept in step. Each operation finds the room through withEnt and withCli and acts
// only while the room is open with its bill map present; otherwise nothing changes (a look-up
// miss goes to debugLog). The list changes and the history line come first; the room's cell gets
// the new state when the look-up's update returns. GUI thread only.
//
// Callers: the reply to "sellerBillNew" and the bill notifications put bills; status
// notifications and the reply to "sellerBillDone" set statuses; the reply to "sellerGetBills"
// resets the room's bills.

#include <cstdint>
#include <optional>
#include <string>

#include "shell/gui_state.h"

class wxListCtrl;

namespace qm {

// Gives row `row` of `list` the colour of `status`; its texts and item data stay.
void showBillRow(wxListCtrl& list, long row, const std::string& status);

// Appends the history line of a bill event to the page's history view: the status's configured
// template (billTemplate) with the bill id for "%n" and nothing for "%t".
void billEventText(const RoomGui& page, const std::string& status, std::int32_t billId);

// Files `bill` under `billId` in the room's map, replacing an entry with that id, and shows it:
// a row the list already has for the id is rewritten in place (texts and colour), otherwise a
// row is appended. With `announce` the history line of the bill's status follows.
void putBill(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
             std::int32_t billId, const BillEntry& bill, bool announce);

// Recolours every row of the bill for `status`, appends the status's history line (also for a
// bill the room does not hold) and gives the map's entry, if any, the status and, when `mInfo`
// is given, that payment information (else it keeps its own).
void setBillStatus(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                   std::int32_t billId, const std::string& status,
                   const std::optional<std::string>& mInfo);

// The room's bills start afresh: an open room gets an empty bill map, replacing any it had, and
// its list's rows are deleted first, so list and map never disagree.
void resetBills(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId);

// The bill of an open room as it stands now, for the bill view and its confirmation; nothing
// when the room is not open, has no bill map or does not hold the bill.
std::optional<BillEntry> findBill(GuiState& gui, std::int32_t cliId, std::int32_t catId,
                                  std::int32_t entId, std::int32_t billId);

}  // namespace qm
