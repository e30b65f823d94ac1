/*
 * Gives the room tests a RosterTree they can build and inspect without a tree control. Tests make
 * roots and client items with root and append. The code under test makes categories through the
 * overridden calls. The tests then read the shape back through render, exists, categoriesUnder and
 * the two counters. All items live in one map, keyed by a number that is also the pointer value
 * inside the wxTreeItemId.
 */
#pragma once
// A roster tree in memory: items are numbers wrapped in wxTreeItemId, never dereferenced. It
// counts the items made, knows which ones are categories (made through the RosterTree calls) and
// renders a subtree as "label(child child)".

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "rooms/roster_tree.h"
#include "shell/gui_state.h"

namespace qm::test {

class FakeRosterTree final : public RosterTree {
  public:
    // A root gets a default, not-ok parent id and joins no children list, so deleteItem on it has
    // no parent to unlink from.
    wxTreeItemId root(const std::string& label) { return make({}, label, false); }
    // A client item, appended last under `parent`.
    wxTreeItemId append(const wxTreeItemId& parent, const std::string& label) {
        wxTreeItemId item = make(parent, label, false);
        nodes_[key(parent)].children.push_back(key(item));
        return item;
    }

    // Counted as a category; the new item goes before any existing children of `parent`.
    wxTreeItemId prependItem(const wxTreeItemId& parent, const std::string& label) override {
        wxTreeItemId item = make(parent, label, true);
        auto& kids = nodes_.at(key(parent)).children;
        kids.insert(kids.begin(), key(item));
        return item;
    }
    wxTreeItemId insertItemAfter(const wxTreeItemId& parent, const wxTreeItemId& previous,
                                 const std::string& label) override {
        wxTreeItemId item = make(parent, label, true);
        auto& kids = nodes_.at(key(parent)).children;
        // The new category lands directly after `previous`: children [2, 5] with previous 2 become
        // [2, new, 5].
        kids.insert(std::find(kids.begin(), kids.end(), key(previous)) + 1, key(item));
        return item;
    }
    wxTreeItemId parentOf(const wxTreeItemId& item) override { return nodes_.at(key(item)).parent; }
    void deleteItem(const wxTreeItemId& item) override {
        // The node is copied, not referenced, because each recursive deleteItem erases the child
        // from this node's children list and from nodes_ while the loop still walks that list.
        const Node node = nodes_.at(key(item));
        for (std::size_t child : node.children) deleteItem(id(child));
        // Only non-root items are unlinked from a parent; a root's default parent id is not ok.
        if (node.parent.IsOk()) std::erase(nodes_.at(key(node.parent)).children, key(item));
        nodes_.erase(key(item));
        // Counts every removed item, so deleting a category with two clients adds 3.
        ++deleted;
    }
    std::size_t childCount(const wxTreeItemId& item) override {
        return nodes_.at(key(item)).children.size();
    }

    bool exists(const wxTreeItemId& item) const { return nodes_.contains(key(item)); }
    // Leaves render as their bare label; a root "r" with a client "a" and a category "b" holding
    // "c" renders "r(a b(c))".
    std::string render(const wxTreeItemId& item) const {
        const Node& node = nodes_.at(key(item));
        std::string out = node.label;
        if (node.children.empty()) return out;
        out += '(';
        for (std::size_t i = 0; i < node.children.size(); ++i)
            out += (i ? " " : "") + render(id(node.children[i]));
        return out + ')';
    }
    // The category items under `item`, in tree order.
    std::vector<wxTreeItemId> categoriesUnder(const wxTreeItemId& item) const {
        std::vector<wxTreeItemId> out;
        for (std::size_t child : nodes_.at(key(item)).children)
            if (nodes_.at(child).category) out.push_back(id(child));
        return out;
    }

    // Rises with each item made through prependItem or insertItemAfter and never falls on
    // deletion.
    int categoriesMade = 0;
    int deleted = 0;

  private:
    struct Node {
        wxTreeItemId parent;
        std::string label;
        bool category = false;
        std::vector<std::size_t> children;
    };
    static std::size_t key(const wxTreeItemId& item) {
        // Recovers the number stored by id(); the pointer is never followed.
        return reinterpret_cast<std::size_t>(item.GetID());
    }
    static wxTreeItemId id(std::size_t key) { return wxTreeItemId(reinterpret_cast<void*>(key)); }
    wxTreeItemId make(const wxTreeItemId& parent, const std::string& label, bool category) {
        // Keys start at 1 and are never reused, so no item gets a null id, which would not be ok
        // and would look like "no parent".
        const std::size_t k = next_++;
        nodes_[k] = Node{parent, label, category, {}};
        if (category) ++categoriesMade;
        return id(k);
    }

    std::map<std::size_t, Node> nodes_;
    std::size_t next_ = 1;
};

}  // namespace qm::test
