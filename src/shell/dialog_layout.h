#pragma once
// The layout every dialog of the program shares: its contents on one panel, inside an outer
// margin, and the dialog sized to fit them.

class wxDialog;
class wxPanel;
class wxSizer;

namespace qm {

void fitDialogPanel(wxDialog& dialog, wxPanel& panel, wxSizer* contents, int margin);

}  // namespace qm
