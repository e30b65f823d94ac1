#pragma once
// Signing in: one server session started and the program's version announced.

#include <string>

namespace qm {

struct GuiState;

// Starts one server session and announces the program's version with "clientOnline". Does nothing
// while a session thread is recorded. An accepted version removes the room pages that earlier
// sessions left; any other answer opens the version mismatch dialog.
void signIn(GuiState& gui, const std::string& login, const std::string& password);

}  // namespace qm
