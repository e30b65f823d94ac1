/*
 * Exercises signOut and the connection-error reactions on a main window built by
 * SignedInWindowTest. Tests fill a signed-in state and start a session thread that idles until
 * stopped. They then sign out or post a reaction from that thread. They check that the window
 * returns to its signed-out form, that follow-ups and dialogs happen once per session, and that a
 * reaction carrying an ended session's serial leaves a later session alone. pumpFor and pumpUntil
 * run the event loop so that reactions posted from session threads reach the GUI.
 */
#include "signin_window.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include <atomic>

namespace qm::test {
namespace {

using SignOut = SignedInWindowTest;

// The window in its signed-out form, as every sign-out that acts leaves it.
void expectSignedOutWindow(GuiState& g) {
    EXPECT_EQ(g.mainFrame->GetTitle(), "QuillMere");
    EXPECT_EQ(g.signButton->GetLabel(), "Sign In");
    EXPECT_EQ(g.rosterTree->GetChildrenCount(g.rosterRoot), 0u);
    EXPECT_TRUE(g.blinkList->empty());
    EXPECT_FALSE(g.guiSession->has_value());
    // An empty connThread means the session thread was released, and an empty connPending means no
    // reply handler of the ended session is left filed.
    EXPECT_FALSE(g.guiConn->connThread);
    EXPECT_TRUE(g.guiConn->connPending.empty());
}

TEST_F(SignOut, ResetsTheWindowOnceAndTheSecondTimeDoesNothing) {
    fillSignedIn();
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    bool handlerRan = false;
    // This handler is filed before sign-out, and the test later checks that it never runs.
    rpcCall(conn(), MethodCall{"sellerMessage", {}},
            [&](std::int32_t, std::optional<Value>, std::optional<Value>) { handlerRan = true; });
    // Recorded so the test can show that sign-out leaves the id counter as it was.
    const std::int32_t nextId = conn().connNextId;
    int followUps = 0;

    signOut(gui(), [&] { ++followUps; });
    expectSignedOutWindow(gui());
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(conn().connNextId, nextId);  // ids go on counting across sessions
    // The room page stays, inert: its buttons are disabled and its bills list is empty.
    EXPECT_EQ(gui().roomBook->GetPageCount(), 1u);
    EXPECT_FALSE(openPage.sendButton->IsEnabled());
    EXPECT_FALSE(openPage.inviteButton->IsEnabled());
    EXPECT_FALSE(openPage.billButton->IsEnabled());
    EXPECT_TRUE(openPage.closeButton->IsEnabled());
    EXPECT_EQ(openPage.billsList->GetItemCount(), 0);

    // The second sign-out finds no session, so the follow-up count stays at 1.
    signOut(gui(), [&] { ++followUps; });
    EXPECT_EQ(followUps, 1);
    // Pumping gives any posted reaction or stray reply time to arrive before the checks that
    // nothing ran and no dialog opened.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(handlerRan);
    EXPECT_TRUE(shownDialogs().empty());

    // The close button of the deactivated page removes it.
    click(*openPage.closeButton);
    EXPECT_EQ(gui().roomBook->GetPageCount(), 0u);
}

// Only an open room whose page has a page cell is deactivated. The page with secondCell loses
// Send, the page filed with std::nullopt keeps it, and the RoomTaken client has no page. Three
// pages remain: openPage from fillSignedIn plus the two made here, and none is removed.
TEST_F(SignOut, DeactivatesThePageOfEveryOpenRoomAndNoOther) {
    fillSignedIn();
    // A second entity: one open room with a page, one open room without a page cell, one
    // client whose room is taken.
    auto makePage = [&] {
        RoomGui page;
        page.pageWindow = new wxPanel(gui().roomBook);
        page.sendButton = new wxButton(page.pageWindow, wxID_ANY, "Send");
        gui().roomBook->AddPage(page.pageWindow, "page");
        return page;
    };
    RoomGui second = makePage(), unindexed = makePage();
    PageCell secondCell = makeCell(1);
    gui().pageCells->push_back(secondCell);
    EntityState other;
    other.entClients[ClientKey{1, 1}] =
        ClientEntry{{}, "a", makeCell<RoomState>(RoomOpen{{}, RoomPage{secondCell, second}, {}})};
    other.entClients[ClientKey{2, 1}] =
        ClientEntry{{}, "b", makeCell<RoomState>(RoomOpen{{}, RoomPage{std::nullopt, unindexed}, {}})};
    other.entClients[ClientKey{3, 1}] =
        ClientEntry{{}, "c", makeCell<RoomState>(RoomTaken{})};
    (*gui().guiSession)->sessEntities[9] = makeCell(std::move(other));
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });

    signOut(gui(), {});
    expectSignedOutWindow(gui());
    EXPECT_FALSE(openPage.sendButton->IsEnabled());
    EXPECT_FALSE(second.sendButton->IsEnabled());
    EXPECT_TRUE(unindexed.sendButton->IsEnabled());
    EXPECT_EQ(gui().roomBook->GetPageCount(), 3u);
}

// There is no fillSignedIn here, so a session runs without session state, and the title label set
// below must still be reset to the plain title.
TEST_F(SignOut, BeforeTheFirstSessionStateStillResetsTheWindow) {
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    gui().mainFrame->SetLabel("QuillMere - seller");
    int followUps = 0;
    signOut(gui(), [&] { ++followUps; });
    expectSignedOutWindow(gui());
    EXPECT_EQ(followUps, 1);
}

// Without startSession no session is recorded, so signOut returns early, runs no follow-up and
// keeps the filled title and state.
TEST_F(SignOut, WithoutASessionDoesNothing) {
    fillSignedIn();
    int followUps = 0;
    signOut(gui(), [&] { ++followUps; });
    EXPECT_EQ(followUps, 0);
    EXPECT_EQ(gui().mainFrame->GetTitle(), "QuillMere - seller");
    EXPECT_TRUE(gui().guiSession->has_value());
}

// Once signOut stops the session thread, the thread reports a lost connection under its own
// serial. That session has already ended, so no dialog appears. The flag marks that the report
// went out, and the extra pump lets it reach the GUI.
TEST_F(SignOut, TheLostConnectionThatItCausesShowsNothing) {
    fillSignedIn();
    std::atomic<bool> posted = false;
    startSession([&](EngineConn& conn, SessionSerial self, std::stop_token stop) {
        idle(stop);
        conn.onConnLost(self);  // what a stopped session thread reports
        posted = true;
    });
    signOut(gui(), {});
    ASSERT_TRUE(pumpUntil([&] { return posted.load(); }));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(shownDialogs().empty());
}

// One connection-error reaction: the EngineConn hook that posts it, plus the caption and message
// text its dialog is expected to show.
struct Reaction {
    const char* name;
    void (*post)(EngineConn&, SessionSerial);
    const char* title;
    const char* text;
};

const Reaction kReactions[] = {
    {"AuthFailed", [](EngineConn& c, SessionSerial s) { c.onAuthFailure(s); }, "Error",
     "Authentication failure"},
    {"ConnLost", [](EngineConn& c, SessionSerial s) { c.onConnLost(s); }, "Network error",
     "Connection to the server is lost"},
    {"ConnFailed", [](EngineConn& c, SessionSerial s) { c.onConnFailed(s); }, "Network error",
     "Connection to the server failed"},
    {"LoggedInElsewhere", [](EngineConn& c, SessionSerial s) { c.onConflict(s); }, "Network error",
     "Another computer has logged into your account"},
};

// Gives each parameterized case a readable name in gtest output.
void PrintTo(const Reaction& r, std::ostream* os) { *os << r.name; }

class ConnectionError : public SignedInWindowTest, public testing::WithParamInterface<Reaction> {};

// The same session posts its reaction twice and then a lost connection. Only the first report may
// act, so exactly one dialog is expected, and the window must already be signed out when that
// dialog shows.
TEST_P(ConnectionError, ResetsTheWindowBeforeItsBoxAndActsOncePerSession) {
    const Reaction& r = GetParam();
    fillSignedIn();
    *gui().credentials = Credentials{"seller", "secret", false};
    std::atomic<bool> done = false;
    startSession([&](EngineConn& conn, SessionSerial self, std::stop_token stop) {
        r.post(conn, self);
        r.post(conn, self);  // a second report of the same session
        conn.onConnLost(self);
        done = true;
        idle(stop);
    });
    bool resetFirst = false;
    // Runs as the dialog is shown, recording whether title, roster and session thread were already
    // reset at that moment.
    answerNextDialog(wxID_CANCEL, [&](wxDialog&) {
        resetFirst = gui().mainFrame->GetTitle() == "QuillMere" &&
                     gui().rosterTree->GetChildrenCount(gui().rosterRoot) == 0 &&
                     !gui().guiConn->connThread;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load() && !shownDialogs().empty(); }));
    pumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(shownDialogs().size(), 1u);
    EXPECT_EQ(shownDialogs()[0].title, r.title);
    EXPECT_NE(shownDialogs()[0].message.find(r.text), std::string::npos) << shownDialogs()[0].message;
    EXPECT_TRUE(resetFirst);
    expectSignedOutWindow(gui());
    // The stored login survives the reset, so it is still there after the error.
    EXPECT_EQ(gui().credentials->login, "seller");
}

INSTANTIATE_TEST_SUITE_P(EachReaction, ConnectionError, testing::ValuesIn(kReactions),
                         [](const testing::TestParamInfo<Reaction>& info) { return info.param.name; });

// The first session's failure arrives late from another thread, carrying the first serial. The
// second session must stay recorded, its title unchanged and no dialog shown.
TEST_F(SignOut, AReactionOfAnEndedSessionLeavesTheNextSessionAlone) {
    std::atomic<bool> posted = false;
    SessionSerial first = startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    signOut(gui(), {});
    fillSignedIn();
    const SessionSerial second =
        startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    // The first session's failure arrives late, while the second is recorded.
    std::jthread late([&] {
        conn().onAuthFailure(first);
        posted = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return posted.load(); }));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(isRecorded(conn(), second));
    EXPECT_EQ(gui().mainFrame->GetTitle(), "QuillMere - seller");
    EXPECT_TRUE(shownDialogs().empty());
}

}  // namespace
}  // namespace qm::test
