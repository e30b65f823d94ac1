/*
 * Puts the contents inside a margin sizer on the panel, then fills the dialog with the panel and
 * fits the dialog to it.
 */
#include "shell/dialog_layout.h"

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace qm {

void fitDialogPanel(wxDialog& dialog, wxPanel& panel, wxSizer* contents, int margin) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(contents, 1, wxEXPAND | wxALL, margin);
    panel.SetSizer(outer);
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(&panel, 1, wxEXPAND);
    dialog.SetSizerAndFit(fill);
}

}  // namespace qm
