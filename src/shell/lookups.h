#pragma once
// How notifications, replies and roster actions reach one entity, one client or one open room page
// of the current sign-in. A miss is not an error: the look-up tells debugLog and changes nothing.
// "Not initialised" (no session yet) and a failing update are raised; no cell on the way is
// written then.

#include "shell/gui_state.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qm {

using EntityUpdate = std::function<EntityState(EntityState)>;
using RoomUpdate =
    std::function<RoomState(const wxTreeItemId& cliItem, const std::string& cliName, RoomState)>;
using RoomGuiAction =
    std::function<void(const std::string& cliName, const EntityState& entity, const RoomGui& gui)>;

// Updates the entity's cell with `update`.
void withEnt(GuiState& gui, std::int32_t entId, const EntityUpdate& update);

// Updates the client's room cell with `update`; gives the entity back unchanged, so it serves as
// the whole update of a withEnt call.
EntityState withCli(EntityState entity, std::int32_t cliId, std::int32_t catId,
                    const RoomUpdate& update);

// Runs `action` on the page of the client's room when the room is open; the state stays.
void withRoomGui(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                 const RoomGuiAction& action);

// Runs `step`, passing the text of any failure after `where` to debugLog; gives whether it ran
// to its end.
bool guarded(const std::string& where, const std::function<void()>& step);

}  // namespace qm
