#pragma once
// The blinking roster item of a client who waits for a seller: its text colour alternates between
// the configured "blink-on-color" and the normal text colour at each tick of the roster blink
// timer, which runs the step of every entry of the GUI state's blink list.

#include "shell/gui_state.h"

namespace qm {

// Shows the highlight at once and lists the item, newest first, with a phase of its own. An item
// already listed gets a second entry. An item deleted from the tree leaves the list as it goes, so
// no step ever reaches a deleted item.
void blinkRosterItem(GuiState& gui, const wxTreeItemId& item);

// Gives the item the normal text colour and takes every entry of it out of the list; the other
// entries keep their order.
void stopBlinkRosterItem(GuiState& gui, const wxTreeItemId& item);

}  // namespace qm
