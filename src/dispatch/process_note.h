#pragma once
// The GUI's reaction to one server notification. Runs on the GUI thread inside the incoming-item
// dispatcher's guard, which drops whatever it raises.

#include "session/seller_event.h"

namespace qm {

struct GuiState;

void processNote(GuiState& gui, const SellerEvent& event);

}  // namespace qm
