/*
 * Turns one server notification into the GUI's reaction by visiting the SellerEvent variant with
 * one overload set. Most alternatives go straight to their own on… reaction. Every colleague room
 * status reaches onRoomPeerStatus through one generic branch. A colleague's room closing is
 * rewritten as the visitor's closing and dispatched again, and two kinds have no reaction and
 * throw. Nothing is stored here; all state changes happen inside the reactions.
 */
#include "dispatch/process_note.h"

#include <stdexcept>
#include <string>
#include <variant>

#include "dispatch/reactions.h"
#include "shell/gui_state.h"

namespace qm {
namespace {

// Merges the lambdas into one visitor; an alternative of SellerEvent with no matching operator(),
// or with two equally good ones, stops the visit from compiling.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// The fields of any colleague's room status, for the one reaction they share.
template <PeerStatus S>
RoomPeerOnline fieldsOf(const RoomPeer<S>& n) {
    // Copies the fields every colleague status shares, whatever S is; the status itself travels
    // separately as S.
    return RoomPeerOnline{n.timestamp, n.cliId, n.catId, n.entId, n.selId};
}

template <PeerStatus S>
void onPeer(GuiState& gui, const RoomPeer<S>& note) {
    // Passes the compile-time status S as a run-time argument, so one reaction serves every
    // RoomPeer<S>.
    onRoomPeerStatus(gui, S, fieldsOf(note));
}

// The exception leaves processNote and goes to its caller, which drops it.
[[noreturn]] void noReaction(const char* method) {
    throw std::runtime_error(std::string("processNote: no reaction to ") + method);
}

}  // namespace

void processNote(GuiState& gui, const SellerEvent& event) {
    // The generic lambda's return type decltype(onPeer(gui, n)) removes it from overload
    // resolution unless n is a RoomPeer<S>. Where an exact-type lambda also matches, the
    // non-template one wins. The RoomPeerClosed branch re-enters processNote, so it ends in
    // onRoomClientClosed.
    std::visit(Overloaded{
                   [&](const UserSellers& n) { onUserSellers(gui, n); },
                   [&](const ClientOnline& n) { onClientOnline(gui, n); },
                   [&](const Room& n) { onRoom(gui, n); },
                   [&](const PeerOnline& n) { onPeerOnline(gui, n); },
                   [&](const AddCategory& n) { onAddCategory(gui, n); },
                   [&](const ClientOffline& n) { onClientOffline(gui, n); },
                   [&](const PeerOffline& n) { onPeerOffline(gui, n); },
                   [&](const ClientMessage& n) { onClientMessage(gui, n); },
                   [&](const PeerMessage& n) { onPeerMessage(gui, n); },
                   [&](const HistoryMessage& n) { onHistoryMessage(gui, n); },
                   [&](const PeerNewBill& n) { onPeerNewBill(gui, n); },
                   [&](const BillInfo& n) { onBillInfo(gui, n); },
                   [&](const ClientCancelledBill& n) { onClientCancelledBill(gui, n); },
                   [&](const ClientClaimedBill& n) { onClientClaimedBill(gui, n); },
                   [&](const PeerDoneBill& n) { onPeerDoneBill(gui, n); },
                   [&](const BillDone& n) { onBillDone(gui, n); },
                   [&](const RoomInvite& n) { onRoomInvite(gui, n); },
                   [&](const RoomPeerClosed& n) {
                       // A colleague's closing is the visitor's closing; the colleague plays no
                       // part.
                       processNote(gui, RoomClientClosed{n.timestamp, n.cliId, n.catId, n.entId});
                   },
                   [&](const auto& n) -> decltype(onPeer(gui, n)) { onPeer(gui, n); },
                   [&](const RoomClientOffline&) { noReaction("sellerRoomClientOffline"); },
                   [&](const RoomClientAccepted&) { noReaction("sellerRoomClientAccepted"); },
                   [&](const RoomClientClosed& n) { onRoomClientClosed(gui, n); },
                   [&](const RoomClientWaiting& n) { onRoomClientWaiting(gui, n); },
               },
               event);
}

}  // namespace qm
