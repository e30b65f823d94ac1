/*
 * Lets session threads wake the GUI thread. Each hook gets its own command id, post wraps a
 * session serial into a wxEVT_MENU event sent through the PostGate, and install binds or replaces,
 * via setHandler, the handler that unpacks it.
 */
#include "shell/gui_hook.h"

#include "shell/event_slot.h"

#include <wx/frame.h>

#include <atomic>

namespace qm {

void PostGate::post(wxEvent* event) {
    // The shared lock makes post and shut exclusive, so once shut returns no further event reaches
    // the frame.
    std::lock_guard lock(m_);
    if (frame_)
        wxQueueEvent(frame_, event);
    else
        delete event;
}

void PostGate::shut() {
    std::lock_guard lock(m_);
    frame_ = nullptr;
}

int freshCommandId() {
    static std::atomic<int> next = wxID_HIGHEST + 1;
    return next++;
}

GuiHook newGuiHook(wxFrame& frame, std::shared_ptr<PostGate> gate) {
    const int id = freshCommandId();
    GuiHook hook;
    hook.post = [gate, id](SessionSerial session) {
        auto* event = new wxCommandEvent(wxEVT_MENU, id);
        event->SetExtraLong(static_cast<long>(session));
        gate->post(event);
    };
    hook.install = [frame = &frame, id](SessionAction handler) {
        setHandler(*frame, wxEVT_MENU, id, [handler = std::move(handler)](wxEvent& event) {
            auto& command = static_cast<wxCommandEvent&>(event);
            handler(static_cast<SessionSerial>(command.GetExtraLong()));
        });
    };
    return hook;
}

}  // namespace qm
