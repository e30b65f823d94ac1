#include "rooms/room_page.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "platform/platform.h"
#include "rooms/chat_line.h"
#include "rooms/history_view.h"
#include "rooms/room_handlers.h"
#include "rooms_window.h"

namespace qm::test {
namespace {

class RoomPages : public RoomsWindow {
  protected:
    std::vector<std::string> captions() {
        std::vector<std::string> out;
        for (size_t i = 0; i < gui().roomBook->GetPageCount(); ++i)
            out.push_back(gui().roomBook->GetPageText(i).utf8_string());
        return out;
    }
    std::vector<int> cellValues() {
        std::vector<int> out;
        for (const PageCell& cell : *gui().pageCells) out.push_back(*cell);
        return out;
    }
    static bool returnKey(wxTextCtrl& input, bool alt = false, bool shift = false) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = WXK_RETURN;
        key.SetAltDown(alt);
        key.SetShiftDown(shift);
        key.SetEventObject(&input);
        input.ProcessWindowEvent(key);
        return key.GetSkipped();
    }
    void listEvent(wxListCtrl& list, wxEventType type) {
        wxListEvent event(type, list.GetId());
        event.SetEventObject(&list);
        list.ProcessWindowEvent(event);
    }
    // The notebook's children that are not among its pages: the spare page made in idle time.
    std::vector<wxWindow*> spares() {
        std::vector<wxWindow*> out;
        for (wxWindow* child : gui().roomBook->GetChildren())
            if (gui().roomBook->FindPage(child) == wxNOT_FOUND) out.push_back(child);
        return out;
    }
    // Builds a page while a spare is ready, which the page then is.
    RoomPage pageFromSpare(const std::string& caption) {
        EXPECT_TRUE(pumpUntil([&] { return spares().size() == 1; }));
        wxWindow* spare = spares().at(0);
        EXPECT_FALSE(spare->IsShown());
        const size_t pages = gui().roomBook->GetPageCount();
        RoomPage page = buildRoomPage(gui(), caption);
        EXPECT_EQ(page.gui.pageWindow, spare);
        EXPECT_TRUE(spare->IsShown());
        EXPECT_EQ(gui().roomBook->GetPageCount(), pages + 1);
        EXPECT_TRUE(spares().empty());
        return page;
    }
    void expectStartLayout(const RoomPage& page);
};

TEST_F(RoomPages, ThreeBuiltOneDeactivatedOneRemovedIndicesRight) {
    signedInWithClient(NoRoom{});
    RoomPage a = buildRoomPage(gui(), "ann");
    roomWindow(gui(), a, 1, 3, 5);
    const wxSize frameSize = gui().mainFrame->GetSize();
    EXPECT_EQ(*a.pageCell.value(), 0);
    EXPECT_EQ(gui().roomBook->GetSelection(), 0);
    RoomPage b = buildRoomPage(gui(), "bob <b>&");  // the caption as it is
    roomWindow(gui(), b, 2, 3, 5);
    RoomPage c = buildRoomPage(gui(), "cy");
    roomWindow(gui(), c, 12, 3, 5);
    EXPECT_EQ(captions(), (std::vector<std::string>{"ann", "bob <b>&", "cy"}));
    EXPECT_EQ(cellValues(), (std::vector<int>{2, 1, 0}));  // newest first
    EXPECT_EQ(gui().roomBook->GetSelection(), 2);
    EXPECT_EQ(pageSource(*c.gui.historyView), kHistoryStart);
    EXPECT_EQ(gui().mainFrame->GetSize(), frameSize);  // grown once, for the first page

    b.gui.billsList->InsertItem(0, "7");
    billListEvents.clear();
    b.gui.closeButton->Disable();  // a leave under way
    deactivateRoomPage(gui(), *b.pageCell, b.gui);
    deactivateRoomPage(gui(), *b.pageCell, b.gui);  // twice is as once
    EXPECT_FALSE(b.gui.sendButton->IsEnabled());
    EXPECT_FALSE(b.gui.inviteButton->IsEnabled());
    EXPECT_FALSE(b.gui.billButton->IsEnabled());
    EXPECT_TRUE(b.gui.closeButton->IsEnabled());  // a page can always be closed
    EXPECT_EQ(b.gui.billsList->GetItemCount(), 0);
    b.gui.inputLine->SetValue("typed");
    EXPECT_TRUE(returnKey(*b.gui.inputLine));  // reaches the control, sends nothing
    listEvent(*b.gui.billsList, wxEVT_LIST_ITEM_ACTIVATED);
    click(*b.gui.billButton);
    EXPECT_TRUE(sentCalls().empty());
    EXPECT_TRUE(billListEvents.empty());
    EXPECT_EQ(billCommands, 0);
    EXPECT_EQ(captions().size(), 3u);

    removeRoomPage(gui(), *a.pageCell);
    EXPECT_EQ(captions(), (std::vector<std::string>{"bob <b>&", "cy"}));
    EXPECT_EQ(cellValues(), (std::vector<int>{1, 0}));
    EXPECT_EQ(*a.pageCell.value(), 0);  // the removed cell keeps its value ...

    removeRoomPage(gui(), *a.pageCell);  // ... and stands for no page any more
    removeRoomPage(gui(), makeCell(0));  // nor does a cell that was never listed
    EXPECT_EQ(captions(), (std::vector<std::string>{"bob <b>&", "cy"}));
    EXPECT_EQ(cellValues(), (std::vector<int>{1, 0}));

    click(*b.gui.closeButton);  // the inert page's Close removes it, after its click
    EXPECT_EQ(captions().size(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return captions().size() == 1; }));
    EXPECT_EQ(captions(), (std::vector<std::string>{"cy"}));
    EXPECT_EQ(cellValues(), (std::vector<int>{0}));
    removeRoomPage(gui(), *c.pageCell);
    EXPECT_TRUE(gui().pageCells->empty());
}


// After the page has been drawn: the four buttons whole and in order, the lower pane at most half
// the page, the Bills list at its width and its columns whole.
void RoomPages::expectStartLayout(const RoomPage& page) {
    pumpFor(std::chrono::milliseconds(200));
    const RoomGui& g = page.gui;
    const wxSize panel = g.pagePanel->GetClientSize();
    for (wxButton* button : {g.sendButton, g.inviteButton, g.billButton, g.closeButton}) {
        const wxRect r = button->GetRect();
        EXPECT_GE(r.x, 0) << button->GetLabel();
        EXPECT_LE(r.GetRight(), panel.x) << button->GetLabel();
        EXPECT_GE(r.width, button->GetBestSize().x) << button->GetLabel();
    }
    EXPECT_LT(g.sendButton->GetRect().GetRight(), g.inviteButton->GetRect().x);
    EXPECT_LT(g.billButton->GetRect().GetRight(), g.closeButton->GetRect().x);
    const int pageHeight = g.pageWindow->GetClientSize().y;
    EXPECT_LE(panel.y, pageHeight / 2 + 1);
    EXPECT_GE(g.historyView->GetSize().y, pageHeight / 2 - 20);
    // A four-digit price shows whole in the list's font, and the columns still fit the list.
    EXPECT_GE(g.billsList->GetColumnWidth(2), g.billsList->GetTextExtent("1200.00").x + 12);
    const int columns = g.billsList->GetColumnWidth(0) + g.billsList->GetColumnWidth(1) +
                        g.billsList->GetColumnWidth(2);
    EXPECT_GE(g.billsList->GetSize().x, 184);
    EXPECT_GE(g.billsList->GetClientSize().x, columns);
    // The splitter, not the Bills box, takes the rest.
    EXPECT_LT(g.billsList->GetSize().x, columns + 40);
    // The frame keeps at least what a page needs.
    EXPECT_EQ(gui().mainFrame->GetMinClientSize(), gui().mainFrame->GetClientSize());
}

TEST_F(RoomPages, APageAtTheStartSizeShowsItsFourButtonsAndAReadableHistory) {
    expectStartLayout(buildRoomPage(gui(), "visitor"));
}

// A spare page is made whenever the GUI is idle after a page was built; the next page is that
// spare, laid out as a page made at once.
TEST_F(RoomPages, APageMadeInIdleTimeIsLaidOutAsOneMadeAtOnce) {
    signedInWithClient(NoRoom{});
    RoomPage first = buildRoomPage(gui(), "first");
    EXPECT_TRUE(spares().empty());  // nothing is made before the GUI is idle
    RoomPage page = pageFromSpare("visitor");
    EXPECT_EQ(gui().roomBook->GetPageText(1), "visitor");
    EXPECT_EQ(gui().roomBook->GetSelection(), 1);
    EXPECT_EQ(**page.pageCell, 1);
    EXPECT_EQ(pageSource(*page.gui.historyView), kHistoryStart);
    roomWindow(gui(), page, 12, 3, 5);
    expectStartLayout(page);
    EXPECT_EQ(spares().size(), 1u);  // the next one is ready
}

// A spare made before the notebook changed its height would start with another lower pane: it
// is dropped and the page is made at once.
TEST_F(RoomPages, ASpareMadeForAnotherNotebookHeightIsNotUsed) {
    buildRoomPage(gui(), "first");
    ASSERT_TRUE(pumpUntil([&] { return spares().size() == 1; }));
    wxWeakRef<wxWindow> spare(spares().at(0));
    wxFrame& frame = *gui().mainFrame;
    frame.SetClientSize(frame.GetClientSize() + wxSize(0, 120));
    RoomPage page = buildRoomPage(gui(), "visitor");
    EXPECT_FALSE(spare);
    expectStartLayout(page);
    // The lower pane starts at half the page's height as it is now, not as it was.
    const int half = page.gui.pageWindow->GetClientSize().y / 2;
    EXPECT_NEAR(page.gui.pagePanel->GetSize().y, half, 8);
}

// The seller works from the taskbar icon: the window is hidden from the taskbar menu when a room
// page comes with its history, and shown again from the menu. The toolkit lays out no page of a
// hidden window, so the page is laid out in the notebook at once, as it will show; else it would
// show first at its least size, its history view too low for its scroll bar (the toolkit then
// prints a Gtk-CRITICAL, which fails the test).
TEST_F(RoomPages, APageThatComesWhileTheWindowIsHiddenIsLaidOutBeforeItShows) {
    const struct {
        const char* what;
        bool fromSpare;
    } cases[] = {{"made at once", false}, {"made from the spare", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.fromSpare) buildRoomPage(gui(), "first");
        TrayMenu& menu = frame->trayMenu();
        pickMenuItem(*menu.menu, menu.showHideId);
        ASSERT_FALSE(gui().mainFrame->IsShown());
        RoomPage page = c.fromSpare ? pageFromSpare("visitor") : buildRoomPage(gui(), "visitor");
        for (int i = 0; i < 12; ++i) appendLine(*page.gui.historyView, "line " + std::to_string(i));
        pumpFor(std::chrono::milliseconds(100));
        const int pageHeight = page.gui.pageWindow->GetSize().y;
        const int historyHeight = page.gui.historyView->GetSize().y;

        pickMenuItem(*menu.menu, menu.showHideId);
        ASSERT_TRUE(gui().mainFrame->IsShown());
        expectStartLayout(page);
        // Laid out while hidden as it shows.
        EXPECT_EQ(pageHeight, page.gui.pageWindow->GetSize().y);
        EXPECT_EQ(historyHeight, page.gui.historyView->GetSize().y);
    }
}

TEST_F(RoomPages, ALinkClickOpensOnlyADetectedAddress) {
    std::vector<std::string> opened;
    Platform fake = platform();
    fake.openUrl = [&](const std::string& url) { opened.push_back(url); };
    PlatformSwap swap(fake);
    RoomPage page = buildRoomPage(gui(), "visitor");
    appendLine(*page.gui.historyView, escapeHtml("see www.b.org and https://a.com/?x=1&y=2"));
    for (const char* href : {"www.b.org", "https://a.com/?x=1&y=2", "javascript:alert(1)",
                             "file:///etc/passwd", "http://a.com; rm -rf ~"}) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        wxHtmlLinkInfo link(href);
        link.SetEvent(&up);
        page.gui.historyView->OnLinkClicked(link);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"http://www.b.org", "https://a.com/?x=1&y=2"}));
}

TEST_F(RoomPages, APageGoesOnlyAfterItsRunningHandlerReturns) {
    signedInWithClient(NoRoom{});
    RoomPage first = buildRoomPage(gui(), "first");
    roomWindow(gui(), first, 12, 3, 5);
    RoomPage page = buildRoomPage(gui(), "visitor");
    roomWindow(gui(), page, 12, 3, 5);
    page.gui.billsList->InsertItem(0, "7");
    billListEvents.clear();
    bool stoodDuring = false, activeDuring = false;
    // As a reply handled in the bill view's modal loop would: the page is deactivated, then
    // removed, while the bills list's handler runs.
    duringBillList = [&] {
        deactivateRoomPage(gui(), *page.pageCell, page.gui);
        removeRoomPage(gui(), *page.pageCell);
        stoodDuring = pageStands(gui(), *page.pageCell);
        activeDuring = page.gui.sendButton->IsEnabled();
    };
    listEvent(*page.gui.billsList, wxEVT_LIST_ITEM_ACTIVATED);
    EXPECT_TRUE(stoodDuring);
    EXPECT_TRUE(activeDuring);
    EXPECT_EQ(billListEvents, (std::vector<wxEventType>{wxEVT_LIST_ITEM_ACTIVATED}));
    ASSERT_TRUE(pumpUntil([&] { return gui().roomBook->GetPageCount() == 1; }));
    EXPECT_FALSE(pageStands(gui(), *page.pageCell));
    EXPECT_EQ(*first.pageCell.value(), 0);
}

TEST_F(RoomPages, HandlersMissQuietlyWithoutASession) {
    RoomPage page = buildRoomPage(gui(), "visitor");
    roomWindow(gui(), page, 12, 3, 5);  // no session: every look-up fails with "Not initialised"
    gui().actions.newBillCommand = [](GuiState& g, std::int32_t, std::int32_t, std::int32_t) {
        session(g);  // the bill command looks the session up too
    };
    click(*page.gui.inviteButton);
    click(*page.gui.billButton);
    page.gui.inputLine->SetValue("hi");
    click(*page.gui.sendButton);
    const auto calls = sentCalls();
    ASSERT_EQ(calls.size(), 1u);                 // sending does not look the room up
    reply(calls[0].id, Value(ValueBool{true}));  // the confirmation misses: no nick to show
    EXPECT_EQ(pageSource(*page.gui.historyView), kHistoryStart);
    EXPECT_EQ(page.gui.inputLine->GetValue(), "hi");
    click(*page.gui.closeButton);  // the visitor is not known: the page goes, nothing is sent
    ASSERT_TRUE(pumpUntil([&] { return gui().roomBook->GetPageCount() == 0; }));
    EXPECT_TRUE(sentCalls().empty());
}

}  // namespace
}  // namespace qm::test
