#include "rooms/roster_item.h"

#include <wx/treectrl.h>

namespace qm {

wxTreeItemId addBoldItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& label) {
    wxTreeItemId item = tree.AppendItem(parent, wxString::FromUTF8(label), -1, -1, nullptr);
    tree.SetItemBold(item, true);
    return item;
}

}  // namespace qm
