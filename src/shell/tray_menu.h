#pragma once
// The taskbar menu: show/hide, check for updates, sign in/out, About, exit. The show/hide and
// sign-in/out labels follow the program's state and are set before every pop-up.

#include "shell/gui_state.h"

#include <functional>
#include <memory>

class wxIcon;
#include <wx/menu.h>

namespace qm {

struct TrayMenu {
    std::unique_ptr<wxMenu> menu;
    int showHideId = 0;
    int updateId = 0;
    int signInOutId = 0;
    int aboutId = 0;
    int exitId = 0;
    // Signs out and closes the application; while a modal loop of ours runs, once it returns.
    std::function<void()> exitProgram;
};

// Builds the menu, attaches it to the taskbar icon (trayIconBehaviour) and gives the exit item
// its command.
TrayMenu buildTrayMenu(GuiState& gui, const wxIcon& normalIcon);

// Runs the command of a menu item as a pick from the pop-up does.
void pickMenuItem(wxMenu& menu, int id);

}  // namespace qm
