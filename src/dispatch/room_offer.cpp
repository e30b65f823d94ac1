// A visitor's room as the server announces it: offered to the seller, already the seller's (its
// page opens and its history and bills are asked for), or served by others.

#include <memory>

#include "dispatch/process_note.h"
#include "dispatch/reactions.h"
#include "dispatch/room_ops.h"
#include "dispatch/room_steps.h"
#include "dispatch/room_transitions.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

// The call's single parameter is a struct of the three ids, plus "messages" only when a count is
// given. For example, sellerRoomHistory with 0 sends four members and sellerGetBills with {} sends
// three.
MethodCall roomCall(std::string method, const ClientIds& c, std::optional<std::int32_t> messages) {
    Members members{{"cliId", Value(ValueInt{c.cliId})},
                    {"catId", Value(ValueInt{c.catId})},
                    {"entId", Value(ValueInt{c.entId})}};
    if (messages) members.push_back({"messages", Value(ValueInt{*messages})});
    return MethodCall{std::move(method), {Value(ValueStruct{std::move(members)})}};
}

// Whether the visitor's entry is still the one a request was made for: a visitor who went and came
// back since has an entry with another room cell.
bool entryStands(GuiState& gui, const ClientIds& c, const std::weak_ptr<RoomState>& asked) {
    // The entry stands only when the entity exists, the visitor is still in it, and the visitor's
    // room cell is the very one captured when the request was sent. Once that cell is gone, lock()
    // yields null, so any cell that replaced it fails the comparison.
    const SessionState& sess = session(gui);
    auto entity = sess.sessEntities.find(c.entId);
    if (entity == sess.sessEntities.end()) return false;
    auto client = entity->second->entClients.find(ClientKey{c.cliId, c.catId});
    return client != entity->second->entClients.end() && client->second.cliRoom == asked.lock();
}

// "sellerRoomHistory" answered true: the page open now starts its history over.
ReplyHandler roomHistoryReply(GuiState& gui, ClientIds c, std::weak_ptr<RoomState> asked) {
    // gui is captured by reference, so the handler must not run after the GuiState is gone. The
    // first and third reply arguments are ignored, and only a true result acts.
    return [&gui, c, asked](std::int32_t, std::optional<Value> result, std::optional<Value>) {
        if (!isTrue(result)) return;
        // The reply can arrive after the visitor left and came back; the new entry's page must not
        // be cleared.
        if (!entryStands(gui, c, asked)) {
            debugLog("roomHistoryReply: another entry");
            return;
        }
        // withRoomGui looks up the page open at reply time, not the page that existed when the
        // request was sent.
        withRoomGui(gui, c.cliId, c.catId, c.entId,
                    [](const std::string&, const EntityState&, const RoomGui& page) {
                        roomOps().clearHistory(page);
                    });
    };
}

// "sellerGetBills" answered true: the room open now starts with no bills.
ReplyHandler getBillsReply(GuiState& gui, ClientIds c, std::weak_ptr<RoomState> asked) {
    // Same check as the history reply; resetBills empties the rows and the bill map only for the
    // entry the request was made for.
    return [&gui, c, asked](std::int32_t, std::optional<Value> result, std::optional<Value>) {
        if (!isTrue(result)) return;
        if (entryStands(gui, c, asked))
            roomOps().resetBills(gui, c);
        else
            debugLog("getBillsReply: another entry");
    };
}

}  // namespace

void onRoom(GuiState& gui, const Room& note) {
    const std::int32_t accountId = session(gui).sessAccountId;
    const ClientIds ids{note.cliId, note.catId, note.entId};
    // A guest's ClientOnline is processed first, so anything it adds is in place before withEnt
    // and withCli look the visitor up.
    if (note.guest) processNote(gui, ClientOnline{note.cliId, note.catId, note.entId, *note.guest});
    withEnt(gui, note.entId, [&](EntityState entity) {
        // With no colleague listed, signalWaiting accepts the room at once instead of only
        // signalling.
        const bool colleaguesOnline = !entity.entColleagues.empty();
        // The cell is read before withCli changes anything, so the replies compare against the
        // entry as it was when the requests were sent.
        std::weak_ptr<RoomState> cell;
        if (auto found = entity.entClients.find(ClientKey{note.cliId, note.catId});
            found != entity.entClients.end())
            cell = found->second.cliRoom;
        return withCli(std::move(entity), note.cliId, note.catId,
                       [&](const wxTreeItemId& item, const std::string& name, RoomState before) {
                           // roomOffer picks the outcome from the note, the seller's account id
                           // and whether colleagues are online.
                           const Offer offer = roomOffer(note, accountId, colleaguesOnline);
                           std::optional<PageUnderway> page;
                           switch (offer.outcome) {
                               case OfferOutcome::Waiting:
                               case OfferOutcome::Accepting:
                                   signalWaiting(gui, item, ids, colleaguesOnline);
                                   break;
                               case OfferOutcome::Open:
                                   gui.drawAttention();
                                   // Builds the page and attaches its window. If any later step
                                   // here throws, PageUnderway's destructor deactivates the page.
                                   page.emplace(gui, name, ids);
                                   // History is asked for with messages 0 and bills with no count.
                                   // Each reply clears its part of the page only if the entry
                                   // still stands.
                                   rpcCall(*gui.guiConn, roomCall("sellerRoomHistory", ids, 0),
                                           roomHistoryReply(gui, ids, cell));
                                   rpcCall(*gui.guiConn, roomCall("sellerGetBills", ids, {}),
                                           getBillsReply(gui, ids, cell));
                                   break;
                               case OfferOutcome::Taken:
                                   break;
                           }
                           // Only the Open outcome gives the next state a page; the other outcomes
                           // pass nullopt.
                           RoomState next = offeredState(
                               offer, page ? std::optional(page->page()) : std::nullopt);
                           // settleRoom runs while the page can still be retired, so a throw from
                           // it leaves no live page behind.
                           settleRoom(gui, item, before, next);
                           // keep comes last, right before the state holding the page is returned
                           // to be stored.
                           if (page) page->keep();
                           return next;
                       });
    });
}

}  // namespace qm
