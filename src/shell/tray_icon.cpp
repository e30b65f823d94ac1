#include "shell/tray_icon.h"

#include "platform/platform.h"
#include "session/config.h"
#include "shell/event_slot.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/bmpbndl.h>
#include <wx/taskbar.h>

namespace qm {

void toggleMainFrame(wxFrame& frame) {
    if (frame.IsShown()) {
        frame.Hide();
    } else {
        frame.Show();
        frame.Raise();
    }
}

void refreshTrayMenu(wxMenu& menu, wxFrame& frame) { menu.UpdateUI(&frame); }

void trayIconBehaviour(wxTaskBarIcon& icon, wxFrame& frame, const wxIcon& normalIcon, wxMenu& menu,
                       std::function<void()> exitProgram) {
    icon.SetIcon(normalIcon, wxString::FromUTF8(stringsTbiconTip()));
    // The GTK icon reports a left click as a left-button press and asks for its menu with a
    // right-button press (wxEVT_TASKBAR_CLICK).
    setCommand(icon, wxEVT_TASKBAR_LEFT_DOWN, wxID_ANY, [&frame] { toggleMainFrame(frame); });
    setCommand(icon, wxEVT_TASKBAR_CLICK, wxID_ANY, [&icon, &frame, &menu] {
        refreshTrayMenu(menu, frame);
        icon.PopupMenu(&menu);
    });
    setHandler(frame, wxEVT_CLOSE_WINDOW, wxID_ANY,
               [&frame, exitProgram = std::move(exitProgram)](wxEvent& event) {
                   auto& close = static_cast<wxCloseEvent&>(event);
                   if (!close.CanVeto()) {
                       close.Skip();  // a forced close cannot be turned into a hide
                       return;
                   }
                   if (platform().trayAvailable())
                       frame.Hide();
                   else if (exitProgram)
                       exitProgram();
               });
}

void closeApplication(wxFrame& frame, wxTaskBarIcon* icon) {
    setHandler(frame, wxEVT_CLOSE_WINDOW, wxID_ANY, [](wxEvent& event) { event.Skip(); });
    if (icon) {
        icon->RemoveIcon();
        icon->Destroy();  // deferred: the menu that ran this may still be on its stack
    }
    frame.Close(true);
}

}  // namespace qm
