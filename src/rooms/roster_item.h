#pragma once
// Roster items: the bold item of an entity, and the ids attached to a client's item, read back
// when the item is activated.

#include "shell/gui_state.h"

#include <optional>
#include <string>

class wxTreeCtrl;

namespace qm {

// Appends a bold item with `label` as the last child of `parent`; entity items are the only bold
// items of the roster.
wxTreeItemId addBoldItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label);

void setItemData(wxTreeCtrl& tree, const wxTreeItemId& item, const RCliKey& key);
// The key attached to `item`; nothing for entity and category items.
std::optional<RCliKey> getItemData(const wxTreeCtrl& tree, const wxTreeItemId& item);

}  // namespace qm
