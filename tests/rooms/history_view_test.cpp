/*
 * Tests the history view from createHtmlView against a plain wxHtmlWindow shown beside it in one
 * frame. Each line goes to the view through appendLine and to the reference through AppendToPage,
 * as the linkified line plus "<br>". The tests then compare page source, the words the layout
 * placed and where, virtual height and link cells. They also check that each append scrolls to the
 * end, that SetPage starts the history over, and that only left-button-up link clicks reach the
 * onLinkClicked callback.
 */
#include "rooms/history_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

#include "gui_test.h"
#include "rooms/chat_line.h"

namespace qm {
namespace {

// A shown frame with a history view and, beside it, a plain HTML window filled by the toolkit's
// own append, the reference for what the view shows.
class HistoryViewTest : public testing::Test {
  protected:
    void SetUp() override {
        // At 300 pixels high, the 300 appended lines of the scrolling test overflow and force
        // scrolling.
        frame = new wxFrame(nullptr, wxID_ANY, "history", wxDefaultPosition, wxSize(700, 300));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        view = createHtmlView(frame);
        reference = new wxHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO);
        reference->SetPage(wxString::FromUTF8(kHistoryStart.data(), kHistoryStart.size()));
        // Both windows get proportion 1, so they share one width; the word positions and heights
        // compared later depend on that.
        row->Add(view, 1, wxEXPAND);
        row->Add(reference, 1, wxEXPAND);
        frame->SetSizer(row);
        frame->Show();
        frame->Layout();
        // Events are pumped so the shown frame is laid out before any test measures cells.
        test::pumpFor(std::chrono::milliseconds(50));
    }
    // Destroy hands the frame to the toolkit for deletion, taking the view and reference with it.
    void TearDown() override { frame->Destroy(); }

    void appendBoth(const std::string& line) {
        appendLine(*view, line);
        // The reference's page is built the same way the expected view source is built in the
        // tests: kHistoryStart, then each linkified line followed by "<br>".
        reference->AppendToPage(wxString::FromUTF8(linkify(line) + "<br>"));
    }
    // The link cells of a window's page: target and position in the window's client area.
    struct Link {
        std::string href;
        wxPoint at;
    };
    static std::vector<Link> links(wxHtmlWindow& window) {
        std::vector<Link> out;
        collect(window, window.GetInternalRepresentation(), out);
        return out;
    }
    // Containers are searched first; a link is recorded only on leaf cells.
    static void collect(wxHtmlWindow& window, wxHtmlCell* first, std::vector<Link>& out) {
        for (wxHtmlCell* c = first; c; c = c->GetNext()) {
            if (c->GetFirstChild()) collect(window, c->GetFirstChild(), out);
            if (wxHtmlLinkInfo* link = c->GetLink(); link && !c->GetFirstChild()) {
                // The click point is 2 pixels in from the cell's left and at half its height,
                // converted from page to client coordinates so it still hits the cell after
                // scrolling.
                const wxPoint pos = c->GetAbsPos() + wxPoint(2, c->GetHeight() / 2);
                out.push_back({link->GetHref().utf8_string(), window.CalcScrolledPosition(pos)});
            }
        }
    }
    // The words a window's page shows, each with its place on the page.
    static std::vector<std::string> words(wxHtmlWindow& window) {
        std::vector<std::string> out;
        collectWords(window.GetInternalRepresentation(), out);
        return out;
    }
    // Each non-empty leaf becomes "text@x,y" at its absolute page position, so equal vectors mean
    // the same words laid out in the same places.
    static void collectWords(wxHtmlCell* first, std::vector<std::string>& out) {
        for (wxHtmlCell* c = first; c; c = c->GetNext()) {
            if (c->GetFirstChild()) {
                collectWords(c->GetFirstChild(), out);
                continue;
            }
            const wxString text = c->ConvertToText(nullptr);
            if (text.empty()) continue;
            const wxPoint at = c->GetAbsPos();
            out.push_back(text.utf8_string() + "@" + std::to_string(at.x) + "," +
                          std::to_string(at.y));
        }
    }
    static void mouse(wxHtmlWindow& window, wxEventType type, wxPoint at) {
        wxMouseEvent event(type);
        event.SetEventObject(&window);
        event.SetPosition(at);
        // The raw coordinates are set as well as the position, and the event goes straight to the
        // window, so no real pointer is needed.
        event.m_x = at.x;
        event.m_y = at.y;
        window.ProcessWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    wxHtmlWindow* view = nullptr;
    wxHtmlWindow* reference = nullptr;
};

TEST_F(HistoryViewTest, StartsWithTheEmptyPage) {
    EXPECT_EQ(pageSource(*view), kHistoryStart);
    EXPECT_TRUE(words(*view).empty());
    EXPECT_EQ(view->GetName(), "htmlWindow");
}

// Covers a coloured nick, an empty line, an embedded break, an escaped ampersand inside an
// address, a bold www address, entities, and a 300-character word that must wrap alike in both
// windows.
TEST_F(HistoryViewTest, ShowsWhatTheToolkitsOwnAppendShows) {
    const std::vector<std::string> lines = {
        "<font color=#00007F>me</font> hello",
        "",
        "two<br>lines and http://a.com/x?y=1&amp;z=2 here",
        "<b>bold www.example.org</b> &lt;tag&gt; &quot;q&quot;",
        "a long line " + std::string(300, 'x') + " end",
    };
    std::string source(kHistoryStart);
    for (const std::string& line : lines) {
        appendBoth(line);
        source += linkify(line) + "<br>";
    }
    EXPECT_EQ(pageSource(*view), source);
    EXPECT_EQ(words(*view), words(*reference));
    EXPECT_GT(words(*view).size(), 10u);
    EXPECT_EQ(view->GetVirtualSize().GetHeight(), reference->GetVirtualSize().GetHeight());
    std::vector<std::string> hrefs;
    for (const Link& link : links(*view)) hrefs.push_back(link.href);
    // Link targets come back with entities decoded: "&amp;" in the source is "&" in the href.
    EXPECT_EQ(hrefs, (std::vector<std::string>{"http://a.com/x?y=1&z=2", "www.example.org"}));
}

TEST_F(HistoryViewTest, EachAppendScrollsToTheEndAndSetPageStartsOver) {
    for (int i = 0; i < 300; ++i) {
        // Scrolling to the top halfway through checks that the next append scrolls back to the
        // end, not only that it stays there.
        if (i == 150) view->Scroll(0, 0);  // the seller scrolled up: the next line scrolls back
        appendBoth("line " + std::to_string(i));
    }
    int unitX = 0, unitY = 0;
    view->GetScrollPixelsPerUnit(&unitX, &unitY);
    // Bottom is the first visible scroll unit times pixels per unit plus the client height; with
    // 20 units at 10 pixels and a 280-pixel client it is 480.
    const int bottom = view->GetViewStart().y * unitY + view->GetClientSize().GetHeight();
    // One extra scroll unit is allowed, since the view start is only known in whole units.
    EXPECT_GE(bottom + unitY, view->GetVirtualSize().GetHeight());
    EXPECT_EQ(view->GetViewStart().x, 0);
    EXPECT_EQ(words(*view), words(*reference));

    // Setting kHistoryStart again empties the history, so the next append is the only line shown.
    view->SetPage(wxString::FromUTF8(kHistoryStart.data(), kHistoryStart.size()));
    EXPECT_EQ(pageSource(*view), kHistoryStart);
    appendLine(*view, "again");
    EXPECT_EQ(words(*view).size(), 1u);
    EXPECT_EQ(view->ToText().Trim(false), "again");
    EXPECT_EQ(pageSource(*view), std::string(kHistoryStart) + "again<br>");
}

// An escaped address with "&" and a www address give two link cells, and each is clicked at the
// point collect computed.
TEST_F(HistoryViewTest, ALeftClickOnALinkReportsItsTargetAndLeavesThePage) {
    std::vector<std::string> clicked;
    onLinkClicked(*view, [&](const std::string& href) { clicked.push_back(href); });
    appendLine(*view, "see " + escapeHtml("http://a.com/?x=1&y=2") + " and www.b.org");
    const std::string before = pageSource(*view);
    const std::vector<Link> shown = links(*view);
    ASSERT_EQ(shown.size(), 2u);

    for (const Link& link : shown) {
        mouse(*view, wxEVT_LEFT_DOWN, link.at);
        mouse(*view, wxEVT_LEFT_UP, link.at);
    }
    EXPECT_EQ(clicked, (std::vector<std::string>{"http://a.com/?x=1&y=2", "www.b.org"}));
    EXPECT_EQ(pageSource(*view), before);
    // No page was opened: the click is reported and the view does not navigate.
    EXPECT_EQ(view->GetOpenedPage(), "");

    // Other mouse events behind a link click are not clicks on it.
    clicked.clear();
    // Link infos carrying left-down, right-up and middle-up events are fed straight to
    // OnLinkClicked; none is reported.
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_UP}) {
        wxMouseEvent event(type);
        wxHtmlLinkInfo link("http://a.com");
        link.SetEvent(&event);
        view->OnLinkClicked(link);
    }
    wxMouseEvent up(wxEVT_LEFT_UP);
    wxHtmlLinkInfo empty("");
    empty.SetEvent(&up);
    view->OnLinkClicked(empty);
    // A left-up with an empty target is still reported, as "".
    EXPECT_EQ(clicked, (std::vector<std::string>{""}));
    EXPECT_EQ(pageSource(*view), before);
}

}  // namespace
}  // namespace qm
