// The seller's own records: the session of a sign-in with its served entities, the colleagues
// online and the categories of each entity.

#include <algorithm>

#include "dispatch/reactions.h"
#include "dispatch/room_ops.h"
#include "dispatch/room_steps.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

// The roster and pages of a session that a new "userSellers" replaces: blinking stops first,
// then the open pages are deactivated and the entities' items (with everything under them)
// deleted. Each entity and client on its own, so one that fails keeps none of the others live.
void retireSession(GuiState& gui, const SessionState& old) {
    for (const auto& [entId, entity] : old.sessEntities)
        for (const auto& [key, client] : entity->entClients)
            guarded("userSellers: ", [&] { roomOps().stopBlinkRosterItem(gui, client.cliItem); });
    for (const auto& [entId, entity] : old.sessEntities)
        for (const auto& [key, client] : entity->entClients)
            guarded("userSellers: ", [&] { retirePage(gui, *client.cliRoom); });
    for (const auto& [entId, entity] : old.sessEntities)
        guarded("userSellers: ", [&] { roomOps().deleteItem(gui, entity->entItem); });
}

bool sameIds(const std::vector<CatPathItem>& a, const std::vector<CatPathItem>& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) { return x.id == y.id; });
}

}  // namespace

void onUserSellers(GuiState& gui, const UserSellers& note) {
    static std::uint64_t made = 0;
    if (*gui.guiSession) retireSession(gui, **gui.guiSession);
    *gui.guiSession = SessionState{note.accountId, note.sellers, {}, ++made};
    roomOps().entityOnline(gui, note.sellers);
}

void onPeerOnline(GuiState& gui, const PeerOnline& note) {
    withEnt(gui, note.entId, [&](EntityState entity) {
        entity.entColleagues.insert_or_assign(note.selId, note.nick);
        return entity;
    });
}

void onPeerOffline(GuiState& gui, const PeerOffline& note) {
    withEnt(gui, note.entId, [&](EntityState entity) {
        entity.entColleagues.erase(note.selId);
        return entity;
    });
}

void onAddCategory(GuiState& gui, const AddCategory& note) {
    // A path names its category by its last step; an empty one names none.
    if (note.cat.empty()) {
        debugLog("sellerAddCategory: empty path for entity " + std::to_string(note.entId));
        return;
    }
    const std::int32_t key = note.cat.back().id;
    withEnt(gui, note.entId, [&](EntityState entity) {
        EntCategories& cats = entity.entCategories;
        auto found = cats.cats.find(key);
        if (found != cats.cats.end() && found->second.first) {
            // The category's item stands, built along the path it has: that path stays while
            // the item does.
            if (sameIds(found->second.second, note.cat))
                cats.laterPaths.erase(key);
            else
                cats.laterPaths.insert_or_assign(key, note.cat);
            return entity;
        }
        cats.cats.insert_or_assign(key, std::pair{std::optional<wxTreeItemId>{}, note.cat});
        cats.laterPaths.erase(key);
        return entity;
    });
}

}  // namespace qm
