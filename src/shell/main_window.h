#pragma once
// The main window: the frame with the rooms pane (sign-in button above the rooms notebook) and
// the roster tree, the timers, the taskbar icon with its blinker and menu, and the GUI state with
// the engine connection. The frame owns all of it; destroying the frame stops every session
// thread and no post reaches the frame afterwards.

#include "shell/attention.h"
#include "shell/gui_state.h"
#include "shell/tray_menu.h"

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

class wxPanel;
class wxSplitterWindow;

namespace qm {

class PostGate;

class MainFrame : public wxFrame {
public:
    explicit MainFrame(const wxString& title);
    ~MainFrame() override;

    GuiState& gui() { return *gui_; }
    TrayBlinker& trayBlinker() { return blinker_; }
    TrayMenu& trayMenu() { return menu_; }
    wxSplitterWindow* splitter() const { return splitter_; }
    wxPanel* roomsPane() const { return roomsPane_; }
    wxTimer& rosterBlinkTimer() { return rosterBlink_; }
    wxTimer& pingTimer() { return ping_; }

private:
    friend MainFrame* mainWindow(GuiActions actions);

    std::shared_ptr<PostGate> gate_;
    wxTimer rosterBlink_;
    wxTimer trayBlink_;
    wxTimer ping_;
    TrayBlinker blinker_;
    TrayMenu menu_;
    wxWeakRef<wxTaskBarIcon> tray_;
    std::unique_ptr<GuiState> gui_;
    wxSplitterWindow* splitter_ = nullptr;
    wxPanel* roomsPane_ = nullptr;
};

// Builds the main window with the program's actions and shows it. The start-up update check
// (actions.runUpdateCheck) runs while the frame is still hidden and empty; it may end the program.
// A setting it cannot use raises its ConfigError out of here, leaving the hidden frame built so
// far, which is then safe to destroy.
MainFrame* mainWindow(GuiActions actions);

}  // namespace qm
