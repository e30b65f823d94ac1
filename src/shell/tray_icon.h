#pragma once
// The taskbar icon: a left click shows or hides the main frame, the menu click pops up the
// taskbar menu with fresh labels, and the frame's close box hides the frame instead of ending the
// program (or minimises it where the desktop has no notification area to bring it back from).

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

// Wires the icon, the menu and the frame together and gives closeApplication: the one action
// that really closes the program (the frame's close handler lets the close through, the icon is
// deleted and the frame is closed, which ends the event loop).
std::function<void()> trayIconBehaviour(wxTaskBarIcon& icon, wxFrame& frame,
                                        const wxIcon& normalIcon, wxMenu& menu);

}  // namespace qm
