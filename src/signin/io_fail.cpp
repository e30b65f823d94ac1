/*
 * Signs out first and only then, once sign-out completes, shows the dialog. Its Reconnect signs in
 * with the credentials stored at the moment of the pick.
 */
#include "signin/io_fail.h"

#include <wx/frame.h>

#include "session/engine_conn.h"
#include "shell/gui_state.h"
#include "signin/offer_dialog.h"
#include "signin/sign_in.h"
#include "signin/sign_out.h"

namespace qm {

void onIOFail(const std::string& message, GuiState& gui) {
    debugLog("onIOFail");
    signOut(gui, [&gui, message] {
        offerDialog(gui.mainFrame, "Network error", message, "Reconnect", [&gui] {
            const Credentials stored = *gui.credentials;
            signIn(gui, stored.login, stored.password);
        });
    });
}

}  // namespace qm
