/*
 * Checks ensureCategoryItem and removeLeaf against a FakeRosterTree held in memory. The Roster
 * fixture holds one entity item, the EntCategories state, and a map from client name to its item
 * and category. arrive builds or finds the category chain and appends the client item. leave hands
 * both the item and the category back to removeLeaf. Both functions return a new EntCategories,
 * which the fixture stores, so each call sees what the previous one returned. Each case replays
 * its steps on a fresh Roster and compares the rendered tree, the categories that record an item,
 * the number of category items made, and the mirror against the tree.
 */
#include "rooms/roster_mirror.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_roster_tree.h"

namespace qm {
namespace {

using test::FakeRosterTree;

// Categories of one entity E: A and C at the top with order 2, B at the top with order 1; under
// A, K (order 1) and L (order 5); under K, M.
const CatPathItem A{1, 2, "A"}, B{2, 1, "B"}, C{3, 2, "C"}, K{10, 1, "K"}, L{11, 5, "L"},
    M{12, 0, "M"};
// Keyed by the id of each path's last step; a path runs from the top category down to the category
// itself. With these orders, B (order 1) sorts before A and C (order 2), and under A, K (1) sorts
// before L (5).
const std::map<std::int32_t, std::vector<CatPathItem>> kPaths{
    {1, {A}}, {2, {B}}, {3, {C}}, {10, {A, K}}, {11, {A, L}}, {12, {A, K, M}}};

struct Roster {
    FakeRosterTree tree;
    // The entity item labelled E; every category and client of the cases hangs below it.
    wxTreeItemId entity = tree.root("E");
    EntCategories categories;
    // Name to (client item, category id), so leave can give removeLeaf both without the caller
    // repeating the category.
    std::map<std::string, std::pair<wxTreeItemId, std::int32_t>> clients;

    // Every known category starts announced but without an item, so the first arrival in it has to
    // make it.
    Roster() {
        for (const auto& [id, path] : kPaths) announce(path);
    }
    // Replaces the whole entry, keyed by the path's last id, with no item. A category already
    // shown therefore forgets its item here while the tree keeps it. The path must not be empty,
    // since back() is read.
    void announce(std::vector<CatPathItem> path) {
        const std::int32_t id = path.back().id;
        categories.cats[id] = {std::nullopt, std::move(path)};
    }
    void arrive(const std::string& name, std::int32_t catId) {
        // Returns the item that clients of catId go under, together with the updated state. The
        // state is stored before the client is appended so that later calls see the new items.
        auto [item, next] = ensureCategoryItem(tree, entity, categories, catId);
        categories = std::move(next);
        clients[name] = {tree.append(item, name), catId};
    }
    void leave(const std::string& name) {
        auto [item, catId] = clients.at(name);
        // Deletes the client item and climbs, taking away category items that it leaves empty; the
        // returned state replaces the old one.
        categories = removeLeaf(tree, categories, catId, item);
    }
    std::string shown() const { return tree.render(entity); }
    // The ids whose entry records a tree item; a category whose item was removed, or was never
    // made, is left out.
    std::set<std::int32_t> withItem() const {
        std::set<std::int32_t> out;
        for (const auto& [id, entry] : categories.cats)
            if (entry.first) out.insert(id);
        return out;
    }
    // The mirror lists exactly the category items of the tree, in their order, and every item
    // the map records is one of them.
    void expectMirrorMatchesTree() const {
        std::vector<wxTreeItemId> listed;
        // Recursive walk: at each level the mirror's nodes, in order, must equal the category
        // items the fake lists under that parent. Every node is also collected in `listed` for the
        // second check.
        std::function<void(const wxTreeItemId&, const std::vector<RCli>&)> walk =
            [&](const wxTreeItemId& parent, const std::vector<RCli>& nodes) {
                std::vector<wxTreeItemId> items;
                for (const RCli& n : nodes) items.push_back(n.item);
                EXPECT_EQ(items, tree.categoriesUnder(parent));
                for (const RCli& n : nodes) {
                    listed.push_back(n.item);
                    walk(n.item, n.children);
                }
            };
        walk(entity, categories.mirror);
        // A recorded item that is absent from the mirror would mean the map points at an item the
        // mirror no longer knows.
        for (const auto& [id, entry] : categories.cats) {
            if (!entry.first) continue;
            EXPECT_NE(std::find(listed.begin(), listed.end(), *entry.first), listed.end())
                << "category " << id << " records an item that is not in the tree";
        }
    }
};

struct Step {
    enum { Arrive, Leave } kind;
    std::string client;
    std::int32_t catId = 0;
};
// Building the Step by aggregate sets only the fields listed, so leave keeps catId 0; a Leave step
// finds its category through Roster::clients.
Step arrive(std::string client, std::int32_t catId) {
    return {Step::Arrive, client, catId};
}
Step leave(std::string client) {
    return {Step::Leave, client};
}

TEST(RosterMirror, PlacesAndRemovesCategoryItems) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::string shown;
        std::set<std::int32_t> withItem;
        // Counts every category item the fake created over the whole run, so a category removed
        // and shown again counts twice. In the last case B is made, removed, then made again,
        // which gives 2.
        int categoriesMade;
    } cases[] = {
        {"a client in a shown category only adds its own item",
         {arrive("x", 1), arrive("y", 1)},
         "E(A(x y))",
         {1},
         1},
        {"a category of smaller order is prepended before a greater one",
         {arrive("x", 1), arrive("y", 2)},
         "E(B(y) A(x))",
         {1, 2},
         2},
        {"a category of equal order goes after its sibling",
         {arrive("x", 1), arrive("z", 3)},
         "E(A(x) C(z))",
         {1, 3},
         2},
        {"order holds whatever the order of arrival",
         {arrive("z", 3), arrive("y", 2), arrive("x", 1)},
         "E(B(y) C(z) A(x))",
         {1, 2, 3},
         3},
        {"a deep path is made as a chain; only its last step records the item",
         {arrive("m", 12)},
         "E(A(K(M(m))))",
         {12},
         3},
        {"an ancestor made on the way is found in the mirror, not made again",
         {arrive("m", 12), arrive("k", 10), arrive("a", 1)},
         "E(A(K(M(m) k) a))",
         {1, 10, 12},
         3},
        {"sub-categories stand before the clients of their parent",
         {arrive("a", 1), arrive("l", 11), arrive("k", 10)},
         "E(A(K(k) L(l) a))",
         {1, 10, 11},
         3},
        {"a client leaving a category with others in it takes only its item",
         {arrive("x", 1), arrive("y", 1), leave("x")},
         "E(A(y))",
         {1},
         1},
        {"the last client of a sub-category takes it away; its sibling stays",
         {arrive("k", 10), arrive("l", 11), leave("k")},
         "E(A(L(l)))",
         {11},
         3},
        {"a category with a client of its own stays when its sub-category empties",
         {arrive("m", 12), arrive("a", 1), leave("m")},
         "E(A(a))",
         {1},
         3},
        {"the last client under the entity takes every category up to the top",
         {arrive("m", 12), arrive("k", 10), leave("k"), leave("m")},
         "E",
         {},
         3},
        {"a category emptied and shown again is made anew",
         {arrive("x", 2), leave("x"), arrive("y", 2)},
         "E(B(y))",
         {2},
         2},
    };
    // Example, "order holds whatever the order of arrival": z makes C, giving E(C(z)). y makes B
    // with order 1, which is smaller, so B is prepended: E(B C). x makes A with order 2, equal to
    // C, so A goes after C: E(B(y) C(z) A(x)).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Roster r;
        for (const Step& s : c.steps)
            s.kind == Step::Arrive ? r.arrive(s.client, s.catId) : r.leave(s.client);
        EXPECT_EQ(r.shown(), c.shown);
        EXPECT_EQ(r.withItem(), c.withItem);
        // In the deep-path cases the later arrivals in K and A make nothing, because A and K were
        // already made for M. The count stays at 3.
        EXPECT_EQ(r.tree.categoriesMade, c.categoriesMade);
        r.expectMirrorMatchesTree();
    }
}

// After the re-announce, arrival z finds A by its id in the mirror, so no item is made and the
// count stays 2. The label stays "A" and A keeps its place after B, even though the new order 0 is
// smaller than B's 1. Only the mirror node takes the new order.
TEST(RosterMirror, ReannouncedCategoryKeepsItsItemAndTakesTheNewOrder) {
    Roster r;
    r.arrive("x", 1);
    r.arrive("y", 2);
    r.announce({CatPathItem{1, 0, "A renamed"}});  // the entry loses its item
    EXPECT_EQ(r.withItem(), (std::set<std::int32_t>{2}));
    r.arrive("z", 1);
    EXPECT_EQ(r.shown(), "E(B(y) A(x z))");  // same item, same label, same place
    EXPECT_EQ(r.tree.categoriesMade, 2);
    // The mirror's top level is [B, A], so index 1 is A's node.
    EXPECT_EQ(r.categories.mirror.at(1).order, 0);
    r.expectMirrorMatchesTree();
}

// With id 99 unknown, ensureCategoryItem throws StateFault before creating anything, so the count
// stays at the 1 item made for A. removeLeaf with an unknown id leaves both the tree and the state
// as they were.
TEST(RosterMirror, UnknownCategoryFailsBeforeTouchingTheTreeOrChangesNothingOnLeave) {
    Roster r;
    r.arrive("x", 1);
    EXPECT_THROW(ensureCategoryItem(r.tree, r.entity, r.categories, 99), StateFault);
    EXPECT_EQ(r.tree.categoriesMade, 1);

    // A leaf under x's item, so there is a real item to pass with the unknown category.
    const wxTreeItemId stray = r.tree.append(r.clients.at("x").first, "stray");
    const EntCategories before = r.categories;
    r.categories = removeLeaf(r.tree, r.categories, 99, stray);
    EXPECT_TRUE(r.tree.exists(stray));
    EXPECT_EQ(r.categories.mirror.size(), before.mirror.size());
    EXPECT_EQ(r.withItem(), (std::set<std::int32_t>{1}));
}

// The climb goes by the items of the tree, not by the category's announced path, so a path
// announced again with more or fewer steps than the item's real place deletes exactly the empty
// category items: never the entity item, never a category that still shows something.
TEST(RosterMirror, ClimbFollowsTheTreeWhenThePathWasAnnouncedAgain) {
    const struct {
        const char* what;
        std::vector<CatPathItem> newPath;
    } cases[] = {
        {"longer path, with a step above the top category", {CatPathItem{7, 0, "Q"}, A, K}},
        {"shorter path, the category alone", {K}},
    };
    // In both cases K sits under A in the tree. Leaving k empties K and then A, which are both
    // deleted, while C still holds c and stays. The entity item is never deleted, however many
    // steps the new path claims.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Roster r;
        r.arrive("k", 10);
        r.arrive("c", 3);
        // Overwrites entry 10 without its item; the removal still starts from the client item k,
        // not from the entry.
        r.announce(c.newPath);
        r.leave("k");
        EXPECT_EQ(r.shown(), "E(C(c))");
        EXPECT_TRUE(r.tree.exists(r.entity));
        EXPECT_EQ(r.withItem(), (std::set<std::int32_t>{3}));
        r.expectMirrorMatchesTree();
    }
}

}  // namespace
}  // namespace qm
