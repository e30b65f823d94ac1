#include "shell/main_window.h"

#include "session/config.h"
#include "session/engine_conn.h"
#include "shell/engine_link.h"
#include "shell/exit_request.h"
#include "shell/icons.h"
#include "shell/roster_click.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/taskbar.h>
#include <wx/treectrl.h>

namespace qm {

MainFrame::MainFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE),
      gate_(std::make_shared<PostGate>(this)),
      rosterBlink_(this),
      trayBlink_(this),
      ping_(this) {}

MainFrame::~MainFrame() {
    // No session thread may post to a frame that is going, and none may outlive it.
    gate_->shut();
    rosterBlink_.Stop();
    trayBlink_.Stop();
    ping_.Stop();
    dropExitRequest();  // an exit still waiting for a modal loop has nothing left to close
    // A taskbar icon that closeApplication scheduled for deletion is deleted by the toolkit.
    if (tray_ && !wxTheApp->IsScheduledForDestruction(tray_.get())) delete tray_.get();
    // The windows go while the GUI state their handlers refer to is still there (a bills list
    // with rows, for one, sends events as it is destroyed), and after every session thread,
    // which posts to them. A frame whose building failed before its GUI state was made (the
    // start-up check failed, say) has no state and has never started a session.
    if (gui_) endSessions(*gui_->guiConn);
    DestroyChildren();
    gui_.reset();
}

MainFrame* mainWindow(GuiActions actions) {
    watchModalDialogs();
    auto* frame = new MainFrame(wxString::FromUTF8(stringsTitle()));
    setWindowIcons(*frame, interfaceIconbundle());
    runAction(actions.runUpdateCheck, false, std::function<void()>{});

    auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    auto* splitter = new wxSplitterWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxSP_LIVE_UPDATE | wxCLIP_CHILDREN);
    splitter->SetSashGravity(1.0);  // a wider window widens the rooms, not the roster
    splitter->SetMinimumPaneSize(20);
    auto* roomsPane = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    auto* tree = new wxTreeCtrl(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxCLIP_CHILDREN);
    wxTreeItemId root = tree->AddRoot("");
    // A negative position counts from the right edge to the sash; the sash's own width is added
    // so that the tree itself starts 200 pixels wide.
    splitter->SplitVertically(roomsPane, tree, -(200 + splitter->GetSashSize()));
    auto* button = new wxButton(roomsPane, wxID_ANY, "");
    auto* book = new wxNotebook(roomsPane, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxCLIP_CHILDREN);

    auto blinkList = makeCell(std::vector<BlinkEntry>{});
    frame->rosterBlink_.Start(interfaceBlinkPeriod());

    auto* roomsSizer = new wxBoxSizer(wxVERTICAL);
    roomsSizer->Add(button, 0, wxBOTTOM | wxALIGN_RIGHT, 5);
    roomsSizer->Add(book, 1, wxEXPAND, 0);
    roomsPane->SetSizer(roomsSizer);
    auto* frameSizer = new wxBoxSizer(wxHORIZONTAL);
    frameSizer->Add(splitter, 1, wxALL | wxEXPAND, 5);
    panel->SetSizer(frameSizer);
    frameSizer->SetSizeHints(panel);

    auto* tray = new wxTaskBarIcon();
    frame->tray_ = tray;
    const wxIcon normalIcon = loadSmallIcon(interfaceIconbundle());
    const wxIcon blinkIcon = loadSmallIcon(interfaceTbiconblink());

    TrayBlinker& blinker = frame->blinker_;
    blinker.icon = tray;
    blinker.normalIcon = normalIcon;
    blinker.blinkIcon = blinkIcon;
    blinker.tip = stringsTbiconTip();
    blinker.period = interfaceTbBlinkPeriod();
    blinker.timer = &frame->trayBlink_;
    frame->Bind(wxEVT_TIMER, [&blinker](wxTimerEvent&) { trayBlinkTick(blinker); },
                frame->trayBlink_.GetId());
    auto drawAttention = makeDrawAttention(*frame, blinker);
    frame->Bind(wxEVT_ACTIVATE, [frame, &blinker](wxActivateEvent& event) {
        if (event.GetActive() && frame->IsShown()) stopTrayBlink(blinker);
        event.Skip();
    });

    auto credentials = makeCell(Credentials{});
    auto session = makeCell(std::optional<SessionState>{});
    auto pageCells = makeCell(std::vector<PageCell>{});
    EngineHooks hooks = makeEngineHooks(*frame, frame->gate_);
    auto conn = std::make_shared<EngineConn>();
    attachHooks(*conn, hooks);

    frame->gui_ = std::make_unique<GuiState>(GuiState{
        frame, button, tree, root, book, tray, pageCells, blinkList, drawAttention,
        [&blinker] { stopTrayBlink(blinker); }, credentials, session, conn, std::move(actions)});
    GuiState& gui = *frame->gui_;
    frame->Bind(wxEVT_TIMER, [&gui](wxTimerEvent&) { rosterBlinkTick(gui); },
                frame->rosterBlink_.GetId());

    frame->ping_.Start(serverPing());
    frame->Bind(wxEVT_TIMER, [&gui](wxTimerEvent&) { sendKeepAlive(*gui.guiConn); },
                frame->ping_.GetId());
    installEngineHandlers(gui, hooks);
    runAction(gui.actions.offerSignIn, gui);

    installRosterClick(gui);
    frame->menu_ = buildTrayMenu(gui, normalIcon);

    frame->splitter_ = splitter;
    frame->roomsPane_ = roomsPane;
    frame->SetClientSize(710, 400);
    frame->Show();
    frame->Raise();
    return frame;
}

}  // namespace qm
