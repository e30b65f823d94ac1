#pragma once
// GUI hooks: a private command event of the main frame that any thread may post, carrying the
// serial number of the session it comes from, and whose handler runs on the GUI thread.

#include "session/engine_conn.h"

#include <functional>
#include <memory>
#include <mutex>

class wxEvent;
class wxFrame;

namespace qm {

// The main frame as the session threads may reach it: posting stops once the frame is going.
class PostGate {
public:
    explicit PostGate(wxFrame* frame) : frame_(frame) {}
    // Queues `event` on the frame (taking it over), or deletes it once the gate is shut.
    void post(wxEvent* event);
    // Called on the GUI thread as the frame is destroyed; no post reaches it afterwards.
    void shut();

private:
    std::mutex m_;
    wxFrame* frame_;
};

struct GuiHook {
    SessionAction post;  // any thread; queues one event and returns
    std::function<void(SessionAction handler)> install;  // GUI thread; replaces the handler
};

// A fresh command id above wxID_HIGHEST, from the counter the taskbar menu also uses.
int freshCommandId();

GuiHook newGuiHook(wxFrame& frame, std::shared_ptr<PostGate> gate);

}  // namespace qm
