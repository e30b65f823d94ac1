// Visitors coming online and going offline: their roster items under their categories and their
// entries, each with the cell of the visitor's room state.

#include "dispatch/reactions.h"
#include "dispatch/room_ops.h"
#include "dispatch/room_steps.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

std::string pairText(std::int32_t cliId, std::int32_t catId) {
    return "(" + std::to_string(cliId) + "," + std::to_string(catId) + ")";
}

// The name a visitor is shown under: up to its first at sign.
std::string displayName(const std::string& name) {
    return name.substr(0, name.find('@'));
}

// An entry that leaves: its item stops blinking and its page, if open, is deactivated. Its item
// itself is the caller's to delete.
void retireClient(GuiState& gui, const ClientEntry& client) {
    roomOps().stopBlinkRosterItem(gui, client.cliItem);
    retirePage(gui, *client.cliRoom);
}

// Once the items of categories are gone, the paths announced for them meanwhile take effect.
EntCategories takeLaterPaths(EntCategories cats) {
    for (auto later = cats.laterPaths.begin(); later != cats.laterPaths.end();) {
        auto entry = cats.cats.find(later->first);
        if (entry != cats.cats.end() && !entry->second.first) {
            entry->second.second = std::move(later->second);
            later = cats.laterPaths.erase(later);
        } else {
            ++later;
        }
    }
    return cats;
}

}  // namespace

void onClientOnline(GuiState& gui, const ClientOnline& note) {
    const ClientKey key{note.cliId, note.catId};
    // A visitor of a category never announced is not shown, so nothing may call for the
    // seller's attention for it; and a visitor already listed gives up its item and page before
    // the new entry is made, the removal stored on its own so that no entry outlives its item.
    withEnt(gui, note.entId, [&](EntityState entity) {
        if (!entity.entCategories.cats.contains(note.catId))
            throw StateFault("sellerClientOnline: no category " + std::to_string(note.catId));
        gui.drawAttention();
        auto old = entity.entClients.find(key);
        if (old == entity.entClients.end()) return entity;
        const ClientEntry gone = old->second;
        entity.entClients.erase(old);
        retireClient(gui, gone);
        roomOps().deleteItem(gui, gone.cliItem);
        return entity;
    });
    withEnt(gui, note.entId, [&](EntityState entity) {
        const std::string name = displayName(note.name);
        auto [catItem, cats] =
            roomOps().ensureCategoryItem(gui, entity.entItem, entity.entCategories, note.catId);
        const wxTreeItemId item = roomOps().addClientItem(
            gui, catItem, name, RCliKey{note.cliId, note.catId, note.entId});
        entity.entCategories = std::move(cats);
        entity.entClients.insert_or_assign(key,
                                           ClientEntry{item, name, makeCell<RoomState>(NoRoom{})});
        return entity;
    });
}

void onClientOffline(GuiState& gui, const ClientOffline& note) {
    // The entry leaves first, stored on its own, whatever the roster's removal meets after it.
    std::optional<ClientEntry> gone;
    withEnt(gui, note.entId, [&](EntityState entity) {
        auto found = entity.entClients.find(ClientKey{note.cliId, note.catId});
        if (found == entity.entClients.end()) {
            debugLog("offline: no " + pairText(note.cliId, note.catId));
            return entity;
        }
        gone = found->second;
        entity.entClients.erase(found);
        return entity;
    });
    if (!gone) return;
    guarded("offline: ", [&] { retireClient(gui, *gone); });
    withEnt(gui, note.entId, [&](EntityState entity) {
        entity.entCategories = takeLaterPaths(
            roomOps().removeLeaf(gui, std::move(entity.entCategories), note.catId, gone->cliItem));
        return entity;
    });
}

}  // namespace qm
