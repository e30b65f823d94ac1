#include "rooms/roster_item.h"

#include <wx/treectrl.h>

namespace qm {
namespace {

struct ClientItemData : wxTreeItemData {
    explicit ClientItemData(const RCliKey& k) : key(k) {}
    RCliKey key;
};

}  // namespace

wxTreeItemId addBoldItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label) {
    wxTreeItemId item = tree.AppendItem(parent, wxString::FromUTF8(label), -1, -1, nullptr);
    tree.SetItemBold(item, true);
    return item;
}

void setItemData(wxTreeCtrl& tree, const wxTreeItemId& item, const RCliKey& key) {
    tree.SetItemData(item, new ClientItemData(key));  // the tree deletes it with the item
}

std::optional<RCliKey> getItemData(const wxTreeCtrl& tree, const wxTreeItemId& item) {
    if (!item.IsOk()) return std::nullopt;
    if (auto* data = dynamic_cast<ClientItemData*>(tree.GetItemData(item))) return data->key;
    return std::nullopt;
}

}  // namespace qm
