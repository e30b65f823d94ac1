#pragma once
// Activating a client's roster item (double click or Enter): a waiting room is accepted, an open
// room's page is brought to the front. Other items and other tree events are left alone.

#include "shell/gui_state.h"

namespace qm {

// Connects the handler for item activation on the roster tree. The activation is passed on, so
// the tree keeps its own handling of it (a double click expands or collapses the item), and the
// tree's other events (selection, keyboard navigation) are left alone.
void installRosterClick(GuiState& gui);

// What activating `item` does; failures go to debugLog.
void rosterClick(GuiState& gui, const wxTreeItemId& item);

}  // namespace qm
