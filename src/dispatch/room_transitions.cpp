/*
 * Computes the room state each room notification leads to, as pure functions of the state before
 * and the notification's fields. roomOffer turns an offer into an outcome and a room, and
 * offeredState stores that outcome as a state. The peer, waiting and invite functions derive the
 * next state from the one before. Private helpers edit a RoomInfo's seller list by value and put
 * it back into a state of the same alternative, so the state's kind is kept unless a case picks
 * another. droppedPage compares two states so the caller can deactivate a page that no state holds
 * any more.
 */
#include "dispatch/room_transitions.h"

#include <algorithm>
#include <stdexcept>

namespace qm {
namespace {

RoomInfo withPeer(RoomInfo room, std::int32_t selId) {
    // The joining seller goes to the front of the list, and an id already present is added again
    // rather than merged.
    room.roomSellers.insert(room.roomSellers.begin(), selId);
    return room;
}

// Removes the first occurrence only: an id that joined twice stays once.
RoomInfo withoutPeer(RoomInfo room, std::int32_t selId) {
    auto& ids = room.roomSellers;
    if (auto found = std::find(ids.begin(), ids.end(), selId); found != ids.end()) ids.erase(found);
    return room;
}

// The same kind of state with another room; an open room keeps its page and bills.
RoomState withRoom(const RoomState& state, RoomInfo next) {
    return std::visit(
        [&](const auto& s) -> RoomState {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, NoRoom>) {
                // NoRoom has no room to replace, so asking to change one is a state fault rather
                // than a silent no-op.
                throw StateFault("GuiState.room: no such field in NoRoom");
            } else {
                // A copy of the same alternative keeps its other fields, such as an open room's
                // page and bills, and replaces only the room.
                S changed = s;
                changed.room = std::move(next);
                return changed;
            }
        },
        state);
}

// The room of a state; an empty one (not a guest, no sellers) for a visitor without a room.
RoomInfo roomOrEmpty(const RoomState& state) {
    return std::holds_alternative<NoRoom>(state) ? RoomInfo{} : room(state);
}

}  // namespace

Offer roomOffer(const Room& note, std::int32_t accountId, bool colleaguesOnline) {
    const bool guest = note.guest.has_value();
    if (note.pending) {
        // Pending with colleagues online: the stored room keeps the note's seller ids and the
        // visitor waits.
        if (colleaguesOnline) return {OfferOutcome::Waiting, RoomInfo{guest, note.sellerIds}};
        // With no colleague online the seller ids are dropped, so the stored room starts with
        // none.
        return {OfferOutcome::Accepting, RoomInfo{guest, {}}};
    }
    // Not pending: the outcome is Open when this account is among the sellers. For example,
    // account 7 with ids {3,7} is Open, and with {3,5} it is Taken.
    const bool own = std::ranges::find(note.sellerIds, accountId) != note.sellerIds.end();
    return {own ? OfferOutcome::Open : OfferOutcome::Taken, RoomInfo{guest, note.sellerIds}};
}

RoomState offeredState(const Offer& offer, const std::optional<RoomPage>& page) {
    switch (offer.outcome) {
        case OfferOutcome::Waiting:
            return RoomWaiting{offer.room};
        case OfferOutcome::Accepting:
            return RoomAccepting{offer.room};
        case OfferOutcome::Taken:
            return RoomTaken{offer.room};
        case OfferOutcome::Open:
            // Open is the only outcome that uses the page, so a missing page is a logic error
            // rather than a default.
            if (!page) throw std::logic_error("offeredState: an open room needs its page");
            // The bills come with the reply to the bills request.
            return RoomOpen{offer.room, *page, std::nullopt};
    }
    // Each case above returns, so only a value outside the enumerators gets here.
    throw std::logic_error("offeredState: unknown outcome");
}

RoomState afterPeerStatus(PeerStatus status, std::int32_t selId, const RoomState& state) {
    const RoomInfo& before = room(state);
    switch (status) {
        case PeerStatus::Online:
            // A colleague coming online while this seller waits or is accepting means the room is
            // taken. In any other state the kind is kept and only the seller list grows.
            if (std::holds_alternative<RoomWaiting>(state) ||
                std::holds_alternative<RoomAccepting>(state))
                return RoomTaken{withPeer(before, selId)};
            return withRoom(state, withPeer(before, selId));
        case PeerStatus::Joined:
            return withRoom(state, withPeer(before, selId));
        case PeerStatus::Accepted:
            // Accepted makes the room Taken whatever the state before was, an open one included.
            return RoomTaken{withPeer(before, selId)};
        case PeerStatus::Offline:
        case PeerStatus::Left:
            // Offline and Left remove one occurrence of the id and keep the state's kind. An id
            // not in the list leaves it unchanged.
            return withRoom(state, withoutPeer(before, selId));
        case PeerStatus::Closed:
            break;
    }
    // Closed breaks out of the switch to this throw, because a closing is not handled as a peer
    // status.
    throw std::logic_error("afterPeerStatus: a closed room is the visitor's closing");
}

RoomState afterWaiting(const RoomState& state, bool colleaguesOnline) {
    // A NoRoom state becomes an empty room, so waiting is recorded even for a visitor without a
    // room.
    RoomInfo kept = roomOrEmpty(state);
    if (colleaguesOnline) return RoomWaiting{std::move(kept)};
    return RoomAccepting{std::move(kept)};
}

bool closedRoomGuest(const RoomState& state) {
    return room(state).roomGuest;
}

InviteOutcome roomInvite(std::int32_t accountId, std::int32_t inviteeId, const RoomState& state) {
    // An invitation for another account changes nothing, whatever the state.
    if (inviteeId != accountId) return InviteOutcome::Ignore;
    if (std::holds_alternative<RoomOpen>(state)) return InviteOutcome::KeepOpen;
    return InviteOutcome::OpenPage;
}

RoomState invitedState(const RoomState& state, const RoomPage& page) {
    // Unlike offeredState, which leaves the bills unset, an invitation starts them as an empty
    // map.
    return RoomOpen{roomOrEmpty(state), page, std::map<std::int32_t, BillEntry>{}};
}

bool endsWaiting(const RoomState& next) {
    return std::holds_alternative<RoomOpen>(next) || std::holds_alternative<RoomTaken>(next);
}

std::optional<RoomPage> droppedPage(const RoomState& before, const RoomState& after) {
    // Only an open state holds a page, so a before of any other kind has nothing to drop.
    const auto* was = std::get_if<RoomOpen>(&before);
    if (!was) return std::nullopt;
    const auto* now = std::get_if<RoomOpen>(&after);
    // The page counts as kept only when both its cell and its gui match. An after of another kind,
    // or one with another page, drops the old page.
    if (now && now->roomGui.pageCell == was->roomGui.pageCell &&
        now->roomGui.gui == was->roomGui.gui)
        return std::nullopt;
    return was->roomGui;
}

}  // namespace qm
