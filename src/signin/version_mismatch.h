#pragma once
// The dialog that refuses an outdated version.

namespace qm {

struct GuiState;

// The modal "Version mismatch" dialog with its "Download now" button, which opens the configured
// download page.
void versionMismatchDialog(GuiState& gui);

}  // namespace qm
