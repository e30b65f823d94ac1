#include "signin_window.h"

#include "http_server.h"
#include "update_site.h"
#include "platform/platform.h"
#include "signin/update_run.h"
#include "widgets.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/taskbar.h>
#include <wx/timer.h>

#include <filesystem>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

bool downloading() {
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<wxGenericProgressDialog*>(window)) return true;
    return false;
}

// Exit picked from the taskbar menu while the menu's update check downloads an accepted update,
// from inside the progress dialog's loop: the seller chose Exit, so the download is cancelled,
// nothing is started and the program ends as Exit ends it, once the check has returned.
class ExitDuringDownload : public SignedInWindowTest {
protected:
    GuiActions actions() override {
        GuiActions a = signinActions();
        a.runUpdateCheck = [this](bool manual, const std::function<void()>& beforeExit) {
            if (manual) runUpdateCheckAt(site, manual, beforeExit);
        };
        return a;
    }
    void SetUp() override {
        root = fs::temp_directory_path() / ("qm-update-exit-" + std::to_string(::getpid()));
        site = test::loopbackUpdateSite(server, root);
        SignedInWindowTest::SetUp();
    }
    void TearDown() override {
        SignedInWindowTest::TearDown();
        fs::remove_all(root);
    }

    // Picks Exit from the first event loop run after this: nothing runs one between the pick of
    // the update item and the download's progress dialog, whose updates run it for native
    // events and timers only, as they do for the taskbar icon's clicks.
    void exitSoon() { exitTimer.StartOnce(1); }
    ExitDuringDownload() {
        exitTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!frameAlive()) return;
            exitPickedDownloading = downloading();
            pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().exitId);
        });
    }

    LoopbackHttp server;
    UpdateSite site;
    fs::path root;
    bool exitPickedDownloading = false;
    wxTimer exitTimer;
};

TEST_F(ExitDuringDownload, CancelsTheDownloadStartsNothingAndEndsTheProgramAfterTheCheck) {
    struct Case {
        const char* name;
        HttpAnswer installer;
    } cases[] = {
        // The body is cut short and the connection kept: it would fail with "Download error".
        {"failing", {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nshort", true}},
        // It would complete and its installer be started.
        {"complete", httpAnswer(std::string(300000, 'I'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!frameAlive()) SetUp();
        clearDialogs();
        exitPickedDownloading = false;
        std::vector<std::string> effects;
        Platform fake = platform();
        fake.startProcess = [&](const std::vector<std::string>& argv) {
            effects.push_back("start " + argv.at(0));
            return true;
        };
        fake.exitProcess = [&](int status) { effects.push_back("exit " + std::to_string(status)); };
        PlatformSwap swap(fake);
        server.serve("/version.txt", httpAnswer("0.3 0.1"));
        server.serve("/dist/setup.bin", c.installer);
        startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
        wxWeakRef<wxTaskBarIcon> icon(gui().trayIcon);

        answerNextDialog(wxID_YES);
        exitSoon();
        pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().updateId);

        EXPECT_TRUE(exitPickedDownloading);
        ASSERT_EQ(shownDialogs().size(), 1u) << "no \"Download error\" after Exit";
        EXPECT_EQ(shownDialogs()[0].title, "Update");
        EXPECT_TRUE(pumpUntil([&] { return !frameAlive() && !icon; }));
        EXPECT_TRUE(effects.empty()) << effects.front();
    }
}

// Exit picked while the login dialog is open: the login accepted afterwards signs nothing in, and
// the program ends once the dialog and the menu command that opened it are over.
using ExitDuringLogin = SignedInWindowTest;

TEST_F(ExitDuringLogin, TheAcceptedLoginSignsNothingInAndTheProgramEnds) {
    wxWeakRef<wxTaskBarIcon> icon(gui().trayIcon);
    bool aliveInDialog = false;
    driveNextDialog([&](wxDialog& dialog) {
        pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().exitId);
        aliveInDialog = frameAlive() && dialog.IsModal();
        const auto entries = widgetsOf<wxTextCtrl>(dialog);
        ASSERT_EQ(entries.size(), 2u);
        entries[0]->SetValue("anna");
        entries[1]->SetValue("secret");
        click(*buttonWithId(dialog, wxID_OK));
    });
    pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().signInOutId);
    EXPECT_TRUE(aliveInDialog);
    ASSERT_TRUE(frameAlive());
    EXPECT_FALSE(conn().connThread);
    EXPECT_TRUE(pumpUntil([&] { return !frameAlive() && !icon; }));
}

// Exit picked while the "Network error" dialog is open: "Reconnect" chosen afterwards signs
// nothing in, and the program ends once the dialog is over.
using ExitDuringReconnectOffer = SignedInWindowTest;

TEST_F(ExitDuringReconnectOffer, ReconnectSignsNothingInAndTheProgramEnds) {
    *gui().credentials = Credentials{"anna", "typed", false};
    startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
    wxWeakRef<wxTaskBarIcon> icon(gui().trayIcon);
    bool aliveInDialog = false;
    driveNextDialog([&](wxDialog& dialog) {
        pickMenuItem(*frame().trayMenu().menu, frame().trayMenu().exitId);
        aliveInDialog = frameAlive() && dialog.IsModal();
        click(*buttonLabelled(dialog, "Reconnect"));
    });
    onIOFail("Connection to the server is lost", gui());
    EXPECT_TRUE(aliveInDialog);
    ASSERT_EQ(shownDialogs().size(), 1u);
    EXPECT_EQ(shownDialogs()[0].title, "Network error");
    ASSERT_TRUE(frameAlive());
    EXPECT_FALSE(conn().connThread) << "signed in after Exit";
    EXPECT_TRUE(pumpUntil([&] { return !frameAlive() && !icon; }));
}

}  // namespace
}  // namespace qm::test
