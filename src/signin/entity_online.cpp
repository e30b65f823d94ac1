#include "signin/entity_online.h"

#include "rooms/roster_item.h"
#include "session/engine_conn.h"
#include "shell/gui_state.h"
#include "signin/calls.h"

namespace qm {
namespace {

// The entity's roster item and state, filed in the session that announced it while it is the
// current one.
void fileEntity(GuiState& gui, std::uint64_t sessNumber, const SelEntInfo& entity) {
    modifyCell(gui.guiSession, [&](std::optional<SessionState> state) {
        if (!state) throw StateFault("Not initialised");
        if (state->sessNumber != sessNumber) throw StateFault("sellerOnline: an earlier session");
        EntityState fresh;
        fresh.entItem =
            addBoldItem(*gui.rosterTree, gui.rosterRoot, entity.entName + " (" + entity.nick + ")");
        fresh.entNick = entity.nick;
        state->sessEntities.insert_or_assign(entity.entId, makeCell(std::move(fresh)));
        return state;
    });
}

}  // namespace

void entityOnline(GuiState& gui, const std::vector<SelEntInfo>& entities) {
    if (entities.empty()) return;
    const std::uint64_t sessNumber = *gui.guiSession ? (*gui.guiSession)->sessNumber : 0;
    const SelEntInfo first = entities.front();
    std::vector<SelEntInfo> rest(entities.begin() + 1, entities.end());
    rpcCall(*gui.guiConn, oneStructCall("sellerOnline", "entId", ValueInt{first.entId}),
            [&gui, sessNumber, first, rest = std::move(rest)](
                std::int32_t, std::optional<Value> result, std::optional<Value>) {
                if (!isTrue(result)) return;
                fileEntity(gui, sessNumber, first);
                entityOnline(gui, rest);
            });
}

}  // namespace qm
