#pragma once
// The read-only "Bill" view of one bill: title, price and description, and for a bill not paid
// by credit card its payment type and the payment information the visitor gave, if any. An open
// bill (neither done nor cancelled) that is not a credit-card bill also offers "Confirm payment"
// beside "Close".

#include "shell/gui_state.h"

class wxWindow;

namespace qm {

// Builds the view of `bill` over `parent`, runs it modally and destroys it; true only when the
// seller pressed "Confirm payment". Close, Escape and the close box give false.
bool billViewDialog(wxWindow* parent, const BillEntry& bill);

}  // namespace qm
