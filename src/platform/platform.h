#pragma once
// The platform effects of the GUI program, gathered in one record of replaceable functions so
// that tests can see and steer them. The GUI code calls them only through `platform()`.

#include <functional>
#include <string>
#include <vector>

class wxMenu;
class wxPoint;
class wxTopLevelWindow;
class wxWindow;

namespace qm {

struct Platform {
    // Opens a web address in the user's default browser; no shell command is ever built.
    std::function<void(const std::string& url)> openUrl;
    // Asks the window manager to flash the window's caption and taskbar entry until the window
    // comes to the foreground.
    std::function<void(wxTopLevelWindow& window)> requestAttention;
    // Whether one of the program's own top-level windows is the active window.
    std::function<bool()> appActive;
    // Whether the desktop has a notification area for the taskbar icon.
    std::function<bool()> trayAvailable;
    // Plays a sound file without waiting for it to end; a missing file plays nothing.
    std::function<void(const std::string& file)> playSound;
    // Starts a program with the given argument vector (argv[0] is the program) without waiting
    // for it; false when it could not be started.
    std::function<bool(const std::vector<std::string>& argv)> startProcess;
    // Ends the process at once with the given exit status.
    std::function<void(int status)> exitProcess;
    // Shows a modal message box and gives the id of the button that closed it (wxID_OK ...).
    // `style` takes the wxMessageDialog style bits; `parent` may be null.
    std::function<int(wxWindow* parent, const std::string& text, const std::string& caption,
                      long style)>
        messageBox;
    // Pops `menu` up on `window` at `at` (the window's client coordinates) and returns when it
    // has closed; the command of a chosen item has run by then.
    std::function<void(wxWindow& window, wxMenu& menu, const wxPoint& at)> popupMenu;
};

// The real effects on this system.
Platform systemPlatform();

// The effects the program uses now: the system's until something replaces them.
Platform& platform();

// Replaces the platform effects for its lifetime, restoring the previous ones after.
class PlatformSwap {
public:
    explicit PlatformSwap(Platform replacement);
    ~PlatformSwap();
    PlatformSwap(const PlatformSwap&) = delete;
    PlatformSwap& operator=(const PlatformSwap&) = delete;

private:
    Platform saved_;
};

}  // namespace qm
