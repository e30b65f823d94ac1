#include "rooms/room_page.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/control.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "rooms/chat_line.h"
#include "rooms/history_view.h"
#include "session/engine_conn.h"
#include "shell/event_slot.h"
#include "shell/lookups.h"

#ifdef __WXGTK3__
extern "C" void gtk_widget_unparent(GtkWidget* widget);  // GTK 3's, declared here alone
#endif

namespace qm {
namespace {

constexpr int kLowerPane = 400;  // the starting height of the buttons and the input line
constexpr int kBillsWidth = 184;  // the bills list's least width

// What a page window carries: its own cell, and the handlers running on it with the changes
// that wait for them.
struct PageRecord : wxClientData {
    std::weak_ptr<int> cell;
    int running = 0;
    std::vector<std::function<void()>> waiting;
};

PageRecord* recordOf(wxWindow* page) {
    return page ? dynamic_cast<PageRecord*>(page->GetClientObject()) : nullptr;
}

bool listed(const GuiState& gui, const PageCell& cell) {
    return std::ranges::find(*gui.pageCells, cell) != gui.pageCells->end();
}

// The notebook index of the cell's page: the page that carries this cell, or, for a page built
// elsewhere without a record, the page at the cell's index. -1 when there is none.
int pageIndex(const GuiState& gui, const PageCell& cell) {
    if (!cell || !listed(gui, cell)) return -1;
    const int count = static_cast<int>(gui.roomBook->GetPageCount());
    for (int i = 0; i < count; ++i)
        if (PageRecord* r = recordOf(gui.roomBook->GetPage(i)); r && r->cell.lock() == cell)
            return i;
    const int at = *cell;
    if (at >= 0 && at < count && !recordOf(gui.roomBook->GetPage(at))) return at;
    return -1;
}

// Runs `change` now, or after the page's running handlers when there are any.
void whenIdle(wxWindow* page, std::function<void()> change) {
    PageRecord* record = recordOf(page);
    if (record && record->running > 0)
        record->waiting.push_back(std::move(change));
    else
        change();
}

void openLink(const std::string& href) {
    if (auto address = linkAddress(href))
        platform().openUrl(*address);
    else
        debugLog("link not opened: " + href);
}

// The size a page gets in the notebook as it is now.
wxSize pageArea(wxNotebook& book) {
    return book.GetSize() - book.CalcSizeFromPage(wxSize(0, 0));
}

// The lower pane's start: 400 pixels, at most half of the page's height.
int lowerPaneHeight(wxNotebook& book) {
    return std::clamp(pageArea(book).GetHeight() / 2, 20, kLowerPane);
}

// Grows the frame by what the notebook lacks for the least size of the page's layout; the frame
// keeps that client size as its least one.
void fitFrameToPage(wxFrame& frame, wxNotebook& book, wxWindow& page) {
    const wxSize need = page.GetSizer()->CalcMin();
    const wxSize has = pageArea(book);
    const wxSize lack(std::max(0, need.x - has.x), std::max(0, need.y - has.y));
    const wxSize client = frame.GetClientSize() + lack;
    frame.SetMinClientSize(wxSize(std::max(frame.GetMinClientSize().x, client.x),
                                  std::max(frame.GetMinClientSize().y, client.y)));
    if (lack.x > 0 || lack.y > 0) frame.SetClientSize(client);
}

// wxGTK puts a window made with the notebook as its parent straight into the notebook's toolkit
// widget, which is on screen: each widget then made on the page is realized (and shown) on its
// own as it is made, and the whole page is taken out again, and unrealized, when the notebook
// inserts it as a page. Taken out at once, the page is built off screen and realized once, whole,
// when it is inserted: the same widgets, sizes and layout, for a fifth less of a page's build.
void buildOffScreen(wxWindow& page) {
#ifdef __WXGTK3__
    gtk_widget_unparent(page.GetHandle());  // the notebook's own insertion unparents it too
#else
    (void)page;
#endif
}

// A bills list column's width: `usual` pixels, or what `widest` needs to show whole in the list's
// font where that is more (GTK's font is wider), so no id or price shows cut short.
int columnWidth(const wxListCtrl& list, const char* widest, int usual) {
    constexpr int kCellPadding = 16;
    return std::max(usual, list.GetTextExtent(widest).x + kCellPadding);
}

// The widgets and the layout of a page whose lower pane starts `lowerPane` pixels high; built off
// screen, with the notebook as parent, and not yet a page.
RoomGui makePage(wxNotebook& book, int lowerPane) {
    auto* pageWindow = new wxPanel(&book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    buildOffScreen(*pageWindow);

    auto* billsBox = new wxStaticBox(pageWindow, wxID_ANY, "Bills", wxDefaultPosition,
                                     wxDefaultSize, wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE);
    auto* billsColumn = new wxStaticBoxSizer(billsBox, wxVERTICAL);
    // Made at its least width: a static box here counts its children's sizes at the time into
    // its own best size, and a list made at the default size would widen the Bills box for good.
    auto* billsList = new wxListCtrl(billsBox, wxID_ANY, wxDefaultPosition,
                                     wxSize(kBillsWidth, -1), wxLC_REPORT | wxCLIP_CHILDREN);
    constexpr int kIdWidth = 30, kTitleWidth = 100, kPriceWidth = 50;
    const int idWidth = columnWidth(*billsList, "999999", kIdWidth);
    const int priceWidth = columnWidth(*billsList, "9999.99", kPriceWidth);
    billsList->InsertColumn(0, "ID", wxLIST_FORMAT_RIGHT, idWidth);
    billsList->InsertColumn(1, "Title", wxLIST_FORMAT_LEFT, kTitleWidth);
    billsList->InsertColumn(2, "Price", wxLIST_FORMAT_RIGHT, priceWidth);
    // The Bills box grows by what the id and price columns take beyond their usual widths.
    const int billsWidth = kBillsWidth + (idWidth - kIdWidth) + (priceWidth - kPriceWidth);
    billsColumn->Add(billsList, 1, wxEXPAND, 0);
    billsColumn->SetItemMinSize(billsList, billsWidth, -1);

    auto* splitter = new wxSplitterWindow(pageWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxSP_LIVE_UPDATE | wxCLIP_CHILDREN);
    splitter->SetSashGravity(1.0);
    splitter->SetMinimumPaneSize(20);
    wxHtmlWindow* historyView = createHtmlView(splitter);
    onLinkClicked(*historyView, openLink);
    auto* pagePanel = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxCLIP_CHILDREN);

    auto* sendButton = new wxButton(pagePanel, wxID_ANY, "Send");
    auto* inviteButton = new wxButton(pagePanel, wxID_ANY, "Invite");
    auto* billButton = new wxButton(pagePanel, wxID_ANY, "Bill");
    auto* closeButton = new wxButton(pagePanel, wxID_ANY, "Close");
    auto* inputLine =
        new wxTextCtrl(pagePanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    splitter->SplitHorizontally(historyView, pagePanel, -lowerPane);

    auto* inputColumn = new wxBoxSizer(wxVERTICAL);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(sendButton, 0, 0, 0);
    buttonRow->AddStretchSpacer(1);
    buttonRow->Add(inviteButton, 0, 0, 0);
    buttonRow->AddStretchSpacer(1);
    buttonRow->Add(billButton, 0, 0, 0);
    buttonRow->AddStretchSpacer(1);
    buttonRow->Add(closeButton, 0, 0, 0);
    inputColumn->Add(buttonRow, 0, wxBOTTOM | wxEXPAND, 5);
    inputColumn->Add(inputLine, 1, wxEXPAND, 0);
    pagePanel->SetSizer(inputColumn);
    inputColumn->SetSizeHints(pagePanel);

    auto* pageRow = new wxBoxSizer(wxHORIZONTAL);
    pageRow->Add(billsColumn, 0, wxRIGHT | wxEXPAND, 5);
    pageRow->Add(splitter, 1, wxEXPAND, 0);
    pageWindow->SetSizer(pageRow);
    pageRow->SetSizeHints(pageWindow);

    return RoomGui{pageWindow,   billsList,  historyView, pagePanel, sendButton,
                   inviteButton, billButton, closeButton, inputLine};
}

// A page made ahead of need, hidden, while the GUI is idle: the notebook's child that carries
// this record. Its lower pane fits the notebook as it was then.
struct SpareRecord : wxClientData {
    RoomGui gui;
    int lowerPane = 0;
};

SpareRecord* spareOf(wxNotebook& book) {
    for (wxWindow* child : book.GetChildren())
        if (auto* spare = dynamic_cast<SpareRecord*>(child->GetClientObject())) return spare;
    return nullptr;
}

// The spare page's widgets, shown and no longer spare, when its lower pane fits the notebook as
// it is now; a spare that no longer fits is destroyed.
std::optional<RoomGui> takeSpare(wxNotebook& book, int lowerPane) {
    SpareRecord* spare = spareOf(book);
    if (!spare) return std::nullopt;
    const RoomGui page = spare->gui;
    const bool fits = spare->lowerPane == lowerPane;
    page.pageWindow->SetClientObject(nullptr);  // deletes the record
    if (!fits) {
        page.pageWindow->Destroy();
        return std::nullopt;
    }
    page.pageWindow->Show();
    return page;
}

// Keeps a spare page ready: whenever the GUI is idle without one, one is made. Making it there
// takes the widgets' creation off the room offer that needs a page.
void keepSpare(wxNotebook& book) {
    setHandler(book, wxEVT_IDLE, wxID_ANY, [&book](wxEvent& event) {
        event.Skip();
        if (spareOf(book)) return;
        const int lowerPane = lowerPaneHeight(book);
        auto* spare = new SpareRecord;
        spare->gui = makePage(book, lowerPane);
        spare->lowerPane = lowerPane;
        spare->gui.pageWindow->Hide();
        spare->gui.pageWindow->SetClientObject(spare);  // deleted with the window
    });
}

}  // namespace

RoomPage buildRoomPage(GuiState& gui, const std::string& caption) {
    wxNotebook& book = *gui.roomBook;
    const int index = static_cast<int>(book.GetPageCount());
    const int lowerPane = lowerPaneHeight(book);
    const std::optional<RoomGui> spare = takeSpare(book, lowerPane);
    const RoomGui page = spare ? *spare : makePage(book, lowerPane);
    wxWindow* pageWindow = page.pageWindow;
    PageCell cell = makeCell(index);
    auto* record = new PageRecord;
    record->cell = cell;
    pageWindow->SetClientObject(record);  // deleted with the page
    gui.pageCells->insert(gui.pageCells->begin(), cell);
    // The toolkit reads "&" in a tab text as a mnemonic mark; the caption shows as it is.
    book.AddPage(pageWindow, wxControl::EscapeMnemonics(wxString::FromUTF8(caption)), true, -1);

    wxFrame& frame = *gui.mainFrame;
    fitFrameToPage(frame, book, *pageWindow);
    // A real resize of the frame lays the frame and the new page out again.
    const wxSize size = frame.GetSize();
    frame.SetSize(size + wxSize(1, 1));
    frame.SetSize(size);
    // The toolkit sizes a page only as it lays the shown frame out, and places the page's widgets
    // at the sizes they have before the page hears of its own: a page still at its least size
    // would show a history view too low for the view's scroll bar. So the page gets the
    // notebook's page area at once, also while the frame is hidden (a room that comes while the
    // seller works from the taskbar icon).
    pageWindow->SetSize(pageArea(book));
    keepSpare(book);
    return RoomPage{cell, page};
}

bool pageStands(const GuiState& gui, const PageCell& pageCell) {
    return pageIndex(gui, pageCell) >= 0;
}

void selectRoomPage(GuiState& gui, const PageCell& pageCell) {
    if (const int at = pageIndex(gui, pageCell); at >= 0) gui.roomBook->SetSelection(at);
}

void removeRoomPage(GuiState& gui, const PageCell& pageCell) {
    const int at = pageIndex(gui, pageCell);
    if (at < 0) {
        debugLog("removeRoomPage: no page");
        return;
    }
    wxWindow* page = gui.roomBook->GetPage(at);
    if (PageRecord* record = recordOf(page); record && record->running > 0) {
        record->waiting.push_back([&gui, pageCell] { removeRoomPage(gui, pageCell); });
        return;
    }
    std::erase(*gui.pageCells, pageCell);
    gui.roomBook->DeletePage(at);
    for (const PageCell& cell : *gui.pageCells)
        if (*cell > at) --*cell;
}

void deactivateRoomPage(GuiState& gui, const PageCell& pageCell, const RoomGui& page) {
    if (!pageStands(gui, pageCell)) {
        debugLog("deactivateRoomPage: no page");
        return;
    }
    whenIdle(page.pageWindow, [&gui, pageCell, page] {
        if (!pageStands(gui, pageCell)) return;
        // A widget the record lacks is passed over.
        if (page.closeButton) {
            setButtonCommand(*page.closeButton, [&gui, pageCell, page] {
                runPageHandler(page, "close:", [&] { removeRoomPage(gui, pageCell); });
            });
            page.closeButton->Enable();
        }
        for (wxButton* button : {page.sendButton, page.inviteButton, page.billButton}) {
            if (!button) continue;
            setButtonCommand(*button, [] {});
            button->Disable();
        }
        if (page.inputLine)
            setHandler(*page.inputLine, wxEVT_CHAR, wxID_ANY, [](wxEvent& e) { e.Skip(); });
        if (page.billsList) {
            for (wxEventType type : listEventTypes())
                setHandler(*page.billsList, type, wxID_ANY, [](wxEvent&) {});
            page.billsList->DeleteAllItems();
        }
    });
}

const std::vector<wxEventType>& listEventTypes() {
    static const std::vector<wxEventType> types{
        wxEVT_LIST_BEGIN_DRAG,       wxEVT_LIST_BEGIN_RDRAG,       wxEVT_LIST_BEGIN_LABEL_EDIT,
        wxEVT_LIST_END_LABEL_EDIT,   wxEVT_LIST_DELETE_ITEM,       wxEVT_LIST_DELETE_ALL_ITEMS,
        wxEVT_LIST_ITEM_SELECTED,    wxEVT_LIST_ITEM_DESELECTED,   wxEVT_LIST_KEY_DOWN,
        wxEVT_LIST_INSERT_ITEM,      wxEVT_LIST_COL_CLICK,         wxEVT_LIST_COL_RIGHT_CLICK,
        wxEVT_LIST_COL_BEGIN_DRAG,   wxEVT_LIST_COL_DRAGGING,      wxEVT_LIST_COL_END_DRAG,
        wxEVT_LIST_ITEM_RIGHT_CLICK, wxEVT_LIST_ITEM_MIDDLE_CLICK, wxEVT_LIST_ITEM_ACTIVATED,
        wxEVT_LIST_ITEM_FOCUSED,     wxEVT_LIST_CACHE_HINT,        wxEVT_LIST_ITEM_CHECKED,
        wxEVT_LIST_ITEM_UNCHECKED};
    return types;
}

void runPageHandler(const RoomGui& page, const std::string& where,
                    const std::function<void()>& handler) {
    // The page may go meanwhile by a way that does not wait (a whole notebook emptied).
    wxWeakRef<wxWindow> alive(page.pageWindow);
    if (PageRecord* r = recordOf(page.pageWindow)) ++r->running;
    guarded(where, handler);
    PageRecord* record = alive ? recordOf(alive.get()) : nullptr;
    if (!record || --record->running > 0 || record->waiting.empty()) return;
    // The changes run out of the handler's stack: one of them may delete the widget whose event
    // is being handled.
    auto waiting = std::move(record->waiting);
    record->waiting.clear();
    wxTheApp->CallAfter([waiting = std::move(waiting)] {
        for (const auto& change : waiting) guarded("page change:", change);
    });
}

}  // namespace qm
