#include "shell_fixture.h"

#include "platform/platform.h"
#include "shell/tray_icon.h"

#include <wx/menu.h>
#include <wx/taskbar.h>

namespace qm::test {
namespace {

// The platform with the attention effects and the answers about the desktop under test control.
struct FakeDesktop {
    bool active = false;
    bool tray = true;
    int flashes = 0;
    PlatformSwap swap{[this] {
        Platform p = platform();
        p.appActive = [this] { return active; };
        p.trayAvailable = [this] { return tray; };
        p.requestAttention = [this](wxTopLevelWindow&) { ++flashes; };
        return p;
    }()};
};

class Tray : public MainWindowTest {
protected:
    // Sign-in and sign-out are sign-in's own; here each call is noted, and a sign-out ends the
    // recorded session as the real one does.
    GuiActions actions() override {
        GuiActions a;
        a.signOut = [this](GuiState& g, const std::function<void()>&) {
            calls.push_back("signOut");
            closeSession(*g.guiConn, [] {});
        };
        a.loginDialog = [this](GuiState&) { calls.push_back("loginDialog"); };
        a.runUpdateCheck = [this](bool manual, const std::function<void()>& beforeExit) {
            if (manual) updateCleanUp = beforeExit;  // the menu's check, not the start-up one
        };
        return a;
    }
    std::function<void()> updateCleanUp;
    std::vector<std::string> calls;
    FakeDesktop desktop;
    TrayBlinker& blinker() { return frame().trayBlinker(); }
    bool blinking() { return blinker().timer->IsRunning(); }
    void sendToIcon(wxEventType type) {
        wxTaskBarIconEvent event(type, gui().trayIcon);
        gui().trayIcon->ProcessEvent(event);
    }
    // The labels of the menu as the pop-up shows them, separators as "-".
    std::vector<std::string> menuLabels() {
        wxMenu& menu = *frame().trayMenu().menu;
        refreshTrayMenu(menu, frame());
        std::vector<std::string> labels;
        for (wxMenuItem* item : menu.GetMenuItems())
            labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
        return labels;
    }
};

TEST_F(Tray, AttentionFlashesBlinksOrDoesNothingByTheWindowsState) {
    desktop.active = true;
    gui().drawAttention();
    EXPECT_EQ(desktop.flashes, 0);
    EXPECT_FALSE(blinking());

    desktop.active = false;
    gui().drawAttention();
    EXPECT_EQ(desktop.flashes, 1);
    EXPECT_FALSE(blinking());

    frame().Hide();
    gui().drawAttention();
    EXPECT_EQ(desktop.flashes, 1);
    EXPECT_TRUE(blinking());
}

TEST_F(Tray, TheBlinkerAlternatesIconsAndStopsOnActivation) {
    frame().Hide();
    gui().drawAttention();
    ASSERT_TRUE(blinking());
    EXPECT_EQ(blinker().timer->GetInterval(), 500);
    // Blink icon first, then the normal one, in turn.
    std::vector<bool> normalNext;
    for (int i = 0; i < 3; ++i) {
        trayBlinkTick(blinker());
        normalNext.push_back(*blinker().showNormalNext);
    }
    EXPECT_EQ(normalNext, (std::vector<bool>{true, false, true}));
    // A second request while blinking does not restart the sequence.
    gui().drawAttention();
    EXPECT_TRUE(*blinker().showNormalNext);

    // Activation of a hidden frame does not stop it; of a shown one it does.
    wxActivateEvent hiddenActivation(wxEVT_ACTIVATE, true);
    frame().ProcessWindowEvent(hiddenActivation);
    EXPECT_TRUE(blinking());
    frame().Show();
    wxActivateEvent activation(wxEVT_ACTIVATE, true);
    frame().ProcessWindowEvent(activation);
    EXPECT_FALSE(blinking());
    // A tick that comes after the stop changes nothing.
    trayBlinkTick(blinker());
    EXPECT_TRUE(*blinker().showNormalNext);
}

TEST_F(Tray, MenuLabelsFollowTheWindowAndTheSession) {
    EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Hide", "-", "Check for Updates Now", "Sign In",
                                                      "-", "About..", "-", "Exit"}));
    struct Case {
        bool shown, signedIn;
        const char* showHide;
        const char* signInOut;
    };
    for (const Case& c : {Case{true, false, "Hide", "Sign In"}, Case{false, false, "Show", "Sign In"},
                          Case{true, true, "Hide", "Sign Out"}, Case{false, true, "Show", "Sign Out"}}) {
        frame().Show(c.shown);
        if (c.signedIn && !conn().connThread)
            startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
        const auto labels = menuLabels();
        EXPECT_EQ(labels[0], c.showHide) << "shown " << c.shown << " signed in " << c.signedIn;
        EXPECT_EQ(labels[3], c.signInOut) << "shown " << c.shown << " signed in " << c.signedIn;
    }
}

TEST_F(Tray, LeftClickTogglesTheFrameAndTheCloseBoxHidesIt) {
    sendToIcon(wxEVT_TASKBAR_LEFT_DOWN);
    EXPECT_FALSE(frame().IsShown());
    sendToIcon(wxEVT_TASKBAR_LEFT_DOWN);
    EXPECT_TRUE(frame().IsShown());
    pumpFor(std::chrono::milliseconds(100));  // let the window manager's view catch up

    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    frame().Close();
    pumpFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(frameAlive());
    EXPECT_FALSE(frame().IsShown());
    EXPECT_TRUE(conn().connThread);  // still signed in
}

TEST_F(Tray, WithoutANotificationAreaTheCloseBoxEndsTheProgramAsExitDoes) {
    // Nothing could bring a hidden window back, and the menu with Exit cannot be reached.
    desktop.tray = false;
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    wxWeakRef<wxTaskBarIcon> icon(gui().trayIcon);
    frame().Close();
    ASSERT_TRUE(pumpUntil([&] { return !frameAlive() && !icon; }));
    EXPECT_EQ(calls, std::vector<std::string>{"signOut"});
}

TEST_F(Tray, AboutShowsTheVersion) {
    answerNextDialog(wxID_OK);
    pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().aboutId);
    ASSERT_EQ(shownDialogs().size(), 1u);
    EXPECT_EQ(shownDialogs()[0].title, "About");
    EXPECT_EQ(shownDialogs()[0].message, "Current version is 0.2.1");
}

TEST_F(Tray, SignInOutItemFollowsTheStateAtThePick) {
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().signInOutId);
    EXPECT_FALSE(conn().connThread);
    pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().signInOutId);
    EXPECT_EQ(calls, (std::vector<std::string>{"signOut", "loginDialog"}));
    EXPECT_TRUE(shownDialogs().empty());
}

TEST_F(Tray, ExitSignsOutAndClosesTheWindow) {
    fillSignedIn();
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    wxWeakRef<wxTaskBarIcon> icon(gui().trayIcon);
    std::vector<std::string> callsAtClose;
    frame().Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
        callsAtClose = calls;
        e.Skip();
    });
    pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().exitId);
    ASSERT_TRUE(pumpUntil([&] { return !frameAlive() && !icon; }));
    // Signed out before the window closed.
    EXPECT_EQ(callsAtClose, std::vector<std::string>{"signOut"});
    EXPECT_TRUE(shownDialogs().empty());
}

// Exit picked from the menu while a modal loop of ours runs (here the About box) runs nested in
// that loop, under the command that opened it: nothing may close yet.
TEST_F(Tray, ExitPickedInsideAModalLoopWaitsForTheLoopAndItsCommand) {
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    TrayMenu& menu = frame().trayMenu();
    wxWeakRef<wxTaskBarIcon> icon(gui().trayIcon);
    std::vector<std::string> callsInLoop;
    answerNextDialog(wxID_OK, [&](wxDialog&) {
        pickMenuItem(*menu.menu, menu.exitId);
        callsInLoop = calls;
    });
    pickMenuItem(*menu.menu, menu.aboutId);
    EXPECT_TRUE(callsInLoop.empty());
    ASSERT_TRUE(frameAlive());
    EXPECT_TRUE(conn().connThread);
    // Once the About command has returned, the exit runs from the event loop.
    ASSERT_TRUE(pumpUntil([&] { return !frameAlive() && !icon; }));
    EXPECT_EQ(calls, std::vector<std::string>{"signOut"});
}

TEST_F(Tray, TheUpdateChecksCleanUpOutlivingTheIconDoesNothing) {
    pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().updateId);
    ASSERT_TRUE(updateCleanUp);
    std::function<void()> cleanUp = updateCleanUp;
    wxWeakRef<wxTaskBarIcon> icon(gui().trayIcon);
    pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().exitId);
    ASSERT_TRUE(pumpUntil([&] { return !frameAlive() && !icon; }));
    cleanUp();  // the icon it would remove is gone
}

}  // namespace
}  // namespace qm::test
