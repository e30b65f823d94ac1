#pragma once
// The taskbar icon: a left click shows or hides the main frame, the menu click pops up the
// taskbar menu with fresh labels, and the frame's close box hides the frame instead of ending the
// program. Where the desktop has no notification area, a hidden frame could never come back and
// the menu's Exit could never be reached, so there the close box ends the program as Exit does.

#include <functional>

class wxFrame;
class wxIcon;
class wxMenu;
class wxTaskBarIcon;

namespace qm {

// Hides the shown frame, or shows and raises the hidden one.
void toggleMainFrame(wxFrame& frame);

// Sets the labels of the menu's items from the frame's update-UI handlers.
void refreshTrayMenu(wxMenu& menu, wxFrame& frame);

// Wires the icon, the menu and the frame together; `exitProgram` is what the close box runs
// where there is no notification area.
void trayIconBehaviour(wxTaskBarIcon& icon, wxFrame& frame, const wxIcon& normalIcon, wxMenu& menu,
                       std::function<void()> exitProgram);

// Really closes the program: the frame's close handler lets the close through, the icon (when
// still there) is deleted and the frame is closed, which ends the event loop.
void closeApplication(wxFrame& frame, wxTaskBarIcon* icon);

}  // namespace qm
