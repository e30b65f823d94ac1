#pragma once
// What a GUI test program gets from the `gui_test_main` library.
//
// The library's main starts wxWidgets once (an application object whose event loop runs every
// test, so handlers and modal loops nest as they do in the program), makes every wx assertion
// fail the current test, and routes every modal dialog and message box through a
// wxModalDialogHook:
//   - each dialog that opens is recorded (class name, title, message text) in `shownDialogs()`;
//   - the next dialog is handled by the oldest queued reply: `answerNextDialog` inspects the
//     dialog and closes it with an id before it is shown (the right way for message boxes, which
//     are native on GTK), `driveNextDialog` runs an action inside the dialog's own modal loop
//     (fill fields, click a button) while the dialog is on screen;
//   - a dialog with no queued reply fails the test and is closed with wxID_CANCEL, and a driven
//     dialog still open after `kDialogLimit` fails the test and is closed, so a test never hangs.
// A critical message of GTK or GLib (a Gtk-CRITICAL on stderr) fails the test that runs when it
// comes. `pumpUntil` runs the event loop until a condition holds, bounded in time.
//
// Register a GUI test program with
//   qm_add_gui_test(NAME SOURCES ... LIBS gui_test_main <libraries under test>)
// (it runs under a private Xvfb server).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

namespace qm::test {

struct ShownDialog {
    std::string className;  // e.g. "wxMessageDialog", "wxDialog"
    std::string title;
    std::string message;  // a message box's text; the static texts of another dialog
};

inline constexpr std::chrono::milliseconds kDialogLimit{5000};

// Closes the next dialog with `id` before it is shown, after `inspect` looked at it.
void answerNextDialog(int id, std::function<void(wxDialog&)> inspect = {});

// Runs `act` inside the next dialog's modal loop, once the dialog is shown. `act` should end the
// dialog (click a button, EndModal ...).
void driveNextDialog(std::function<void(wxDialog&)> act);

// Every dialog shown since the last `clearDialogs`, oldest first.
const std::vector<ShownDialog>& shownDialogs();
// Forgets the recorded dialogs and any reply still queued; done before every test.
void clearDialogs();
// Replies queued and not yet used.
std::size_t pendingDialogReplies();

// Runs the event loop (pending events, timers, X events) until `done` gives true or `limit`
// passes; gives the last value of `done`.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
// Runs the event loop for a while (to show that something does not happen).
void pumpFor(std::chrono::milliseconds span);

// Sends a button click to `button` as the toolkit does when the user clicks it.
void click(wxWindow& button);

}  // namespace qm::test
