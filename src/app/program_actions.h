#pragma once
// The features the program fills into the shell's actions: sign-in and updates, rooms, bills and
// the notification dispatch. The program's main window is built with them, and so are the windows
// of the tests and benchmarks that drive the whole program.

#include "shell/gui_actions.h"

namespace qm {

GuiActions programActions();

}  // namespace qm
