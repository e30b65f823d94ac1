#pragma once
// Roster items: the bold item of an entity. The ids attached to a client's item are the shell's
// (shell/roster_key.h), since activating an item reads them there.

#include "shell/gui_state.h"

#include <string>

class wxTreeCtrl;

namespace qm {

// Appends a bold item with `label` as the last child of `parent`; entity items are the only bold
// items of the roster.
wxTreeItemId addBoldItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label);

}  // namespace qm
