#pragma once
// The category items of one entity in the roster tree. Categories are announced ahead of time,
// but a category's item exists only while a client is in it or below it. The entity's category
// structure (EntCategories) keeps the category map (catId to its item, absent while there is
// none, and its path from the top category down) and the mirror: one RCli node per category item
// in the tree, under the node of its parent item, in the items' order. Sibling categories stand
// by sort order, a new one after every sibling of equal or smaller order; client items follow
// the category items of their parent in order of arrival.
//
// Each operation calls the tree and gives back the new structure, which the caller stores.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "rooms/roster_tree.h"
#include "shell/gui_state.h"

class wxTreeCtrl;

namespace qm {

// The item of the path's last step under `parent`, making the steps that `siblings` lack (each
// further one the first child of the one before), and the new sibling list. A step is matched by
// its id alone: an existing item keeps its label and place, its node takes the step's order.
std::pair<wxTreeItemId, std::vector<RCli>> insertOrdered(RosterTree& tree,
                                                         const wxTreeItemId& parent,
                                                         std::vector<RCli> siblings,
                                                         std::span<const CatPathItem> path);

// The item under which a client of `catId` goes, made along the category's path when missing.
// Throws StateFault for a category that was never announced, before any tree call.
std::pair<wxTreeItemId, EntCategories> ensureCategoryItem(RosterTree& tree,
                                                          const wxTreeItemId& entItem,
                                                          EntCategories categories,
                                                          std::int32_t catId);

// Deletes a client's item and then every category item this leaves empty, climbing item by item
// from the client's parent; the climb stops at the first item with children left or that is no
// category item of the mirror, so the entity item is never deleted. Every map entry that held a
// deleted item loses it and the topmost deleted category's node leaves the mirror. A category
// that was never announced changes nothing and leaves the client's item.
EntCategories removeLeaf(RosterTree& tree, EntCategories categories, std::int32_t catId,
                         const wxTreeItemId& clientItem);

// The same on the roster tree control.
std::pair<wxTreeItemId, EntCategories> ensureCategoryItem(wxTreeCtrl& tree,
                                                          const wxTreeItemId& entItem,
                                                          EntCategories categories,
                                                          std::int32_t catId);
EntCategories removeLeaf(wxTreeCtrl& tree, EntCategories categories, std::int32_t catId,
                         const wxTreeItemId& clientItem);

}  // namespace qm
