/*
 * Announces the seller online one entity at a time. Each true "sellerOnline" reply that still
 * belongs to the current session files the entity's roster item and state. It then starts the call
 * for the remaining entities. A false reply or a reply from a superseded session ends the chain,
 * so the later entities are never announced.
 */
#include "signin/entity_online.h"

#include "rooms/roster_item.h"
#include "session/engine_conn.h"
#include "shell/gui_state.h"
#include "signin/calls.h"

namespace qm {
namespace {

// Whether the session that made an announcement is still the current one.
bool stillCurrent(const GuiState& gui, std::uint64_t sessNumber) {
    return *gui.guiSession && (*gui.guiSession)->sessNumber == sessNumber;
}

// The entity's roster item and state, filed in the current session.
void fileEntity(GuiState& gui, const SelEntInfo& entity) {
    modifyCell(gui.guiSession, [&](std::optional<SessionState> state) {
        // Filing needs a recorded session; without one the StateFault leaves the reply handler.
        if (!state) throw StateFault("Not initialised");
        EntityState fresh;
        fresh.entItem =
            addBoldItem(*gui.rosterTree, gui.rosterRoot, entity.entName + " (" + entity.nick + ")");
        fresh.entNick = entity.nick;
        // An entity with the same id filed earlier is replaced by the fresh state.
        state->sessEntities.insert_or_assign(entity.entId, makeCell(std::move(fresh)));
        return state;
    });
}

}  // namespace

void entityOnline(GuiState& gui, const std::vector<SelEntInfo>& entities) {
    if (entities.empty()) return;
    const std::uint64_t sessNumber = *gui.guiSession ? (*gui.guiSession)->sessNumber : 0;
    const SelEntInfo first = entities.front();
    // The tail is copied into the callback, because the caller's vector need not live until the
    // asynchronous reply.
    std::vector<SelEntInfo> rest(entities.begin() + 1, entities.end());
    rpcCall(*gui.guiConn, oneStructCall("sellerOnline", "entId", ValueInt{first.entId}),
            [&gui, sessNumber, first, rest = std::move(rest)](
                std::int32_t, std::optional<Value> result, std::optional<Value>) {
                if (!isTrue(result)) return;
                if (!stillCurrent(gui, sessNumber)) {
                    debugLog("sellerOnline: the reply of an earlier session");
                    return;
                }
                fileEntity(gui, first);
                entityOnline(gui, rest);
            });
}

}  // namespace qm
