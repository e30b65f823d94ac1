#pragma once
// The ids attached to a client's roster item, read back when the item is activated. Entity and
// category items carry none.

#include "shell/gui_state.h"

#include <optional>

class wxTreeCtrl;

namespace qm {

void setItemData(wxTreeCtrl& tree, const wxTreeItemId& item, const RCliKey& key);
// The key attached to `item`; nothing for entity and category items.
std::optional<RCliKey> getItemData(const wxTreeCtrl& tree, const wxTreeItemId& item);

}  // namespace qm
