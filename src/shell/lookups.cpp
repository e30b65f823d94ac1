/*
 * Routes an update down the current sign-in's state tree. withEnt finds the entity's cell by id
 * and replaces it through modifyCell. withCli finds the client by (cliId, catId) and replaces its
 * room cell. withRoomGui chains the two to reach an open room's widgets. guarded turns any
 * exception from its step into a debugLog line and a false result.
 */
#include "shell/lookups.h"

#include "session/engine_conn.h"

#include <exception>

namespace qm {

void withEnt(GuiState& gui, std::int32_t entId, const EntityUpdate& update) {
    const SessionState& sess = session(gui);
    auto found = sess.sessEntities.find(entId);
    if (found == sess.sessEntities.end()) {
        debugLog("withEnt: no " + std::to_string(entId));
        return;
    }
    modifyCell(found->second, update);
}

EntityState withCli(EntityState entity, std::int32_t cliId, std::int32_t catId,
                    const RoomUpdate& update) {
    auto found = entity.entClients.find(ClientKey{cliId, catId});
    if (found == entity.entClients.end()) {
        debugLog("withCli: no (" + std::to_string(cliId) + "," + std::to_string(catId) + ")");
        return entity;
    }
    const ClientEntry& client = found->second;
    // The room changes through its own cell, not through the returned entity, so the withEnt that
    // called this writes back the entity exactly as it was given.
    modifyCell(client.cliRoom, [&](RoomState state) {
        return update(client.cliItem, client.cliName, std::move(state));
    });
    return entity;
}

void withRoomGui(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                 const RoomGuiAction& action) {
    withEnt(gui, entId, [&](EntityState entity) {
        // The action sees the entity as it was given; withCli works on its own copy.
        const EntityState& seen = entity;
        return withCli(entity, cliId, catId,
                       [&](const wxTreeItemId&, const std::string& cliName, RoomState state) {
                           // For any alternative other than RoomOpen this only logs; the state it
                           // received is returned as is, so the cell keeps its value.
                           if (auto* open = std::get_if<RoomOpen>(&state))
                               action(cliName, seen, open->roomGui.gui);
                           else
                               debugLog("(\"no gui\"," + std::to_string(cliId) + "," +
                                        std::to_string(entId) + "," + std::to_string(catId) + ")");
                           return state;
                       });
    });
}

bool guarded(const std::string& where, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        debugLog(where + e.what());
    } catch (...) {
        debugLog(where + "unknown failure");
    }
    return false;
}

}  // namespace qm
