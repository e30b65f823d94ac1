/*
 * Checks the main frame as the fixture builds it: its widget tree and styles, the layout after
 * resizing, its timers, its icons and the order of start-up steps. Most tests use the MainWindow
 * fixture, whose offerSignIn action records the GuiState it was handed and labels the sign button,
 * so each test gets a frame whose offer has already run. Layout tests pump the event loop before
 * reading sizes, so the splitter and sizers have acted. The MainWindowStart tests build their own
 * frame with a runUpdateCheck action, to look at the frame while the check runs and at what is
 * left when the check throws.
 */
#include "shell_fixture.h"

#include "shell/icons.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/treectrl.h>

#include <stdexcept>

namespace qm::test {
namespace {

// The sign-in offer is sign-in's; the window only asks for it once its state exists.
class MainWindow : public MainWindowTest {
protected:
    GuiActions actions() override {
        GuiActions a;
        a.offerSignIn = [this](GuiState& g) {
            // Kept so that a test can compare it with the address of gui() and see that the offer
            // got the frame's own state.
            offeredOn = &g;
            g.signButton->SetLabel("Sign In");
        };
        return a;
    }
    GuiState* offeredOn = nullptr;
};

TEST_F(MainWindow, HasTheWidgetTreeAndStylesOfTheDesign) {
    MainFrame& f = frame();
    EXPECT_EQ(f.GetTitle(), "QuillMere");
    EXPECT_TRUE(f.IsShown());
    // 710 by 400 is the starting client size; the widening test below adds 300 to the width.
    EXPECT_EQ(f.GetClientSize(), wxSize(710, 400));

    ASSERT_EQ(f.GetChildren().size(), 1u);
    auto* panel = dynamic_cast<wxPanel*>(f.GetChildren().front());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL | wxCLIP_CHILDREN));
    wxSplitterWindow* splitter = f.splitter();
    EXPECT_EQ(splitter->GetParent(), panel);
    EXPECT_TRUE(splitter->HasFlag(wxSP_LIVE_UPDATE));
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(splitter->GetWindow1(), f.roomsPane());
    EXPECT_EQ(splitter->GetWindow2(), gui().rosterTree);
    EXPECT_EQ(splitter->GetMinimumPaneSize(), 20);
    // Gravity 1.0 gives the whole of any resize to window 1, the rooms pane, which is what keeps
    // the roster's width fixed in the widening test.
    EXPECT_DOUBLE_EQ(splitter->GetSashGravity(), 1.0);

    wxTreeCtrl* tree = gui().rosterTree;
    EXPECT_TRUE(tree->HasFlag(wxTR_HAS_BUTTONS));
    EXPECT_TRUE(tree->HasFlag(wxTR_HIDE_ROOT));
    EXPECT_FALSE(tree->HasFlag(wxTR_LINES_AT_ROOT));
    EXPECT_EQ(tree->GetRootItem(), gui().rosterRoot);
    // Signed out, the hidden root has no children.
    EXPECT_EQ(tree->GetChildrenCount(gui().rosterRoot), 0u);

    EXPECT_EQ(gui().signButton->GetParent(), f.roomsPane());
    // The offer ran while mainWindow built the frame, before the test body began.
    EXPECT_EQ(offeredOn, &gui());
    EXPECT_EQ(gui().roomBook->GetParent(), f.roomsPane());
    EXPECT_EQ(gui().roomBook->GetPageCount(), 0u);
}

TEST_F(MainWindow, SignButtonSitsAtTheTopRightAboveTheNotebook) {
    // Pumping for 50 ms lets pending size events lay out the panes before any rectangle is read.
    pumpFor(std::chrono::milliseconds(50));
    const wxRect button = gui().signButton->GetRect();
    const wxRect book = gui().roomBook->GetRect();
    EXPECT_EQ(button.GetTop(), 0);
    // wxRect::GetRight is x + width - 1, so a button flush with the pane's right edge ends at the
    // client width minus 1.
    EXPECT_EQ(button.GetRight(), frame().roomsPane()->GetClientSize().GetWidth() - 1);
    // GetBottom is y + height - 1, so +1 is the first row under the button and +5 the gap; a 28
    // pixel button at row 0 puts the notebook's top at 33.
    EXPECT_EQ(book.GetTop(), button.GetBottom() + 1 + 5);
    EXPECT_EQ(book.GetWidth(), frame().roomsPane()->GetClientSize().GetWidth());
}

TEST_F(MainWindow, TheRosterKeepsItsWidthWhenTheFrameWidens) {
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(gui().rosterTree->GetSize().GetWidth(), 200);
    const int rooms = frame().roomsPane()->GetSize().GetWidth();
    frame().SetClientSize(1010, 400);
    // Widening the client area from 710 to 1010 adds 300 pixels, and with sash gravity 1.0 all 300
    // go to the rooms pane; pumpUntil waits for that instead of a fixed delay.
    pumpUntil([&] { return frame().roomsPane()->GetSize().GetWidth() == rooms + 300; });
    EXPECT_EQ(frame().roomsPane()->GetSize().GetWidth(), rooms + 300);
    EXPECT_EQ(gui().rosterTree->GetSize().GetWidth(), 200);
}

TEST_F(MainWindow, TimersRunWithTheirConfiguredPeriods) {
    EXPECT_TRUE(frame().rosterBlinkTimer().IsRunning());
    EXPECT_EQ(frame().rosterBlinkTimer().GetInterval(), 500);
    EXPECT_TRUE(frame().pingTimer().IsRunning());
    EXPECT_EQ(frame().pingTimer().GetInterval(), 60000);
    // Unlike the two periodic timers, the tray blinker's timer is stopped at start.
    EXPECT_FALSE(frame().trayBlinker().timer->IsRunning());
}

TEST_F(MainWindow, KeepAliveIsQueuedAtEveryTickEvenWhileSignedOut) {
    const std::size_t before = conn().connRequests.size();
    // Calling Notify runs the ping handler at once, without the 60 s wait; no session has been
    // started, so these ticks are made while signed out.
    frame().pingTimer().Notify();
    frame().pingTimer().Notify();
    ASSERT_EQ(conn().connRequests.size(), before + 2);
    // Draining the queue keeps the newest request, the second tick's, whatever else was queued
    // before.
    std::optional<EngineRequest> last;
    while (auto r = conn().connRequests.tryPop()) last = std::move(r);
    EXPECT_TRUE(last && std::holds_alternative<KeepAlive>(*last));
}

TEST_F(MainWindow, ReceivesEveryIconSizeAndNoDialogForAMissingIcon) {
    EXPECT_EQ(frame().GetIcons().GetIconCount(), 4u);
    for (int size : {16, 24, 32, 48})
        EXPECT_TRUE(frame().GetIcons().GetIconOfExactSize(wxSize(size, size)).IsOk()) << size;
    // A name with no file gives an empty bundle, and the check on the next line shows that no
    // dialog was raised for it.
    EXPECT_TRUE(loadIconBundle("no-such-icon").IsEmpty());
    EXPECT_TRUE(shownDialogs().empty());
}

// Runs without a frame. The three spellings must all find the same file, while a name that is only
// its prefix, or a folder that does not exist, gives no result.
TEST(Icons, AreFoundWithoutRegardToCaseAndTheBlinkIconIsTransparent) {
    for (const char* name : {"aaaaaaaa", "AAAAAAAA", "AaAaAaAa"})
        EXPECT_TRUE(findIconFile(resourceDir(), name).has_value()) << name;
    EXPECT_FALSE(findIconFile(resourceDir(), "aaaa").has_value());
    EXPECT_FALSE(findIconFile(resourceDir() / "missing-folder", "aaaaaaaa").has_value());

    EXPECT_EQ(smallIconSize(), wxSize(16, 16));
    // The blink icon is loaded at the small size, and every one of its 16 by 16 pixels must be
    // transparent, whether by alpha or by mask.
    wxIcon blink = loadSmallIcon("emptyicon");
    ASSERT_TRUE(blink.IsOk());
    EXPECT_EQ(blink.GetWidth(), 16);
    wxImage image = wxBitmap(blink).ConvertToImage();
    ASSERT_TRUE(image.HasAlpha() || image.HasMask());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_TRUE(image.IsTransparent(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

TEST(MainWindowStart, TheStartupCheckRunsWhileTheFrameIsHiddenAndEmpty) {
    bool hiddenAndEmpty = false;
    int checks = 0;
    GuiActions actions;
    actions.runUpdateCheck = [&](bool manual, const std::function<void()>&) {
        ++checks;
        // The check runs inside mainWindow, before it returns, so the last top-level window is the
        // frame being built. An automatic check (manual false) must find it hidden, with no
        // children but already all four icons.
        auto* building = dynamic_cast<MainFrame*>(wxTopLevelWindows.GetLast()->GetData());
        hiddenAndEmpty = !manual && building && !building->IsShown() &&
                         building->GetChildren().empty() && building->GetIcons().GetIconCount() == 4;
    };
    MainFrame* frame = mainWindow(actions);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(hiddenAndEmpty);
    EXPECT_TRUE(frame->IsShown());
    // With no fixture here, the test owns the frame and deletes it.
    delete frame;
}

// A failure while the frame is being built, before its GUI state exists, leaves the frame to the
// toolkit's clean-up, which deletes it with no state and no session behind it. Every setting is
// checked before the frame is made, so in the program only a failure of the start-up check itself
// (or of the toolkit) gets here; the check is made to fail for that.
TEST(MainWindowStart, AFrameLeftWithoutItsStateIsDeletedCleanly) {
    GuiActions actions;
    actions.runUpdateCheck = [](bool, const std::function<void()>&) {
        throw std::runtime_error("the start-up check failed");
    };
    const size_t before = wxTopLevelWindows.GetCount();
    EXPECT_THROW(mainWindow(actions), std::runtime_error);
    // After the exception escapes mainWindow, the half-built frame is still registered as a
    // top-level window, one more than before.
    ASSERT_EQ(wxTopLevelWindows.GetCount(), before + 1);
    auto* left = dynamic_cast<MainFrame*>(wxTopLevelWindows.GetLast()->GetData());
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->IsShown());
    delete left;
    // Deleting the frame with no GUI state behind it also removes it from the top-level list.
    EXPECT_EQ(wxTopLevelWindows.GetCount(), before);
}

}  // namespace
}  // namespace qm::test
