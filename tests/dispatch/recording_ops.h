#pragma once
// A signed-in GUI state without windows, whose attention, sounds and roster and page operations
// are recorded in one log in the order they happen, for the order-of-effects tables.

#include <memory>
#include <string>
#include <vector>

#include "dispatch/room_ops.h"
#include "platform/platform.h"
#include "session/engine_conn.h"
#include "shell/gui_state.h"

namespace qm::test {

// Roster items of the fixture, by name.
wxTreeItemId fakeItem(std::uintptr_t n);
inline const wxTreeItemId kEntItem = fakeItem(1);
inline const wxTreeItemId kCatItem = fakeItem(2);
inline const wxTreeItemId kVisitorItem = fakeItem(3);

class Recorded {
  public:
    // Entity 5 of seller 1 with category 3 shown (its item kCatItem) and the visitor (12, 3)
    // named "visitor" (kVisitorItem) in `room`; colleague 7 "ann@x" when `colleague`.
    explicit Recorded(RoomState room = NoRoom{}, bool colleague = false);

    GuiState gui;
    std::vector<std::string> log;

    EntityState& entity() { return *(*gui.guiSession)->sessEntities.at(5); }
    // The visitor's stored state; fails the test when the entry is gone.
    const RoomState& room(std::int32_t cliId = 12, std::int32_t catId = 3);
    bool hasClient(std::int32_t cliId, std::int32_t catId) {
        return entity().entClients.contains(ClientKey{cliId, catId});
    }
    // The methods of the requests queued so far, taken from the channel.
    std::vector<MethodCall> requests();
    // A page the way the room operations build one, as the open room of the fixture has.
    RoomPage page(int index);
    // Runs the reply handler filed for the oldest request taken by `requests`.
    void reply(const std::string& id, const Value& result);

    RoomOps& ops() { return ops_; }

  private:
    RoomOps makeOps();
    std::uintptr_t nextItem_ = 100;
    RoomOps ops_;
    std::unique_ptr<RoomOpsSwap> opsSwap_;
    std::unique_ptr<PlatformSwap> platformSwap_;
};

}  // namespace qm::test
