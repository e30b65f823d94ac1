#pragma once
// The login dialog as the sign-in button and the taskbar menu open it.

namespace qm {

struct GuiState;

// The modal "Login" dialog over the main frame; an accepted OK stores the credentials and signs in.
// Does nothing while a session is recorded or while another login dialog is open.
void loginDialog(GuiState& gui);

}  // namespace qm
