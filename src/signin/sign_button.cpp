#include "signin/sign_button.h"

#include "session/config.h"
#include "shell/event_slot.h"
#include "shell/gui_state.h"
#include "signin/login.h"
#include "signin/sign_out.h"

#include <wx/button.h>

namespace qm {
namespace {

void setForm(GuiState& gui, const std::string& label, std::function<void()> command) {
    gui.signButton->SetLabel(wxString::FromUTF8(label));
    setButtonCommand(*gui.signButton, std::move(command));
    // A longer label needs a wider button at the pane's right edge.
    if (wxWindow* pane = gui.signButton->GetParent()) pane->Layout();
}

}  // namespace

void offerSignIn(GuiState& gui) {
    setForm(gui, stringsSignIn(), [&gui] { loginDialog(gui); });
}

void offerSignOut(GuiState& gui) {
    setForm(gui, stringsSignOut(), [&gui] { signOut(gui, {}); });
}

}  // namespace qm
