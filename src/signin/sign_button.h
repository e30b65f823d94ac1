#pragma once
// The two forms of the main window's sign-in button.

namespace qm {

struct GuiState;

// Label "sign-in" text; a click opens the login dialog.
void offerSignIn(GuiState& gui);

// Label "sign-out" text; a click signs out.
void offerSignOut(GuiState& gui);

}  // namespace qm
