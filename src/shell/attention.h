#pragma once
// Signals that a visitor needs the seller: the window flashes while shown but not active, the
// taskbar icon blinks while the window is hidden. Roster items blink on their own timer.

#include "shell/gui_state.h"

#include <wx/icon.h>
#include <wx/timer.h>

#include <functional>
#include <string>

class wxFrame;
class wxTaskBarIcon;

namespace qm {

enum class Attention { None, Flash, TrayBlink };

// The signal for a frame in this state; never both a flash and a blink.
Attention attentionFor(bool frameShown, bool appActive);

// The taskbar icon's blinking: blinkIcon and normalIcon in turn, one period each, while running.
struct TrayBlinker {
    wxTaskBarIcon* icon = nullptr;
    wxIcon normalIcon;
    wxIcon blinkIcon;
    std::string tip;
    int period = 500;         // milliseconds
    wxTimer* timer = nullptr;  // owned by the main frame; running means blinking
    Cell<bool> showNormalNext = makeCell(false);
};

void startTrayBlink(TrayBlinker& blinker);
// Stops a running blink and puts the normal icon back; does nothing while idle.
void stopTrayBlink(TrayBlinker& blinker);
// One tick of the blink timer.
void trayBlinkTick(TrayBlinker& blinker);

// The attention action over the frame and the blinker.
std::function<void()> makeDrawAttention(wxFrame& frame, TrayBlinker& blinker);

// One tick of the roster blink timer: every entry's step, newest first.
void rosterBlinkTick(const GuiState& gui);

}  // namespace qm
