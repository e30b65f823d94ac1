#pragma once
// What a room page's bill controls do (the room page binds them through the GUI actions
// newBillCommand and openBillHandler, which the program fills with these): the Bill button opens
// the new-bill dialog and sends the accepted bill as "sellerBillNew"; activating a row of the bills
// list opens the bill's view, whose confirmation sends "sellerBillDone". The server's replies put
// the bill into the room (status "new", announced) or mark it "done".
//
// A modal dialog runs its own event loop, in which notifications and replies are handled: they
// may replace the room's state, close the room or sign the seller out. So no handler keeps a
// reference into the session's maps across a dialog: what a dialog needs is copied first, and
// after it the room is looked up again. A request goes out only if its room still stands as it
// did (same session, same open page; for a confirmation, the bill still there and still open);
// otherwise nothing is sent and nothing is shown. A failed look-up goes to debugLog.

#include <cstdint>

#include "shell/gui_state.h"

class wxListCtrl;
class wxListEvent;

namespace qm {

// The Bill button: the new-bill dialog, then the request. While the client's room is not open
// (or the look-up fails) no dialog opens.
void newBillCommand(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId);

// The bills list's handler: acts on the activation of a row (double-click or Enter) only, and
// opens the view of the bill whose id the row carries. Nothing of `list` is used after the view.
void openBillHandler(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                     wxListCtrl& list, wxListEvent& event);

}  // namespace qm
