#pragma once
// Handlers that can be replaced: connecting an action for an event type and id on a handler
// object replaces the action connected there before for the same type and id. The toolkit's Bind
// cannot remove a lambda it was given, so each handler object keeps a table of its current
// actions and is bound once per (type, id) to a dispatcher over that table.

#include <functional>

#include <wx/event.h>

namespace qm {

// `action` gets the event; it runs for events of `type` whose id is `id` (wxID_ANY: any id).
void setHandler(wxEvtHandler& handler, wxEventType type, int id,
                std::function<void(wxEvent&)> action);

// An action that ignores the event and consumes it.
void setCommand(wxEvtHandler& handler, wxEventType type, int id, std::function<void()> action);

// The click command of a button (or any control sending wxEVT_BUTTON).
void setButtonCommand(wxEvtHandler& button, std::function<void()> action);

}  // namespace qm
