/*
 * Builds the taskbar menu. Each item gets a fresh command id and its command. The show/hide and
 * sign-in/out labels get update-UI handlers on the frame, which refreshTrayMenu triggers before
 * each pop-up. One exit function serves both the Exit item and the icon's close-box fallback. It
 * holds weak references to the frame and icon, because requestExit may run it later, when either
 * may be gone.
 */
#include "shell/tray_menu.h"

#include "platform/platform.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "session/version.h"
#include "shell/event_slot.h"
#include "shell/exit_request.h"
#include "shell/gui_hook.h"
#include "shell/tray_icon.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/taskbar.h>
#include <wx/weakref.h>

namespace qm {
namespace {

int appendItem(wxMenu& menu, const std::string& label, std::function<void()> command) {
    const int id = freshCommandId();
    menu.Append(id, wxString::FromUTF8(label));
    // An empty command, as for Exit, leaves the id unbound here so the caller can bind it later.
    if (command) setCommand(menu, wxEVT_MENU, id, std::move(command));
    return id;
}

void setLabeller(wxFrame& frame, int id, std::function<std::string()> label) {
    setHandler(frame, wxEVT_UPDATE_UI, id, [label = std::move(label)](wxEvent& event) {
        static_cast<wxUpdateUIEvent&>(event).SetText(wxString::FromUTF8(label()));
    });
}

}  // namespace

TrayMenu buildTrayMenu(GuiState& gui, const wxIcon& normalIcon) {
    wxFrame& frame = *gui.mainFrame;
    TrayMenu tm;
    // No wxMENU_TEAROFF: on GTK it adds a visible tear-off entry.
    tm.menu = std::make_unique<wxMenu>();
    wxMenu& menu = *tm.menu;
    // The placeholder label is replaced by the labeller set below before the menu first shows.
    tm.showHideId = appendItem(menu, "<empty>", [&frame] { toggleMainFrame(frame); });
    menu.AppendSeparator();
    tm.updateId = appendItem(menu, stringsCheckForUpdatesNow(), [&gui] {
        // The check runs modal loops; the icon may be gone by the time it ends the program.
        wxWeakRef<wxTaskBarIcon> icon(gui.trayIcon);
        runAction(gui.actions.runUpdateCheck, true, std::function<void()>([icon] {
                      if (icon) icon->RemoveIcon();
                  }));
    });
    tm.signInOutId = appendItem(menu, "<empty>", [&gui] {
        // The state at the moment of the pick decides, not the label shown.
        if (sessionRecorded(gui))
            runAction(gui.actions.signOut, gui, std::function<void()>{});
        else
            runAction(gui.actions.loginDialog, gui);
    });
    menu.AppendSeparator();
    tm.aboutId = appendItem(menu, stringsAbout(), [&frame] {
        platform().messageBox(&frame, std::string("Current version is ") + version, "About",
                              wxOK | wxICON_INFORMATION);
    });
    menu.AppendSeparator();
    // Exit is bound only after exitProgram exists, since trayIconBehaviour receives the same
    // function.
    tm.exitId = appendItem(menu, stringsExit(), {});
    setLabeller(frame, tm.showHideId,
                [&frame] { return frame.IsShown() ? stringsHide() : stringsShow(); });
    setLabeller(frame, tm.signInOutId,
                [&gui] { return sessionRecorded(gui) ? stringsSignOut() : stringsSignIn(); });
    wxWeakRef<wxFrame> liveFrame(&frame);
    wxWeakRef<wxTaskBarIcon> liveIcon(gui.trayIcon);
    tm.exitProgram = [&gui, liveFrame, liveIcon] {
        requestExit([&gui, liveFrame, liveIcon] {
            if (!liveFrame) return;  // the window, and the state with it, went meanwhile
            runAction(gui.actions.signOut, gui, std::function<void()>{});
            // liveIcon may already be null, and closeApplication then only closes the frame.
            closeApplication(*liveFrame, liveIcon.get());
        });
    };
    trayIconBehaviour(*gui.trayIcon, frame, normalIcon, menu, tm.exitProgram);
    setCommand(menu, wxEVT_MENU, tm.exitId, tm.exitProgram);
    return tm;
}

void pickMenuItem(wxMenu& menu, int id) { menu.SendEvent(id); }

}  // namespace qm
