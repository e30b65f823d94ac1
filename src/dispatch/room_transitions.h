#pragma once
// The room state each room notification leads to, as pure functions of the state before and the
// notification's fields. Nothing here touches a window or a cell: the reactions carry out the
// effects (attention, sound, blinking, pages, requests) that the results call for and store the
// state.
//
// A state that needs a room it cannot have (a colleague's status for a visitor without a room)
// raises StateFault; nothing else here fails.

#include <cstdint>
#include <optional>

#include "session/seller_event.h"
#include "shell/gui_state.h"

namespace qm {

// A room offer ("sellerRoom"): what becomes of the visitor's room. The state before is not
// consulted.
enum class OfferOutcome {
    Waiting,    // offered, a colleague is online to take it: blink and wait
    Accepting,  // offered, no colleague online: blink and accept at once
    Open,       // the seller is already in the room: open its page
    Taken,      // other sellers serve it: record only
};
struct Offer {
    OfferOutcome outcome;
    RoomInfo room;  // the room to store; Accepting keeps no seller ids
};
Offer roomOffer(const Room& note, std::int32_t accountId, bool colleaguesOnline);
// The state an offer stores; `page` is the page built for an Open outcome (ignored otherwise).
RoomState offeredState(const Offer& offer, const std::optional<RoomPage>& page);

// A colleague's status in the visitor's room (every status but Closed, which closes the room).
RoomState afterPeerStatus(PeerStatus status, std::int32_t selId, const RoomState& state);

// The visitor waits again ("sellerRoomClientWaiting"): accepting at once when no colleague is
// online. The room is kept; a visitor without a room gets an empty one.
RoomState afterWaiting(const RoomState& state, bool colleaguesOnline);

// The room closed ("sellerRoomClientClosed"): the guest flag of the room it had. Raises for a
// visitor without a room.
bool closedRoomGuest(const RoomState& state);

// An invitation ("sellerRoomInvite").
enum class InviteOutcome {
    Ignore,    // another seller is invited: nothing changes
    KeepOpen,  // this seller, whose page of the room is open already: nothing changes
    OpenPage,  // this seller: the room's page opens
};
InviteOutcome roomInvite(std::int32_t accountId, std::int32_t inviteeId, const RoomState& state);
// The open state of an invitation with its new page: the room kept, a visitor without a room
// given an empty one, and an empty bill map.
RoomState invitedState(const RoomState& state, const RoomPage& page);

// A visitor whose room is open or taken waits for nobody: its roster item stops blinking.
bool endsWaiting(const RoomState& next);

// The page of `before` that `after` no longer refers to, which must be deactivated: a room page
// never stays live without a state that holds it.
std::optional<RoomPage> droppedPage(const RoomState& before, const RoomState& after);

}  // namespace qm
