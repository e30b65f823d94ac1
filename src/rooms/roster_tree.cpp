/*
 * Forwards each RosterTree operation to the wrapped wxTreeCtrl. Labels are converted from UTF-8,
 * and new items get no image and no data.
 */
#include "rooms/roster_tree.h"

#include <wx/treectrl.h>

namespace qm {

wxTreeItemId RosterTreeControl::prependItem(const wxTreeItemId& parent, const std::string& label) {
    return tree_.PrependItem(parent, wxString::FromUTF8(label), -1, -1, nullptr);
}

wxTreeItemId RosterTreeControl::insertItemAfter(const wxTreeItemId& parent,
                                                const wxTreeItemId& previous,
                                                const std::string& label) {
    // This InsertItem overload puts the new item right after the sibling `previous`.
    return tree_.InsertItem(parent, previous, wxString::FromUTF8(label), -1, -1, nullptr);
}

wxTreeItemId RosterTreeControl::parentOf(const wxTreeItemId& item) {
    return tree_.GetItemParent(item);
}

void RosterTreeControl::deleteItem(const wxTreeItemId& item) {
    tree_.Delete(item);
}

std::size_t RosterTreeControl::childCount(const wxTreeItemId& item) {
    // With false, only direct children are counted, not all descendants.
    return tree_.GetChildrenCount(item, false);
}

}  // namespace qm
