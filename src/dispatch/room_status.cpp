// Invitations into a visitor's room and the statuses of the room: what colleagues do in it, and
// the room closing or waiting for a seller again.

#include "dispatch/process_note.h"
#include "dispatch/reactions.h"
#include "dispatch/room_ops.h"
#include "dispatch/room_steps.h"
#include "dispatch/room_transitions.h"
#include "dispatch/sounds.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

// Runs `update` on the visitor's room state, in the entity found by the ids.
void withRoom(GuiState& gui, const ClientIds& c, const RoomUpdate& update) {
    withEnt(gui, c.entId, [&](EntityState entity) {
        return withCli(std::move(entity), c.cliId, c.catId, update);
    });
}

}  // namespace

void onRoomInvite(GuiState& gui, const RoomInvite& note) {
    const std::int32_t accountId = session(gui).sessAccountId;
    const ClientIds ids{note.cliId, note.catId, note.entId};
    withRoom(gui, ids, [&](const wxTreeItemId& item, const std::string& name, RoomState before) {
        switch (roomInvite(accountId, note.inviteeId, before)) {
            case InviteOutcome::Ignore:
                return before;
            case InviteOutcome::KeepOpen:
                // The seller is in the room with its page already: no second page, same bills.
                debugLog("sellerRoomInvite: room open already");
                return before;
            case InviteOutcome::OpenPage:
                break;
        }
        gui.drawAttention();
        playSound(Sound::ClientOnline);
        PageUnderway page(gui, name, ids);
        RoomState next = invitedState(before, page.page());
        settleRoom(gui, item, before, next);
        page.keep();
        return next;
    });
}

void onRoomPeerStatus(GuiState& gui, PeerStatus status, const RoomPeerOnline& n) {
    withRoom(gui, ClientIds{n.cliId, n.catId, n.entId},
             [&](const wxTreeItemId& item, const std::string&, RoomState before) {
                 // An acceptance ends the waiting whatever the state, even one without a room.
                 const bool accepted = status == PeerStatus::Accepted;
                 if (accepted) roomOps().stopBlinkRosterItem(gui, item);
                 RoomState next = afterPeerStatus(status, n.selId, before);
                 if (accepted)
                     retireDropped(gui, before, next);
                 else
                     settleRoom(gui, item, before, next);
                 return next;
             });
}

void onRoomClientClosed(GuiState& gui, const RoomClientClosed& n) {
    std::optional<bool> guest;
    withRoom(gui, ClientIds{n.cliId, n.catId, n.entId},
             [&](const wxTreeItemId& item, const std::string&, RoomState before) {
                 roomOps().stopBlinkRosterItem(gui, item);
                 const bool wasGuest = closedRoomGuest(before);
                 RoomState next = NoRoom{};
                 retireDropped(gui, before, next);
                 guest = wasGuest;
                 return next;
             });
    if (!guest) throw StateFault("sellerRoomClientClosed: no room closed");
    if (*guest) processNote(gui, ClientOffline{n.timestamp, n.cliId, n.catId, n.entId});
}

void onRoomClientWaiting(GuiState& gui, const RoomClientWaiting& n) {
    const ClientIds ids{n.cliId, n.catId, n.entId};
    withEnt(gui, n.entId, [&](EntityState entity) {
        const bool colleaguesOnline = !entity.entColleagues.empty();
        return withCli(std::move(entity), n.cliId, n.catId,
                       [&](const wxTreeItemId& item, const std::string&, RoomState before) {
                           signalWaiting(gui, item, ids, colleaguesOnline);
                           RoomState next = afterWaiting(before, colleaguesOnline);
                           settleRoom(gui, item, before, next);
                           return next;
                       });
    });
}

}  // namespace qm
