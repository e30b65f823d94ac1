#include "shell/exit_request.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <set>

namespace qm {
namespace {

struct Loops {
    int scopes = 0;
    // A set, not a count: a hook registered before ours may answer a dialog without showing it,
    // and then only our Exit is called.
    std::set<const wxDialog*> dialogs;
    std::function<void()> pendingExit;
    bool scheduled = false;
};

Loops& loops() {
    static Loops state;
    return state;
}

bool anyLoop() { return loops().scopes > 0 || !loops().dialogs.empty(); }

void runPendingExit();

// Queued on the application, so the exit runs from the event loop after the command that opened
// the last loop has returned.
void schedulePendingExit() {
    Loops& l = loops();
    if (!l.pendingExit || l.scheduled || anyLoop() || !wxTheApp) return;
    l.scheduled = true;
    wxTheApp->CallAfter([] { runPendingExit(); });
}

void runPendingExit() {
    Loops& l = loops();
    l.scheduled = false;
    // Another loop may have opened after the last one returned; the exit then waits for it.
    if (!l.pendingExit || anyLoop()) return;
    std::function<void()> exit = std::move(l.pendingExit);
    l.pendingExit = nullptr;
    exit();
}

class DialogWatch : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        loops().dialogs.insert(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        loops().dialogs.erase(dialog);
        schedulePendingExit();
    }
};

}  // namespace

ModalLoop::ModalLoop() { ++loops().scopes; }

ModalLoop::~ModalLoop() {
    --loops().scopes;
    schedulePendingExit();
}

void watchModalDialogs() {
    // Registered once for the process; it holds no window.
    static DialogWatch* watch = [] {
        auto* hook = new DialogWatch;
        hook->Register();
        return hook;
    }();
    (void)watch;
}

void requestExit(std::function<void()> exit) {
    if (!anyLoop()) {
        dropExitRequest();
        if (exit) exit();
        return;
    }
    loops().pendingExit = std::move(exit);
}

bool exitRequested() { return static_cast<bool>(loops().pendingExit); }

void dropExitRequest() { loops().pendingExit = nullptr; }

}  // namespace qm
