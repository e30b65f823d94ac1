/*
 * Shows the version mismatch offer over the main frame; its "Download now" button opens the
 * configured download URL through the platform, and Cancel does nothing.
 */
#include "signin/version_mismatch.h"

#include <wx/frame.h>

#include "platform/platform.h"
#include "session/config.h"
#include "shell/gui_state.h"
#include "signin/offer_dialog.h"

namespace qm {

void versionMismatchDialog(GuiState& gui) {
    offerDialog(gui.mainFrame, "Version mismatch",
                "Your QuillMere application is outdated.\n"
                "You'll need to download the latest version to sign in.",
                "Download now", [] { platform().openUrl(serverDownloadUrl()); });
}

}  // namespace qm
