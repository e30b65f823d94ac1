#pragma once
// The roster, room-page and bill operations that the notification reactions use, gathered in one
// record of replaceable functions (as the platform's effects are), so that the order of a
// reaction's effects can be checked without windows. The program uses the real operations of
// src/rooms, src/bills and src/signin; a test puts recorders in their place with RoomOpsSwap.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gui_state.h"

namespace qm {

struct ClientIds {
    std::int32_t cliId = 0;
    std::int32_t catId = 0;
    std::int32_t entId = 0;
};

// A bill as a notification reports it.
struct BillNote {
    std::int32_t billId = 0;
    BillEntry entry;
};

struct RoomOps {
    // The entities' announcement after "userSellers".
    std::function<void(GuiState&, const std::vector<SelEntInfo>&)> entityOnline;

    // The roster.
    std::function<std::pair<wxTreeItemId, EntCategories>(GuiState&, const wxTreeItemId& entItem,
                                                         EntCategories, std::int32_t catId)>
        ensureCategoryItem;
    // A visitor's item as the last child of its category item, with its ids attached, in the
    // visitor's font, made visible.
    std::function<wxTreeItemId(GuiState&, const wxTreeItemId& parent, const std::string& label,
                               const RCliKey&)>
        addClientItem;
    std::function<EntCategories(GuiState&, EntCategories, std::int32_t catId,
                                const wxTreeItemId& clientItem)>
        removeLeaf;
    // Deletes an item with everything under it.
    std::function<void(GuiState&, const wxTreeItemId&)> deleteItem;
    std::function<void(GuiState&, const wxTreeItemId&)> blinkRosterItem;
    std::function<void(GuiState&, const wxTreeItemId&)> stopBlinkRosterItem;

    // The room pages.
    std::function<void(GuiState&, const ClientIds&)> acceptRoom;
    std::function<RoomPage(GuiState&, const std::string& caption)> buildRoomPage;
    std::function<void(GuiState&, const RoomPage&, const ClientIds&)> roomWindow;
    std::function<void(GuiState&, const PageCell&, const RoomGui&)> deactivateRoomPage;
    std::function<void(const RoomGui&, const std::string& line)> appendLine;
    // Starts the history view's page over, empty.
    std::function<void(const RoomGui&)> clearHistory;

    // The bills of an open room.
    std::function<void(GuiState&, const ClientIds&, const BillNote&, bool announce)> putBill;
    std::function<void(GuiState&, const ClientIds&, std::int32_t billId, const std::string& status,
                       const std::optional<std::string>& info)>
        setBillStatus;
    // An open room's bills start afresh: no rows, an empty bill map.
    std::function<void(GuiState&, const ClientIds&)> resetBills;
};

// The real operations.
RoomOps programRoomOps();

// The operations the reactions use now: the program's until something replaces them.
RoomOps& roomOps();

// Replaces the operations for its lifetime, restoring the previous ones after.
class RoomOpsSwap {
  public:
    explicit RoomOpsSwap(RoomOps replacement);
    ~RoomOpsSwap();
    RoomOpsSwap(const RoomOpsSwap&) = delete;
    RoomOpsSwap& operator=(const RoomOpsSwap&) = delete;

  private:
    RoomOps saved_;
};

}  // namespace qm
