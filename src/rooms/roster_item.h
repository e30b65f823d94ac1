#pragma once
// Roster items that are not category items: the bold item of an entity and the item of a client,
// which carries the client's ids (shell/roster_key.h reads them back when it is activated).

#include <string>

#include "shell/gui_state.h"

class wxTreeCtrl;

namespace qm {

// Appends a bold item with `label` as the last child of `parent`; entity items are the only bold
// items of the roster.
wxTreeItemId addBoldItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label);

// Appends a client's item with `label` as the last child of `parent` (its category item), the
// client's ids attached before the item is handed back.
wxTreeItemId addItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label,
                     const RCliKey& key);

}  // namespace qm
