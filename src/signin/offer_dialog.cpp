#include "signin/offer_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <memory>

#include "shell/dialog_layout.h"
#include "shell/exit_request.h"

namespace qm {

void offerDialog(wxWindow* parent, const std::string& title, const std::string& message,
                 const std::string& actionLabel, const std::function<void()>& action) {
    auto* dialog = new wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition,
                                wxDefaultSize,
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL |
                                    wxCLIP_CHILDREN);
    auto* panel = new wxPanel(dialog);
    auto* actionButton = new wxButton(panel, wxID_OK, wxString::FromUTF8(actionLabel));
    auto* cancelButton = new wxButton(panel, wxID_CANCEL, wxEmptyString);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(message)), 0, wxBOTTOM, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(actionButton, 0, wxRIGHT, 10);
    row->Add(cancelButton);
    column->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
    fitDialogPanel(*dialog, *panel, column, 10);

    actionButton->SetFocus();
    dialog->CenterOnParent(wxBOTH);
    // The handler may outlive this call until the toolkit deletes the dialog; it acts only while
    // the modal loop runs.
    auto over = std::make_shared<bool>(false);
    actionButton->Bind(wxEVT_BUTTON, [dialog, action, over](wxCommandEvent&) {
        if (*over) return;
        *over = true;
        // Exit picked while the dialog was open: the program ends after it, so nothing starts.
        if (action && !exitRequested()) action();
        dialog->EndModal(0);
    });
    dialog->ShowModal();
    *over = true;
    dialog->Destroy();
}

}  // namespace qm
