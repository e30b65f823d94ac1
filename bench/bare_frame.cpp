// The yardstick of the start-up benchmark: a bare wxWidgets program whose frame holds the same
// widgets as the program's main window (a splitter with the rooms pane, its button and notebook,
// beside a tree with a hidden root), the same taskbar icon and the same size, shown at once. No
// relay, no configuration, no update check: what the program adds to this is its own cost.

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/taskbar.h>
#include <wx/treectrl.h>

namespace {

class BareFrame : public wxFrame {
public:
    BareFrame() : wxFrame(nullptr, wxID_ANY, "QuillMere") {
        auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
        auto* splitter = new wxSplitterWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxSP_LIVE_UPDATE | wxCLIP_CHILDREN);
        splitter->SetSashGravity(1.0);
        splitter->SetMinimumPaneSize(20);
        auto* rooms = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
        auto* tree = new wxTreeCtrl(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxCLIP_CHILDREN);
        tree->AddRoot("");
        splitter->SplitVertically(rooms, tree, -(200 + splitter->GetSashSize()));
        auto* button = new wxButton(rooms, wxID_ANY, "Sign In");
        auto* book = new wxNotebook(rooms, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxCLIP_CHILDREN);
        auto* roomsSizer = new wxBoxSizer(wxVERTICAL);
        roomsSizer->Add(button, 0, wxBOTTOM | wxALIGN_RIGHT, 5);
        roomsSizer->Add(book, 1, wxEXPAND, 0);
        rooms->SetSizer(roomsSizer);
        auto* frameSizer = new wxBoxSizer(wxHORIZONTAL);
        frameSizer->Add(splitter, 1, wxALL | wxEXPAND, 5);
        panel->SetSizer(frameSizer);
        frameSizer->SetSizeHints(panel);
        tray_.SetIcon(wxArtProvider::GetIcon(wxART_INFORMATION, wxART_OTHER, wxSize(16, 16)),
                      "QuillMere");
        SetClientSize(710, 400);
    }
    ~BareFrame() override { tray_.RemoveIcon(); }

private:
    wxTaskBarIcon tray_;
};

class BareApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new BareFrame();
        frame->Show();
        frame->Raise();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(BareApp);
