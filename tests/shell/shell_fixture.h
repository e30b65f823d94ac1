#pragma once
// A main window built as the program builds it, with the actions a test gives it (none by
// default: the shell alone), and helpers that stand in for a session thread and for the roster
// and room pages a session fills.

#include "gui_test.h"
#include "session/engine_conn.h"
#include "shell/main_window.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <functional>
#include <stop_token>

namespace qm::test {

using SessionBody = std::function<void(EngineConn& conn, SessionSerial self, std::stop_token stop)>;

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The actions the window is built with; the start-up update check runs only when given.
    virtual GuiActions actions() { return {}; }

    GuiState& gui() { return frame_->gui(); }
    EngineConn& conn() { return *gui().guiConn; }
    MainFrame& frame() { return *frame_; }
    bool frameAlive() const { return frame_.get() != nullptr; }

    // Records a session thread running `body`, as sign-in does.
    SessionSerial startSession(SessionBody body);
    // Puts the window into its signed-in form with one announced entity (id 5) holding a client
    // (12, 3) whose room is open on a page of the notebook and whose roster item blinks.
    void fillSignedIn();
    // The page of the open room made by fillSignedIn.
    RoomGui openPage;
    PageCell openPageCell;
    wxTreeItemId clientItem;

private:
    wxWeakRef<MainFrame> frame_;
};

// The session thread's half of the hand-over: put the item, then wake the GUI thread.
bool deliver(EngineConn& conn, SessionSerial self, EngineItem item, std::stop_token stop);

// A reply struct with a "time" and a true "result".
RpcResponse trueReply();

// Waits on the stop, bounded; the body of a session that only idles.
void idle(std::stop_token stop);

}  // namespace qm::test
