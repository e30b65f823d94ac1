/*
 * Appends roster items to a tree control, each with no image: a bold entity item, or a client item
 * that carries the client's key as item data.
 */
#include "rooms/roster_item.h"

#include <wx/treectrl.h>

#include "shell/roster_key.h"

namespace qm {

wxTreeItemId addBoldItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label) {
    wxTreeItemId item = tree.AppendItem(parent, wxString::FromUTF8(label), -1, -1, nullptr);
    tree.SetItemBold(item, true);
    return item;
}

wxTreeItemId addItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label,
                     const RCliKey& key) {
    wxTreeItemId item = tree.AppendItem(parent, wxString::FromUTF8(label), -1, -1, nullptr);
    setItemData(tree, item, key);
    return item;
}

}  // namespace qm
