/*
 * Tests the Platform effects and the GUI test harness the other tests rely on. platform() gives
 * the active set of effects, and PlatformSwap replaces that set for a scope. The system set is
 * exercised here: its message box, opening an address, starting a process and asking for
 * attention. Attention is checked by reading the window's X11 hints directly. The harness answers
 * or drives modal dialogs, records those shown, and pumps the event loop for a time or until a
 * condition holds. The assertions on shownDialogs assume that each test starts with no dialogs
 * recorded.
 */
#include "platform/platform.h"

#include "gui_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

namespace qm {
namespace {

using test::answerNextDialog;
using test::driveNextDialog;
using test::shownDialogs;

TEST(PlatformSwap, ReplacesTheEffectsAndRestoresThem) {
    std::vector<std::string> opened;
    {
        // Copies the current effects so that only openUrl is faked and every other member stays as
        // it was.
        Platform fake = platform();
        fake.openUrl = [&](const std::string& url) { opened.push_back(url); };
        // The swap lasts only for this block; leaving the block puts the previous effects back.
        PlatformSwap swap(fake);
        platform().openUrl("https://example.org/a b");
    }
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a b"});
    // The system effects are back: a further call does not reach the fake.
    ASSERT_TRUE(platform().startProcess);
    // An empty argument vector is expected to fail, so this runs the restored effect without
    // launching anything.
    EXPECT_FALSE(platform().startProcess({}));
    EXPECT_EQ(opened.size(), 1u);
}

TEST(SystemPlatform, MessageBoxIsAnsweredAndRecordedByTheHarness) {
    // Queued before the call, because a modal box does not return until something closes it.
    answerNextDialog(wxID_OK);
    int id = platform().messageBox(nullptr, "Authentication failure", "Error", wxOK | wxICON_ERROR);
    EXPECT_EQ(id, wxID_OK);
    ASSERT_EQ(shownDialogs().size(), 1u);
    EXPECT_EQ(shownDialogs()[0].title, "Error");
    EXPECT_EQ(shownDialogs()[0].message, "Authentication failure");
}

// Counts the errors logged through the toolkit while it is the active log target.
struct LoggedErrors : wxLog {
    int count = 0;
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
        // Counts fatal errors and errors, since they are the lowest levels; warnings and milder
        // messages are ignored.
        if (level <= wxLOG_Error) ++count;
    }
};

TEST(SystemPlatform, AnAddressThatCannotBeOpenedShowsNothing) {
    // No browser can be found: the toolkit would log "Failed to open URL", which shows a box.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* browser = std::getenv("BROWSER");
    const std::string savedBrowser = browser ? browser : "";
    setenv("PATH", "/nonexistent", 1);
    unsetenv("BROWSER");
    LoggedErrors errors;
    // The previous target is put back before errors, a local, goes out of scope, so the log never
    // keeps a pointer to a destroyed object.
    wxLog* before = wxLog::SetActiveTarget(&errors);
    platform().openUrl("http://example.invalid/");
    // Lets a failure reported later from the event loop be logged and counted.
    test::pumpFor(std::chrono::milliseconds(100));
    wxLog::SetActiveTarget(before);
    setenv("PATH", path.c_str(), 1);
    if (browser) setenv("BROWSER", savedBrowser.c_str(), 1);
    EXPECT_EQ(errors.count, 0);
    EXPECT_TRUE(shownDialogs().empty());
}

TEST(SystemPlatform, StartsAProcessFromAnArgumentVectorWithoutAShell) {
    // A shell would expand the variable and run the second command; an argument vector does not.
    std::string marker = testing::TempDir() + "qm_platform_marker";
    std::remove(marker.c_str());
    // Through a shell, the text after the semicolon would run touch and create the marker; echo
    // only prints it.
    ASSERT_TRUE(platform().startProcess({"/bin/echo", "$HOME; touch " + marker}));
    test::pumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(platform().startProcess({"/nonexistent/program"}));
}

// Whether the top-level X window titled `title` carries the urgency hint of its WM_HINTS, as a
// window manager reads it; nothing when there is no such window.
std::optional<bool> urgencyHint(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    std::optional<bool> urgent;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Stops at the first child whose name equals the title. A child without a name is skipped.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !urgent; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (title == name) {
                    XWMHints* hints = XGetWMHints(display, children[i]);
                    // A match without hints, or without the urgency flag, gives false; no match at
                    // all leaves nullopt.
                    urgent = hints && (hints->flags & XUrgencyHint);
                    if (hints) XFree(hints);
                }
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return urgent;
}

TEST(SystemPlatform, AttentionLastsUntilTheWindowComesToTheForeground) {
    auto* window = new wxFrame(nullptr, wxID_ANY, "attention test window");
    auto* other = new wxFrame(nullptr, wxID_ANY, "attention test other");
    window->Show();
    other->Show();
    // Raising the other frame keeps the tested window in the background, where an attention
    // request stays pending.
    other->Raise();
    test::pumpFor(std::chrono::milliseconds(200));
    ASSERT_FALSE(window->IsActive());
    platform().requestAttention(*window);
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(urgencyHint("attention test window"), std::optional<bool>(true));
    // A request that fades is dropped after five seconds; this one stays.
    test::pumpFor(std::chrono::milliseconds(5500));
    EXPECT_EQ(urgencyHint("attention test window"), std::optional<bool>(true));
    window->Destroy();
    other->Destroy();
    // Destroy defers the deletion of a top-level window, so pumping lets it take place before the
    // next test.
    test::pumpFor(std::chrono::milliseconds(50));
}

TEST(GuiHarness, DrivesAShownDialogFromInsideItsModalLoop) {
    wxDialog dialog(nullptr, wxID_ANY, "Login");
    auto* field = new wxTextCtrl(&dialog, wxID_ANY);
    auto* ok = new wxButton(&dialog, wxID_ANY, "OK");
    std::string typed;
    ok->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        typed = field->GetValue().utf8_string();
        dialog.EndModal(0);
    });
    bool wasShown = false;
    // Runs while ShowModal's loop is showing the dialog; the click's handler ends the modal loop,
    // so ShowModal returns.
    driveNextDialog([&](wxDialog& d) {
        wasShown = d.IsShown() && d.IsModal();
        field->SetValue("seller");
        test::click(*ok);
    });
    dialog.ShowModal();
    EXPECT_TRUE(wasShown);
    EXPECT_EQ(typed, "seller");
    ASSERT_EQ(shownDialogs().size(), 1u);
    EXPECT_EQ(shownDialogs()[0].title, "Login");
    // Checks that no queued reply is left to answer a dialog in a later test.
    EXPECT_EQ(test::pendingDialogReplies(), 0u);
}

TEST(GuiHarness, PumpUntilIsBoundedInTime) {
    auto start = std::chrono::steady_clock::now();
    // The condition never holds, so only the 100 ms limit can end the wait; two seconds leaves
    // room for scheduling.
    EXPECT_FALSE(test::pumpUntil([] { return false; }, std::chrono::milliseconds(100)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    int ticks = 0;
    // The call is only queued, so it runs only if pumpUntil, using its default limit, processes
    // pending events.
    wxTheApp->CallAfter([&] { ++ticks; });
    EXPECT_TRUE(test::pumpUntil([&] { return ticks == 1; }));
}

}  // namespace
}  // namespace qm
