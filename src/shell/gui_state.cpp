/*
 * Implements the checked readers of the GUI state. Each RoomState field reader accepts only the
 * alternatives that hold the field and otherwise throws a StateFault naming the field and the
 * current alternative. The session readers check the session cell and the recorded connection
 * thread.
 */
#include "shell/gui_state.h"

#include "session/engine_conn.h"

namespace qm {
namespace {

const char* variantName(const RoomState& state) {
    // The order must match the alternatives of the RoomState variant, because index() picks the
    // entry.
    static const char* const names[] = {"NoRoom", "RoomWaiting", "RoomAccepting", "RoomTaken",
                                        "RoomOpen"};
    return names[state.index()];
}

[[noreturn]] void missing(const char* field, const RoomState& state) {
    throw StateFault(std::string("GuiState.") + field + ": no such field in " + variantName(state));
}

}  // namespace

const RoomInfo& room(const RoomState& state) {
    return std::visit(
        [&](const auto& s) -> const RoomInfo& {
            // Every alternative except NoRoom carries room; a NoRoom throws "GuiState.room: no
            // such field in NoRoom".
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, NoRoom>)
                missing("room", state);
            else
                return s.room;
        },
        state);
}

const RoomPage& roomGui(const RoomState& state) {
    // missing is [[noreturn]], so control never falls off the end without a reference to return.
    if (auto* open = std::get_if<RoomOpen>(&state)) return open->roomGui;
    missing("roomGui", state);
}

const std::optional<std::map<std::int32_t, BillEntry>>& bills(const RoomState& state) {
    if (auto* open = std::get_if<RoomOpen>(&state)) return open->bills;
    missing("bills", state);
}

const SessionState& session(const GuiState& gui) {
    if (!gui.guiSession || !*gui.guiSession) throw StateFault("Not initialised");
    return **gui.guiSession;
}

bool sessionRecorded(const GuiState& gui) { return gui.guiConn && gui.guiConn->connThread; }

std::uint64_t recordedSession(const GuiState& gui) {
    return sessionRecorded(gui) ? gui.guiConn->connThread->serial() : 0;
}

}  // namespace qm
