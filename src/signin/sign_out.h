#pragma once
// Signing out: the one road by which a session ends on the GUI side.

#include <functional>

namespace qm {

struct GuiState;

// While a session is recorded: ends it (no reply handler filed for it will run), resets the
// window to its signed-out form (title, sign-in button, roster, blinking items, room pages
// deactivated, session state cleared), then runs `followUp`. Without a recorded session it does
// nothing and `followUp` does not run.
void signOut(GuiState& gui, const std::function<void()>& followUp);

}  // namespace qm
