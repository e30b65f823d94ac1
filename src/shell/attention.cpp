/*
 * Chooses and drives the attention signals. The action from makeDrawAttention picks a flash or a
 * tray blink on each call from the frame's visibility and the platform's active flag. The tray
 * blink is a timer whose running state is the blink state, with showNormalNext choosing the icon
 * for each tick.
 */
#include "shell/attention.h"

#include "platform/platform.h"

#include <wx/frame.h>
#include <wx/bmpbndl.h>
#include <wx/taskbar.h>

namespace qm {

Attention attentionFor(bool frameShown, bool appActive) {
    // A hidden frame blinks the tray however active the app is: (false, true) gives TrayBlink.
    if (!frameShown) return Attention::TrayBlink;
    return appActive ? Attention::None : Attention::Flash;
}

void startTrayBlink(TrayBlinker& blinker) {
    // A second start keeps the running phase; a fresh start resets showNormalNext, so its first
    // tick shows the blink icon.
    if (blinker.timer->IsRunning()) return;
    *blinker.showNormalNext = false;
    blinker.timer->Start(blinker.period);
}

void stopTrayBlink(TrayBlinker& blinker) {
    if (!blinker.timer->IsRunning()) return;
    blinker.timer->Stop();
    // Without an icon only the timer stops.
    if (blinker.icon) blinker.icon->SetIcon(blinker.normalIcon, wxString::FromUTF8(blinker.tip));
}

void trayBlinkTick(TrayBlinker& blinker) {
    // A tick already queued when the blink stopped changes nothing.
    if (!blinker.timer->IsRunning()) return;
    const bool normal = *blinker.showNormalNext;
    if (blinker.icon)
        blinker.icon->SetIcon(normal ? blinker.normalIcon : blinker.blinkIcon,
                              wxString::FromUTF8(blinker.tip));
    *blinker.showNormalNext = !normal;
}

std::function<void()> makeDrawAttention(wxFrame& frame, TrayBlinker& blinker) {
    return [&frame, &blinker] {
        switch (attentionFor(frame.IsShown(), platform().appActive())) {
            case Attention::Flash: platform().requestAttention(frame); break;
            case Attention::TrayBlink: startTrayBlink(blinker); break;
            case Attention::None: break;
        }
    };
}

void rosterBlinkTick(const GuiState& gui) {
    // The steps may change the list; they run over the entries as they were at the tick.
    const std::vector<BlinkEntry> entries = *gui.blinkList;
    for (const BlinkEntry& entry : entries)
        if (entry.step) entry.step();
}

}  // namespace qm
