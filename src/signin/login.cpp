#include "signin/login.h"

#include <wx/frame.h>

#include "session/config.h"
#include "shell/exit_request.h"
#include "shell/gui_state.h"
#include "signin/login_dialog.h"
#include "signin/sign_in.h"

namespace qm {
namespace {

bool loginDialogOpen = false;

}  // namespace

void loginDialog(GuiState& gui) {
    // The taskbar menu stays usable while a modal dialog is open, so it can ask again.
    if (loginDialogOpen || sessionRecorded(gui)) return;
    const std::string registerUrl = serverRegUrl();
    loginDialogOpen = true;
    std::optional<Credentials> accepted;
    try {
        accepted = askLogin(gui.mainFrame, *gui.credentials, registerUrl);
    } catch (...) {
        loginDialogOpen = false;
        throw;
    }
    loginDialogOpen = false;
    // A session may have been started from elsewhere while the dialog was open, or Exit picked.
    if (!accepted || sessionRecorded(gui) || exitRequested()) return;
    *gui.credentials = *accepted;
    signIn(gui, accepted->login, accepted->password);
}

}  // namespace qm
