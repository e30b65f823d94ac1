#pragma once
// The reaction to a lost or failed connection, or to a login from another computer.

#include <string>

namespace qm {

struct GuiState;

// Signs out, then offers "Reconnect" with the stored login in the modal "Network error" dialog.
// Does nothing when no session is recorded.
void onIOFail(const std::string& message, GuiState& gui);

}  // namespace qm
