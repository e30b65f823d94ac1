#pragma once
// The "Bill" dialog in which the seller enters a new bill: title, price in USD, description and
// payment type. OK checks the values (checkNewBill): a fault is shown in a message box over the
// dialog and the focus goes to the entry to correct, the dialog staying open with the input in
// place. Cancel, Escape and the close box end it with nothing.

#include <optional>

#include "bills/new_bill_check.h"

class wxWindow;

namespace qm {

// Builds the dialog afresh over `parent`, runs it modally, destroys it and gives the accepted
// values, or nothing when the seller cancelled.
std::optional<NewBillInput> newBillDialog(wxWindow* parent);

}  // namespace qm
