/*
 * Keeps one table per wxEvtHandler, attached as its client object, that maps each (event type, id)
 * to a shared action slot. The first setHandler for a pair binds one dispatcher to that slot, and
 * later calls only overwrite the function in it. setCommand and setButtonCommand wrap a
 * no-argument action into this same path.
 */
#include "shell/event_slot.h"

#include <wx/clntdata.h>

#include <map>
#include <memory>
#include <utility>

namespace qm {
namespace {

struct SlotTable : wxClientData {
    std::map<std::pair<wxEventType, int>, std::shared_ptr<std::function<void(wxEvent&)>>> slots;
};

}  // namespace

void setHandler(wxEvtHandler& handler, wxEventType type, int id,
                std::function<void(wxEvent&)> action) {
    auto* table = dynamic_cast<SlotTable*>(handler.GetClientObject());
    if (!table) {
        table = new SlotTable;
        handler.SetClientObject(table);  // deleted with the handler
    }
    // operator[] creates an empty shared_ptr for a new (type, id), and the null check below tells
    // that case apart from a pair already bound.
    auto& slot = table->slots[{type, id}];
    if (slot) {
        *slot = std::move(action);
        return;
    }
    slot = std::make_shared<std::function<void(wxEvent&)>>(std::move(action));
    // The dispatcher holds the slot itself, so an action replaced while it runs stays alive.
    handler.Bind(wxEventTypeTag<wxEvent>(type), [slot = slot](wxEvent& event) {
        // The copy is what runs: if the action assigns a new function to *slot while it runs, the
        // function being executed would otherwise be destroyed under it.
        auto current = *slot;
        if (current) current(event);
    }, id);
}

void setCommand(wxEvtHandler& handler, wxEventType type, int id, std::function<void()> action) {
    setHandler(handler, type, id, [action = std::move(action)](wxEvent&) {
        if (action) action();
    });
}

void setButtonCommand(wxEvtHandler& button, std::function<void()> action) {
    setCommand(button, wxEVT_BUTTON, wxID_ANY, std::move(action));
}

}  // namespace qm
