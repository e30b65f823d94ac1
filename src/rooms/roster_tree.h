#pragma once
// The few operations of the roster tree control that the roster mirror uses, behind an interface
// so that the mirror also runs against a fake tree in tests. RosterTreeControl is the real one.

#include <wx/treebase.h>

#include <string>

class wxTreeCtrl;

namespace qm {

class RosterTree {
  public:
    virtual ~RosterTree() = default;
    // A new item with `label` (no image, no data) as the first child of `parent`.
    virtual wxTreeItemId prependItem(const wxTreeItemId& parent, const std::string& label) = 0;
    // A new item with `label` under `parent`, right after its child `previous`.
    virtual wxTreeItemId insertItemAfter(const wxTreeItemId& parent, const wxTreeItemId& previous,
                                         const std::string& label) = 0;
    virtual wxTreeItemId parentOf(const wxTreeItemId& item) = 0;
    // Deletes the item with everything under it.
    virtual void deleteItem(const wxTreeItemId& item) = 0;
    // The number of the item's direct children.
    virtual std::size_t childCount(const wxTreeItemId& item) = 0;
};

class RosterTreeControl final : public RosterTree {
  public:
    explicit RosterTreeControl(wxTreeCtrl& tree) : tree_(tree) {}
    wxTreeItemId prependItem(const wxTreeItemId& parent, const std::string& label) override;
    wxTreeItemId insertItemAfter(const wxTreeItemId& parent, const wxTreeItemId& previous,
                                 const std::string& label) override;
    wxTreeItemId parentOf(const wxTreeItemId& item) override;
    void deleteItem(const wxTreeItemId& item) override;
    std::size_t childCount(const wxTreeItemId& item) override;

  private:
    wxTreeCtrl& tree_;
};

}  // namespace qm
