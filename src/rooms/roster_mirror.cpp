/*
 * Keeps one entity's category items in the roster tree in step with the mirror of RCli nodes.
 * ensureCategoryItem looks up a category's path; when the category has no item, insertOrdered
 * walks the mirror level by level, reusing nodes matched by id and making items for the rest.
 * removeLeaf deletes a client item and the category items this empties, then cuts the topmost
 * deleted node out of the mirror. Each function takes the structure by value and returns the
 * updated copy.
 */
#include "rooms/roster_mirror.h"

#include <algorithm>
#include <optional>
#include <string>

namespace qm {
namespace {

// The positions leading to the node whose item is `item`, level by level.
std::optional<std::vector<std::size_t>> findNode(const std::vector<RCli>& nodes,
                                                 const wxTreeItemId& item) {
    // The search is depth-first: a node's whole sub-tree is searched before its next sibling. The
    // path starts with the top-level index, e.g. {2, 0} for the first child of the third top node.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].item == item) return std::vector<std::size_t>{i};
        if (auto below = findNode(nodes[i].children, item)) {
            below->insert(below->begin(), i);
            return below;
        }
    }
    return std::nullopt;
}

// Takes the node at `path` out of the mirror and gives it back with its sub-tree.
RCli takeNode(std::vector<RCli>& nodes, std::span<const std::size_t> path) {
    // Each call descends one level. Only the last index is erased, from its parent's children, so
    // the siblings after it move down by one.
    if (path.size() > 1) return takeNode(nodes[path[0]].children, path.subspan(1));
    RCli node = std::move(nodes[path[0]]);
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(path[0]));
    return node;
}

void collectItems(const RCli& node, std::vector<wxTreeItemId>& items) {
    items.push_back(node.item);
    for (const RCli& child : node.children) collectItems(child, items);
}

}  // namespace

std::pair<wxTreeItemId, std::vector<RCli>> insertOrdered(RosterTree& tree,
                                                         const wxTreeItemId& parent,
                                                         std::vector<RCli> siblings,
                                                         std::span<const CatPathItem> path) {
    // An empty path means the parent itself is the wanted item, and the siblings come back
    // unchanged.
    if (path.empty()) return {parent, std::move(siblings)};
    const CatPathItem& step = path.front();
    auto found = std::find_if(siblings.begin(), siblings.end(),
                              [&](const RCli& n) { return n.key == step.id; });
    if (found != siblings.end()) {
        auto [deep, kids] =
            insertOrdered(tree, found->item, std::move(found->children), path.subspan(1));
        *found = RCli{step.id, step.ordernum, found->item, std::move(kids)};
        return {deep, std::move(siblings)};
    }
    // The new item goes before the first sibling of greater order, after all of equal or smaller
    // order. With siblings ordered 1, 3, 3, 5 and a step of order 3, after points at 5 and the
    // item goes after the second 3. With a step of order 0, after is begin and the item is
    // prepended.
    auto after = std::find_if(siblings.begin(), siblings.end(),
                              [&](const RCli& n) { return n.order > step.ordernum; });
    const wxTreeItemId item =
        after == siblings.begin()
            ? tree.prependItem(parent, step.title)
            : tree.insertItemAfter(parent, std::prev(after)->item, step.title);
    // Under a fresh item nothing exists yet, so each further step is made there from an empty
    // sibling list, as a first child.
    auto [deep, kids] = insertOrdered(tree, item, {}, path.subspan(1));
    siblings.insert(after, RCli{step.id, step.ordernum, item, std::move(kids)});
    return {deep, std::move(siblings)};
}

std::pair<wxTreeItemId, EntCategories> ensureCategoryItem(RosterTree& tree,
                                                          const wxTreeItemId& entItem,
                                                          EntCategories categories,
                                                          std::int32_t catId) {
    auto entry = categories.cats.find(catId);
    if (entry == categories.cats.end())
        throw StateFault("ensureCategoryItem: no category " + std::to_string(catId));
    auto& [item, path] = entry->second;
    if (item) return {*item, std::move(categories)};
    auto [made, mirror] = insertOrdered(tree, entItem, std::move(categories.mirror), path);
    item = made;
    categories.mirror = std::move(mirror);
    return {made, std::move(categories)};
}

EntCategories removeLeaf(RosterTree& tree, EntCategories categories, std::int32_t catId,
                         const wxTreeItemId& clientItem) {
    if (!categories.cats.contains(catId)) return categories;
    wxTreeItemId current = tree.parentOf(clientItem);
    tree.deleteItem(clientItem);
    if (tree.childCount(current) != 0) return categories;

    std::optional<std::vector<std::size_t>> top;  // the topmost deleted category's node
    while (auto at = findNode(categories.mirror, current)) {
        // The parent is read before the deletion, since a deleted item can no longer be asked for
        // it.
        const wxTreeItemId grand = tree.parentOf(current);
        tree.deleteItem(current);
        // Each deletion overwrites top, so it ends as the path of the highest deleted node. That
        // node's sub-tree holds every node deleted on the way.
        top = std::move(at);
        if (tree.childCount(grand) != 0) break;
        current = grand;
    }
    if (!top) return categories;

    std::vector<wxTreeItemId> gone;
    // Map entries that pointed to any item of the removed sub-tree are reset, so
    // ensureCategoryItem makes their items again when a client next needs them.
    collectItems(takeNode(categories.mirror, *top), gone);
    for (auto& [id, entry] : categories.cats)
        if (entry.first && std::find(gone.begin(), gone.end(), *entry.first) != gone.end())
            entry.first.reset();
    return categories;
}

std::pair<wxTreeItemId, EntCategories> ensureCategoryItem(wxTreeCtrl& tree,
                                                          const wxTreeItemId& entItem,
                                                          EntCategories categories,
                                                          std::int32_t catId) {
    RosterTreeControl control(tree);
    return ensureCategoryItem(control, entItem, std::move(categories), catId);
}

EntCategories removeLeaf(wxTreeCtrl& tree, EntCategories categories, std::int32_t catId,
                         const wxTreeItemId& clientItem) {
    RosterTreeControl control(tree);
    return removeLeaf(control, std::move(categories), catId, clientItem);
}

}  // namespace qm
