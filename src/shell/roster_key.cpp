/*
 * Stores a client's key on its roster item as item data the tree owns. It reads the key back by
 * type, so items carrying other data or none yield nothing.
 */
#include "shell/roster_key.h"

#include <wx/treectrl.h>

namespace qm {
namespace {

struct ClientItemData : wxTreeItemData {
    explicit ClientItemData(const RCliKey& k) : key(k) {}
    RCliKey key;
};

}  // namespace

void setItemData(wxTreeCtrl& tree, const wxTreeItemId& item, const RCliKey& key) {
    tree.SetItemData(item, new ClientItemData(key));  // the tree deletes it with the item
}

std::optional<RCliKey> getItemData(const wxTreeCtrl& tree, const wxTreeItemId& item) {
    if (!item.IsOk()) return std::nullopt;
    if (auto* data = dynamic_cast<ClientItemData*>(tree.GetItemData(item))) return data->key;
    return std::nullopt;
}

}  // namespace qm
