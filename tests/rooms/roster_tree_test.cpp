/*
 * Runs ensureCategoryItem and removeLeaf on the rooms window's real roster tree control instead of
 * the fake. Along the way it checks that the entity item is bold and clients are not, and that
 * only client items carry an RCliKey. It ends by checking that removing every client brings the
 * tree back to the bare entity with no recorded items.
 */
#include <wx/treectrl.h>

#include "rooms/roster_item.h"
#include "rooms/roster_mirror.h"
#include "rooms_window.h"
#include "shell/roster_key.h"

namespace qm::test {
namespace {

class RosterTreeTest : public RoomsWindow {
  protected:
    // The subtree under `item` as "label(child child)", category and client items alike.
    std::string shown(const wxTreeItemId& item) {
        wxTreeCtrl& tree = *gui().rosterTree;
        std::string out = tree.GetItemText(item).utf8_string();
        // The false argument counts direct children only.
        if (tree.GetChildrenCount(item, false) == 0) return out;
        out += '(';
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree.GetFirstChild(item, cookie); c.IsOk();
             c = tree.GetNextChild(item, cookie))
            out += (out.back() == '(' ? "" : " ") + shown(c);
        return out + ')';
    }
};

// The mirror's cases run against a tree in memory; here, one story runs on the roster tree.
TEST_F(RosterTreeTest, ClientsAndCategoriesComeAndGoInTheRosterTree) {
    wxTreeCtrl& tree = *gui().rosterTree;
    const wxTreeItemId entity = addBoldItem(tree, gui().rosterRoot, "Shop (me)");
    EntCategories cats;
    const CatPathItem a{1, 2, "A"}, b{2, 1, "B"}, k{10, 1, "K"};
    cats.cats[1] = {std::nullopt, {a}};
    cats.cats[2] = {std::nullopt, {b}};
    cats.cats[10] = {std::nullopt, {a, k}};
    auto arrive = [&](std::int32_t cliId, std::int32_t catId, const std::string& name) {
        auto [parent, next] = ensureCategoryItem(tree, entity, cats, catId);
        cats = std::move(next);
        // Client items carry their key as item data; the last field is always 5 in this test.
        return addItem(tree, parent, name, RCliKey{cliId, catId, 5});
    };
    const wxTreeItemId x = arrive(21, 10, "x");
    const wxTreeItemId y = arrive(22, 1, "y");
    const wxTreeItemId z = arrive(23, 2, "z");
    // x made A and then K inside it; y went into the existing A after K; z made B, whose order 1
    // puts it before A.
    EXPECT_EQ(shown(entity), "Shop (me)(B(z) A(K(x) y))");
    EXPECT_TRUE(tree.IsBold(entity));
    EXPECT_FALSE(tree.IsBold(y));
    EXPECT_EQ(getItemData(tree, y), (RCliKey{22, 1, 5}));
    EXPECT_EQ(getItemData(tree, entity), std::nullopt);
    EXPECT_EQ(getItemData(tree, *cats.cats.at(2).first), std::nullopt);

    // K loses its only client and goes, but A still holds y, so the climb stops there.
    cats = removeLeaf(tree, cats, 10, x);
    EXPECT_EQ(shown(entity), "Shop (me)(B(z) A(y))");
    cats = removeLeaf(tree, cats, 1, y);
    cats = removeLeaf(tree, cats, 2, z);
    EXPECT_EQ(shown(entity), "Shop (me)");
    EXPECT_TRUE(cats.mirror.empty());
    // Every entry ends without an item, so a later arrival would have to make its category again.
    for (const auto& [id, entry] : cats.cats) EXPECT_FALSE(entry.first) << id;
}

}  // namespace
}  // namespace qm::test
