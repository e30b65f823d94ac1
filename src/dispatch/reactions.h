#pragma once
// The reaction of processNote to each kind of notification with one, grouped as the files
// beside this one are. Each runs on the GUI thread; a failure ends it and reaches processNote's
// caller, with the effects done before it kept and no half-made state stored.

#include "session/seller_event.h"

namespace qm {

struct GuiState;

// The seller's session, entities, colleagues and categories.
void onUserSellers(GuiState& gui, const UserSellers& note);
void onPeerOnline(GuiState& gui, const PeerOnline& note);
void onPeerOffline(GuiState& gui, const PeerOffline& note);
void onAddCategory(GuiState& gui, const AddCategory& note);

// Visitors coming and going.
void onClientOnline(GuiState& gui, const ClientOnline& note);
void onClientOffline(GuiState& gui, const ClientOffline& note);

// A visitor's room offered, opened or taken.
void onRoom(GuiState& gui, const Room& note);

// Chat and history lines.
void onClientMessage(GuiState& gui, const ClientMessage& note);
void onPeerMessage(GuiState& gui, const PeerMessage& note);
void onHistoryMessage(GuiState& gui, const HistoryMessage& note);

// Bills of an open room.
void onPeerNewBill(GuiState& gui, const PeerNewBill& note);
void onBillInfo(GuiState& gui, const BillInfo& note);
void onClientCancelledBill(GuiState& gui, const ClientCancelledBill& note);
void onClientClaimedBill(GuiState& gui, const ClientClaimedBill& note);
void onPeerDoneBill(GuiState& gui, const PeerDoneBill& note);
void onBillDone(GuiState& gui, const BillDone& note);

// Invitations and the statuses of a room.
void onRoomInvite(GuiState& gui, const RoomInvite& note);
void onRoomPeerStatus(GuiState& gui, PeerStatus status, const RoomPeerOnline& fields);
void onRoomClientClosed(GuiState& gui, const RoomClientClosed& note);
void onRoomClientWaiting(GuiState& gui, const RoomClientWaiting& note);

}  // namespace qm
