/*
 * Builds the main window used by the room tests, with stub actions in place of the real ones:
 * rooms use this folder's acceptRoom, the bill command only counts its calls, and the bills-list
 * handler runs the optional duringBillList hook before it records the event type. Tests read the
 * engine requests queued since their last look through sentCalls and answer them by id with reply.
 * signedInWithClient installs a session with one entity and one client roster item. members
 * flattens a call's single struct parameter into text for comparison.
 */
#include "rooms_window.h"

#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include "rooms/room_accept.h"
#include "shell/roster_key.h"

namespace qm::test {

void RoomsWindow::SetUp() {
    GuiActions actions;
    actions.acceptRoom = acceptRoom;
    // The actions have to be filled in before mainWindow takes them by move.
    actions.newBillCommand = [this](GuiState&, std::int32_t, std::int32_t, std::int32_t) {
        ++billCommands;
    };
    actions.openBillHandler = [this](GuiState&, std::int32_t, std::int32_t, std::int32_t,
                                     wxListCtrl&, wxListEvent& event) {
        // The hook runs first, so code it runs sees billListEvents without the event now being
        // handled.
        if (duringBillList) duringBillList();
        billListEvents.push_back(event.GetEventType());
    };
    frame = mainWindow(std::move(actions));
    ASSERT_TRUE(frame);
    pumpFor(std::chrono::milliseconds(30));
}

void RoomsWindow::TearDown() {
    // frame is a weak reference: if the window has already been destroyed it reads as null and
    // nothing is deleted twice.
    if (frame) delete frame.get();
}

std::vector<SendCall> RoomsWindow::sentCalls() {
    std::vector<SendCall> calls;
    // tryPop drains the queue, and requests other than SendCall are dropped, so a second call
    // returns only requests queued after the first.
    while (auto request = gui().guiConn->connRequests.tryPop())
        if (auto* send = std::get_if<SendCall>(&*request)) calls.push_back(*send);
    return calls;
}

void RoomsWindow::reply(const std::string& id, std::optional<Value> result,
                        std::optional<Value> error) {
    // The order is always time, result, error. For example, reply(id, Value(ValueBool{true}))
    // answers with {time=1, result=true}.
    Members fields{{"time", Value(ValueInt{1})}};
    if (result) fields.push_back({"result", *result});
    if (error) fields.push_back({"error", *error});
    matchReply(*gui().guiConn, id, Return{Value(ValueStruct{std::move(fields)})});
}

Cell<RoomState> RoomsWindow::signedInWithClient(RoomState state) {
    GuiState& g = gui();
    EntityState e;
    e.entItem = g.rosterTree->AppendItem(g.rosterRoot, "Shop (me)");
    e.entNick = "me";
    e.entColleagues = {{3, "ann"}, {7, "bob"}, {12, "cy"}};
    clientItem = g.rosterTree->AppendItem(e.entItem, "visitor");
    // The key (12, 3, 5) names client (12, 3) of entity 5, matching the entry stored below.
    setItemData(*g.rosterTree, clientItem, RCliKey{12, 3, 5});
    auto room = makeCell(std::move(state));
    e.entClients[ClientKey{12, 3}] = ClientEntry{clientItem, "visitor", room};
    SessionState s;
    s.sessEntities[5] = makeCell(std::move(e));
    *g.guiSession = std::move(s);
    return room;
}

std::vector<std::string> members(const MethodCall& call) {
    // A malformed call yields a marker text instead of failing, so the mismatch shows in the
    // test's message.
    if (call.params.size() != 1) return {"not one parameter"};
    const auto* fields = std::get_if<ValueStruct>(&call.params[0]);
    if (!fields) return {"not a struct"};
    std::vector<std::string> out;
    for (const auto& [name, value] : fields->members) {
        std::string shown = name + "=";
        // For example, members {id 7, nick "cy", ok true} give ["id=7", "nick=\"cy\"", "ok=true"].
        // Any other value type shows as "?".
        if (auto* i = std::get_if<ValueInt>(&value))
            shown += std::to_string(i->value);
        else if (auto* s = std::get_if<ValueString>(&value))
            shown += "\"" + s->value + "\"";
        else if (auto* b = std::get_if<ValueBool>(&value))
            shown += b->value ? "true" : "false";
        else
            shown += "?";
        out.push_back(shown);
    }
    return out;
}

}  // namespace qm::test
