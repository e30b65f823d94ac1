#include "platform/platform.h"

#include "platform/sound_player.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/taskbar.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <utility>

namespace qm {
namespace {

bool anyTopLevelActive() {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(w);
        if (top && top->IsShown() && top->IsActive()) return true;
    }
    return false;
}

bool startDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // The child reports a failed exec only on its own; a program given by path is checked first.
    if (argv[0].find('/') != std::string::npos && access(argv[0].c_str(), X_OK) != 0) return false;
    // wxExecute takes a null-terminated vector; the strings stay alive for the call.
    std::vector<wxString> owned;
    owned.reserve(argv.size());
    for (const auto& a : argv) owned.push_back(wxString::FromUTF8(a));
    std::vector<const wxChar*> args;
    args.reserve(owned.size() + 1);
    for (const auto& a : owned) args.push_back(a.wc_str());
    args.push_back(nullptr);
    return wxExecute(args.data(), wxEXEC_ASYNC) > 0;
}

}  // namespace

Platform systemPlatform() {
    Platform p;
    p.openUrl = [](const std::string& url) {
        // An address that cannot be opened shows nothing from the program: the toolkit's own
        // "Failed to open URL" box is kept quiet.
        wxLogNull quiet;
        wxLaunchDefaultBrowser(wxString::FromUTF8(url));
    };
    p.requestAttention = [](wxTopLevelWindow& window) {
        // The "error" kind: the window manager keeps the urgency hint until the window comes to
        // the foreground, where the "info" kind is dropped after a few seconds.
        window.RequestUserAttention(wxUSER_ATTENTION_ERROR);
    };
    p.appActive = anyTopLevelActive;
    p.trayAvailable = [] { return wxTaskBarIcon::IsAvailable(); };
    p.playSound = [](const std::string& file) {
        if (file.empty()) return;
        // Started at the first sound; the toolkit's own wave sound needs OSS, which desktops lack.
        static SoundPlayer player;
        player.play(file);
    };
    p.startProcess = startDetached;
    // At once: session and relay threads may still run, so no static destructor may run under
    // them.
    p.exitProcess = [](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    };
    p.messageBox = [](wxWindow* parent, const std::string& text, const std::string& caption,
                      long style) {
        wxMessageDialog box(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
        return box.ShowModal();
    };
    p.popupMenu = [](wxWindow& window, wxMenu& menu, const wxPoint& at) {
        window.PopupMenu(&menu, at);
    };
    return p;
}

Platform& platform() {
    static Platform current = systemPlatform();
    return current;
}

PlatformSwap::PlatformSwap(Platform replacement) : saved_(std::exchange(platform(), std::move(replacement))) {}

PlatformSwap::~PlatformSwap() { platform() = std::move(saved_); }

}  // namespace qm
