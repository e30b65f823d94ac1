#pragma once
// Ending the program while a modal loop of ours runs. The taskbar menu stays usable while a
// message box, the login dialog or a download's progress dialog runs its loop, so Exit can be
// picked from inside that loop, with the code that opened it still on the stack; destroying the
// window, its menu and the GUI state there would pull them from under that code. So an exit
// asked for while such a loop runs is only noted: what runs gives up (a download is cancelled,
// nothing is started or signed in after the loop), and the exit runs once the last loop has
// returned and the command that opened it has unwound.

#include <functional>

namespace qm {

// Counts one modal loop of ours that is not a dialog's ShowModal (those are counted by
// watchModalDialogs), for the scope's lifetime.
class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
};

// Counts every dialog run with ShowModal (message boxes included) as a modal loop from now on.
void watchModalDialogs();

// Runs `exit` now when no modal loop of ours runs; otherwise notes it and runs it from the event
// loop once the last modal loop has returned. A later request replaces a noted one.
void requestExit(std::function<void()> exit);

// Whether an exit is noted and waits for the modal loops: code after a modal loop checks it
// before it starts anything (a sign-in, an installer, another dialog).
bool exitRequested();

// Forgets a noted exit that has not run; the main window does so as it goes.
void dropExitRequest();

}  // namespace qm
