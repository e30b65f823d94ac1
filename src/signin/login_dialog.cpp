/*
 * Builds the "Login" dialog from the stored credentials, runs it modally and returns what the user
 * accepted. OK and Enter in either field share one submit path, which refuses empty fields with an
 * error box and keeps the dialog open. "Register Online" opens the URL and ends with no result.
 * The handlers and this function share a heap-held Run record: whichever step ends the modal loop
 * first sets the outcome, and later events are ignored. The dialog is destroyed before the outcome
 * is returned.
 */
#include "signin/login_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "platform/platform.h"
#include "shell/dialog_layout.h"

namespace qm {

std::optional<Credentials> askLogin(wxWindow* parent, const Credentials& stored,
                                    const std::string& registerUrl) {
    auto* dialog = new wxDialog(parent, wxID_ANY, "Login", wxDefaultPosition, wxDefaultSize,
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL |
                                    wxCLIP_CHILDREN);
    auto* panel = new wxPanel(dialog);
    auto* loginEntry = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(stored.login),
                                      wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    // The password is pre-filled only when it was to be remembered; otherwise the field starts
    // empty even if a password is stored.
    auto* passwordEntry = new wxTextCtrl(
        panel, wxID_ANY, stored.rememberPassword ? wxString::FromUTF8(stored.password) : wxString(),
        wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_PASSWORD);
    auto* rememberBox = new wxCheckBox(panel, wxID_ANY, "Remember password");
    rememberBox->SetValue(stored.rememberPassword);
    auto* okButton = new wxButton(panel, wxID_OK);
    auto* cancelButton = new wxButton(panel, wxID_CANCEL);
    auto* registerButton = new wxButton(panel, wxID_ANY, "Register Online");

    // Three rows of label and control with 10-pixel gaps; column 1 grows, so the entries take any
    // extra width.
    auto* grid = new wxFlexGridSizer(3, 2, 10, 10);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Login"));
    grid->Add(loginEntry, 0, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Password"));
    grid->Add(passwordEntry, 0, wxEXPAND);
    // The empty label fills the first cell of the third row so the checkbox lines up under the
    // entries.
    grid->Add(new wxStaticText(panel, wxID_ANY, wxEmptyString));
    grid->Add(rememberBox, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(okButton, 0, wxRIGHT, 10);
    buttons->Add(cancelButton, 0, wxRIGHT, 10);
    buttons->Add(registerButton);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxBOTTOM, 10);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    fitDialogPanel(*dialog, *panel, column, 5);

    loginEntry->SetFocus();

    // The handlers outlive this call until the toolkit deletes the dialog, so what they share
    // is held by them, and they do nothing once the modal loop is over.
    struct Run {
        std::optional<Credentials> result;
        bool over = false;
    };
    auto run = std::make_shared<Run>();
    // EndModal's code is ignored; the outcome travels through run, so Cancel, Escape and the close
    // box leave result empty.
    auto endLogin = [dialog, run](std::optional<Credentials> outcome) {
        run->result = std::move(outcome);
        run->over = true;
        dialog->EndModal(0);
    };
    auto submitLogin = [=] {
        // Enter and OK can still arrive after the loop has ended; they must not end the dialog a
        // second time.
        if (run->over) return;
        std::string login = loginEntry->GetValue().utf8_string();
        std::string password = passwordEntry->GetValue().utf8_string();
        bool remember = rememberBox->GetValue();
        auto refuse = [&](const char* message, wxTextCtrl* entry) {
            platform().messageBox(dialog, message, "Login", wxOK | wxICON_ERROR);
            entry->SetFocus();
        };
        // The login is checked first, so with both fields empty the user is told about the login
        // and focus goes there.
        if (login.empty()) return refuse("Please, enter your login name.", loginEntry);
        if (password.empty()) return refuse("Please, enter password.", passwordEntry);
        endLogin(Credentials{login, password, remember});
    };
    okButton->Bind(wxEVT_BUTTON, [=](wxCommandEvent&) { submitLogin(); });
    // The registration path also checks run->over, then ends with no credentials so nothing is
    // stored or signed in.
    registerButton->Bind(wxEVT_BUTTON, [=](wxCommandEvent&) {
        if (run->over) return;
        platform().openUrl(registerUrl);
        endLogin(std::nullopt);
    });
    loginEntry->Bind(wxEVT_TEXT_ENTER, [=](wxCommandEvent&) { submitLogin(); });
    passwordEntry->Bind(wxEVT_TEXT_ENTER, [=](wxCommandEvent&) { submitLogin(); });

    dialog->ShowModal();
    // Set before Destroy so that handlers kept alive by the toolkit after this point do nothing.
    run->over = true;
    dialog->Destroy();
    return run->result;
}

}  // namespace qm
