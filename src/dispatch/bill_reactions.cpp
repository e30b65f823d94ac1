// The bills of a visitor's open room as the server reports them: each notification one call of
// the room page's two bill operations, which act only while the room's bill map is there.

#include "dispatch/reactions.h"
#include "dispatch/room_ops.h"

namespace qm {
namespace {

template <class Note>
ClientIds idsOf(const Note& n) {
    return ClientIds{n.cliId, n.catId, n.entId};
}

void setStatus(GuiState& gui, const auto& note, const std::string& status,
               const std::optional<std::string>& info = std::nullopt) {
    roomOps().setBillStatus(gui, idsOf(note), note.billId, status, info);
}

}  // namespace

void onPeerNewBill(GuiState& gui, const PeerNewBill& n) {
    roomOps().putBill(gui, idsOf(n),
                      BillNote{n.billId, BillEntry{n.price, n.paymentType, n.shortdescr, n.descr,
                                                   "new", std::nullopt}},
                      true);
}

void onBillInfo(GuiState& gui, const BillInfo& n) {
    roomOps().putBill(gui, idsOf(n),
                      BillNote{n.billId, BillEntry{n.price, n.paymentType, n.shortdescr, n.descr,
                                                   n.status, n.mInfo}},
                      false);
}

void onClientCancelledBill(GuiState& gui, const ClientCancelledBill& n) {
    setStatus(gui, n, "cancelled");
}

void onClientClaimedBill(GuiState& gui, const ClientClaimedBill& n) {
    setStatus(gui, n, "claimed", n.info);
}

void onPeerDoneBill(GuiState& gui, const PeerDoneBill& n) {
    setStatus(gui, n, "done");
}

void onBillDone(GuiState& gui, const BillDone& n) {
    setStatus(gui, n, "done");
}

}  // namespace qm
