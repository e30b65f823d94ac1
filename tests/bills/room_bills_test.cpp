// The bills of an open room under Xvfb: rows and map kept in step, the Bill button's request and
// its reply, the bill view's confirmation and its reply, and what happens when the room changes
// while a dialog is open.
#include "bills/room_bills.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "bills/bill_commands.h"
#include "rooms/room_handlers.h"
#include "rooms/room_page.h"
#include "screen_shot.h"
#include "shell_fixture.h"
#include "signin/widgets.h"

namespace qm::test {
namespace {

// Expected row text colours for the statuses new, claimed, cancelled and done, in that order. Any
// unknown status shows in newColour.
const wxColour newColour(0xFF, 0, 0), claimedColour(0, 0, 0x80), cancelledColour(0x8B, 0x45, 0x13),
    paidColour(0, 0x80, 0);

// Each test runs on a fresh signed-in window with a real room page. Bill requests are read from
// the connection's queue, and server replies are fed back by request id.
class RoomBills : public MainWindowTest {
  protected:
    // Routes the page's Bill button and list activation to the real bill commands, so the tests go
    // through the same paths the program uses.
    GuiActions actions() override {
        GuiActions a;
        a.newBillCommand = newBillCommand;
        a.openBillHandler = openBillHandler;
        return a;
    }

    // Entity 5 with client (12, 3) whose room is open, with an empty bill map, on a page built
    // and bound as the program does it (Bill and the bills list reach the bill commands through
    // the program's actions).
    void SetUp() override {
        MainWindowTest::SetUp();
        fillSignedIn();
        GuiState& g = gui();
        // The page is built first and then stored in the room state as RoomOpen with an empty bill
        // map. Bill commands act only on a room open with a map, so this order matters.
        RoomPage built = buildRoomPage(g, "visitor");
        page = built.gui;
        pageCell = *built.pageCell;
        room = session(g).sessEntities.at(5)->entClients.at(ClientKey{12, 3}).cliRoom;
        *room = RoomOpen{RoomInfo{false, {1}}, built, std::map<std::int32_t, BillEntry>{}};
        roomWindow(g, built, 12, 3, 5);
        // Starts a session whose engine side just idles until stopped, so sent requests stay in
        // the queue for drain to inspect. The drain afterwards discards whatever setup queued.
        startSession([](EngineConn&, SessionSerial, std::stop_token stop) { idle(stop); });
        drain();
    }

    // Used by tests whose cases mutate the session or room, so that each case starts from the
    // SetUp state.
    void fresh() {
        TearDown();
        SetUp();
    }
    // Throws if the room is no longer RoomOpen and fails if its map is empty, so only call it
    // while the room is open with a map.
    const std::map<std::int32_t, BillEntry>& bills() { return *std::get<RoomOpen>(*room).bills; }
    // The history view's lines as text, without empty ones.
    std::vector<std::string> history() {
        std::vector<std::string> lines;
        // The appended newline makes the final line end with a separator too, so the loop below
        // also catches it. Runs of newlines produce empty spans, which are skipped.
        std::string text = page.historyView->ToText().utf8_string() + "\n";
        for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos;
             from = end + 1)
            if (end > from) lines.push_back(text.substr(from, end - from));
        return lines;
    }
    using Lines = std::vector<std::string>;
    // Reads the id, title and price columns of row r as UTF-8.
    std::vector<std::string> row(long r) {
        std::vector<std::string> texts;
        for (int col = 0; col < 3; ++col)
            texts.push_back(page.billsList->GetItemText(r, col).utf8_string());
        return texts;
    }
    wxColour colour(long r) { return page.billsList->GetItemTextColour(r); }

    // Consumes every queued request and keeps only SendCall ones, in the order they were queued.
    std::vector<SendCall> drain() {
        std::vector<SendCall> calls;
        while (auto r = conn().connRequests.tryPop())
            if (auto* send = std::get_if<SendCall>(&*r)) calls.push_back(std::move(*send));
        return calls;
    }
    // Builds a reply struct that always has a time member. Passing nullopt leaves out "result"
    // entirely, which is how the tests model a reply with no result.
    void reply(const SendCall& call, std::optional<Value> result) {
        Members members{{"time", Value(ValueInt{1})}};
        if (result) members.emplace_back("result", std::move(*result));
        matchReply(conn(), call.id, Return{Value(ValueStruct{std::move(members)})});
    }
    // Sends the list a synthetic activation event for row r, as a double-click or Enter would.
    void activate(long r) {
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, page.billsList->GetId());
        event.SetEventObject(page.billsList);
        event.SetIndex(r);
        page.billsList->ProcessWindowEvent(event);
    }
    // Presses Bill and confirms the dialog with these values.
    void newBill(const char* title, const char* price, int paymentType,
                 std::function<void()> meanwhile = {}) {
        // The driver must be queued before the click that shows the modal dialog. Inside it,
        // meanwhile runs while the dialog is still open, before OK is pressed.
        driveNextDialog([=](wxDialog& dialog) {
            auto entries = widgetsOf<wxTextCtrl>(dialog);
            entries.at(0)->ChangeValue(title);
            entries.at(1)->ChangeValue(price);
            widgetsOf<wxChoice>(dialog).at(0)->SetSelection(paymentType);
            if (meanwhile) meanwhile();
            click(*buttonWithId(dialog, wxID_OK));
        });
        click(*page.billButton);
    }
    // Activates row `r` and presses "Confirm payment" in the view.
    void confirm(long r, std::function<void()> meanwhile = {}) {
        driveNextDialog([=](wxDialog& dialog) {
            if (meanwhile) meanwhile();
            click(*buttonLabelled(dialog, "Confirm payment"));
        });
        activate(r);
    }

    RoomGui page;
    PageCell pageCell;
    Cell<RoomState> room;
};

// Every test bill uses the "paypal" type and an empty description. Only the title, price, status
// and optional payment information vary.
BillEntry bill(const char* title, double price, const char* status,
               std::optional<std::string> info = std::nullopt) {
    return BillEntry{price, "paypal", title, "", status, std::move(info)};
}

TEST_F(RoomBills, PuttingABillAddsOrRewritesItsOneRowAndFilesIt) {
    // The last argument decides whether a "created" history line is written. Here it is true, so
    // one line appears, and the row's item data holds the bill id.
    putBill(gui(), 12, 3, 5, 41, bill("A", 12.5, "new"), true);
    ASSERT_EQ(page.billsList->GetItemCount(), 1);
    EXPECT_EQ(row(0), (std::vector<std::string>{"41", "A", "12.50"}));
    EXPECT_EQ(page.billsList->GetItemData(0), 41u);
    EXPECT_EQ(colour(0), newColour);
    EXPECT_EQ(history(), Lines{"Bill 41 created"});

    // An unknown status is stored verbatim but coloured like "new". Since the last argument is
    // false, no history line is added.
    putBill(gui(), 12, 3, 5, 7, bill("B", 3, "refunded"), false);  // unknown status, no line
    EXPECT_EQ(row(1), (std::vector<std::string>{"7", "B", "3.00"}));
    EXPECT_EQ(colour(1), newColour);
    EXPECT_EQ(history(), Lines{"Bill 41 created"});

    // The same id again: its row is rewritten in place, the entry replaced.
    putBill(gui(), 12, 3, 5, 41, bill("A2", 0.004, "claimed", "TX"), false);
    ASSERT_EQ(page.billsList->GetItemCount(), 2);
    EXPECT_EQ(row(0), (std::vector<std::string>{"41", "A2", "0.00"}));
    EXPECT_EQ(colour(0), claimedColour);
    EXPECT_EQ(bills().at(41), bill("A2", 0.004, "claimed", "TX"));
    EXPECT_EQ(bills().at(7).status, "refunded");
}

TEST_F(RoomBills, StatusChangesRecolourTheRowWriteTheLineAndKeepTheInformation) {
    putBill(gui(), 12, 3, 5, 41, bill("A", 12.5, "new"), false);
    putBill(gui(), 12, 3, 5, 42, bill("B", 1, "new"), false);
    // Passing nullopt as the information keeps the earlier "TX-1", as the check after "done"
    // shows.
    setBillStatus(gui(), 12, 3, 5, 41, "claimed", "TX-1");
    EXPECT_EQ(colour(0), claimedColour);
    EXPECT_EQ(bills().at(41).mInfo, "TX-1");
    setBillStatus(gui(), 12, 3, 5, 41, "done", std::nullopt);
    EXPECT_EQ(colour(0), paidColour);
    EXPECT_EQ(bills().at(41), bill("A", 12.5, "done", "TX-1"));
    EXPECT_EQ(colour(1), newColour);

    // A bill the room does not hold: only its line.
    setBillStatus(gui(), 12, 3, 5, 99, "cancelled", std::nullopt);
    EXPECT_EQ(colour(0), paidColour);
    EXPECT_EQ(colour(1), newColour);
    EXPECT_EQ(bills().size(), 2u);
    EXPECT_EQ(history(), (Lines{"Bill 41 was declared paid by client", "Bill 41 was paid",
                                "Bill 99 was cancelled by client"}));
    setBillStatus(gui(), 12, 3, 5, 42, "cancelled", std::nullopt);
    EXPECT_EQ(colour(1), cancelledColour);
}

// Each status's colour and history line; any other text, letter case counted, is "new".
TEST_F(RoomBills, EachStatusHasItsColourAndLine) {
    const struct {
        const char* status;
        wxColour colour;
        const char* line;
    } cases[] = {
        {"new", newColour, "Bill 7 created"},
        {"claimed", claimedColour, "Bill 7 was declared paid by client"},
        {"cancelled", cancelledColour, "Bill 7 was cancelled by client"},
        {"done", paidColour, "Bill 7 was paid"},
        {"paid", newColour, "Bill 7 created"},
        {"Done", newColour, "Bill 7 created"},
        {"", newColour, "Bill 7 created"},
    };
    putBill(gui(), 12, 3, 5, 7, bill("A", 1, "claimed"), false);
    Lines lines;
    for (const auto& c : cases) {
        setBillStatus(gui(), 12, 3, 5, 7, c.status, std::nullopt);
        EXPECT_EQ(colour(0), c.colour) << c.status;
        EXPECT_EQ(bills().at(7).status, c.status);
        lines.push_back(c.line);
    }
    EXPECT_EQ(history(), lines);
    // A negative id keeps its minus in both the id column and the history line.
    putBill(gui(), 12, 3, 5, -7, bill("B", 1, "new"), true);  // a negative id is written as such
    EXPECT_EQ(row(1)[0], "-7");
    EXPECT_EQ(history().back(), "Bill -7 created");
}

TEST_F(RoomBills, NothingChangesForARoomThatIsNotOpenWithABillMap) {
    // Covers an open room whose bill map is nullopt, a taken room and no room. The calls for an
    // unknown client and an unknown entity are also ignored in every state.
    const RoomState states[] = {
        RoomOpen{RoomInfo{}, RoomPage{pageCell, page}, std::nullopt},
        RoomTaken{RoomInfo{}},
        NoRoom{},
    };
    for (const RoomState& state : states) {
        *room = state;
        putBill(gui(), 12, 3, 5, 41, bill("A", 1, "new"), true);
        setBillStatus(gui(), 12, 3, 5, 41, "done", std::nullopt);
        putBill(gui(), 99, 3, 5, 41, bill("A", 1, "new"), true);   // unknown client
        putBill(gui(), 12, 3, 77, 41, bill("A", 1, "new"), true);  // unknown entity
        EXPECT_EQ(page.billsList->GetItemCount(), 0);
        EXPECT_EQ(history(), Lines{});
        // Comparing the variant index shows that no call swapped the room into another state.
        EXPECT_EQ(room->index(), state.index());
    }
}

TEST_F(RoomBills, ResettingTheBillsEmptiesListAndMapTogether) {
    putBill(gui(), 12, 3, 5, 41, bill("A", 1, "new"), false);
    putBill(gui(), 12, 3, 5, 42, bill("B", 1, "new"), false);
    resetBills(gui(), 12, 3, 5);
    EXPECT_EQ(page.billsList->GetItemCount(), 0);
    EXPECT_TRUE(bills().empty());
    // A room opened without its bills gets an empty map.
    *room = RoomOpen{RoomInfo{}, RoomPage{pageCell, page}, std::nullopt};
    resetBills(gui(), 12, 3, 5);
    EXPECT_TRUE(std::get<RoomOpen>(*room).bills.has_value());
}

TEST_F(RoomBills, TheBillButtonSendsOneRequestAndTheReplyAddsTheRow) {
    // The title and price carry surrounding spaces, which the request must not contain. Payment
    // index 1 is sent as the key "paypal".
    newBill("  A ", " 12.5", 1);
    std::vector<SendCall> calls = drain();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call.method, "sellerBillNew");
    EXPECT_EQ(calls[0].call.params, (std::vector<Value>{Value(ValueStruct{{
                                        {"cliId", Value(ValueInt{12})},
                                        {"catId", Value(ValueInt{3})},
                                        {"entId", Value(ValueInt{5})},
                                        {"price", Value(ValueDouble{12.5})},
                                        {"paymentType", Value(ValueString{"paypal"})},
                                        {"shortdescr", Value(ValueString{"A"})},
                                        {"descr", Value(ValueString{""})},
                                    }})}));
    // No row exists until the reply's id arrives, since the row and the map are both keyed by that
    // id.
    EXPECT_EQ(page.billsList->GetItemCount(), 0);  // nothing before the server's id

    reply(calls[0], Value(ValueInt{41}));
    ASSERT_EQ(page.billsList->GetItemCount(), 1);
    EXPECT_EQ(row(0), (std::vector<std::string>{"41", "A", "12.50"}));
    EXPECT_EQ(colour(0), newColour);
    EXPECT_EQ(history(), Lines{"Bill 41 created"});
    EXPECT_EQ(bills().at(41), (BillEntry{12.5, "paypal", "A", "", "new", std::nullopt}));
}

TEST_F(RoomBills, AReplyWithoutAnIntegerIdAddsNothing) {
    // Only an integer result adds a bill: a string, a bool, a double equal to 41 and a missing
    // result are all ignored.
    const std::optional<Value> results[] = {Value(ValueString{"41"}), Value(ValueBool{true}),
                                            Value(ValueDouble{41}), std::nullopt};
    for (const auto& result : results) {
        newBill("A", "1", 0);
        std::vector<SendCall> calls = drain();
        ASSERT_EQ(calls.size(), 1u);
        reply(calls[0], result);
    }
    EXPECT_EQ(page.billsList->GetItemCount(), 0);
    EXPECT_EQ(history(), Lines{});
}

TEST_F(RoomBills, ACancelledDialogSendsNothing) {
    // Cancel, Escape and closing the window are the three ways to end the dialog. None of them
    // queues a request, though each dialog is shown.
    const std::function<void(wxDialog&)> ways[] = {
        [](wxDialog& d) { click(*buttonWithId(d, wxID_CANCEL)); },
        [](wxDialog& d) { pressEscape(d); },
        [](wxDialog& d) { d.Close(); },
    };
    for (const auto& cancel : ways) {
        driveNextDialog(cancel);
        click(*page.billButton);
    }
    EXPECT_EQ(shownDialogs().size(), 3u);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(page.billsList->GetItemCount(), 0);
}

TEST_F(RoomBills, NoNewBillIsSentForAPageThatWentAwayWhileTheDialogWasOpen) {
    // Each change runs while the dialog is open, before OK is pressed. It invalidates the page the
    // dialog was opened for: the session, the room, the page cell or the session serial.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"signed out", [&] { *gui().guiSession = std::nullopt; }},
        {"room taken", [&] { *room = RoomTaken{RoomInfo{}}; }},
        {"page removed", [&] { gui().pageCells->clear(); }},
        {"another page",
         [&] {
             *room = RoomOpen{RoomInfo{}, RoomPage{makeCell(9), page}, std::nullopt};
         }},
        {"another session",
         [&] { startSession([](EngineConn&, SessionSerial, std::stop_token s) { idle(s); }); }},
    };
    for (const auto& [what, change] : changes) {
        fresh();
        newBill("A", "1", 0, change);
        EXPECT_TRUE(drain().empty()) << what;
    }
}

TEST_F(RoomBills, ConfirmingAPaymentSendsBillDoneAndItsTrueReplyMarksTheBillPaid) {
    putBill(gui(), 12, 3, 5, 41, bill("A", 12.5, "claimed", "TX"), false);
    confirm(0);
    std::vector<SendCall> calls = drain();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call.method, "sellerBillDone");
    // Only the entity and the bill id are sent. Client and category are not part of this request.
    EXPECT_EQ(calls[0].call.params,
              (std::vector<Value>{Value(
                  ValueStruct{{{"entId", Value(ValueInt{5})}, {"billId", Value(ValueInt{41})}}})}));
    EXPECT_EQ(colour(0), claimedColour);  // nothing before the server's answer

    // Only a true bool marks the bill done. The row is recoloured, the "paid" line is written and
    // the earlier information "TX" is kept.
    reply(calls[0], Value(ValueBool{true}));
    EXPECT_EQ(colour(0), paidColour);
    EXPECT_EQ(history(), Lines{"Bill 41 was paid"});
    EXPECT_EQ(bills().at(41), bill("A", 12.5, "done", "TX"));

    // The paid bill's view offers only Close.
    driveNextDialog([](wxDialog& dialog) {
        EXPECT_EQ(buttonLabelled(dialog, "Confirm payment"), nullptr);
        click(*buttonWithId(dialog, wxID_CANCEL));
    });
    activate(0);
    EXPECT_TRUE(drain().empty());
}

TEST_F(RoomBills, AnyOtherReplyToBillDoneChangesNothing) {
    putBill(gui(), 12, 3, 5, 41, bill("A", 12.5, "new"), false);
    // A false bool, the string "true", an int 1 and a missing result are each ignored.
    const std::optional<Value> results[] = {Value(ValueBool{false}), Value(ValueString{"true"}),
                                            Value(ValueInt{1}), std::nullopt};
    for (const auto& result : results) {
        confirm(0);
        std::vector<SendCall> calls = drain();
        ASSERT_EQ(calls.size(), 1u);
        reply(calls[0], result);
    }
    // A fault for an id no request used is also ignored.
    matchReply(conn(), "no such id", Fault{1, "no"});
    EXPECT_EQ(colour(0), newColour);
    EXPECT_EQ(bills().at(41).status, "new");
    EXPECT_EQ(history(), Lines{});
}

TEST_F(RoomBills, NoConfirmationIsSentForABillThatChangedWhileItsViewWasOpen) {
    // Each change happens while the view is open, before "Confirm payment" is pressed. A bill that
    // is already closed, reloaded bills, a closed room, signing out and a new session each stop
    // the request.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"paid meanwhile", [&] { setBillStatus(gui(), 12, 3, 5, 41, "done", std::nullopt); }},
        {"cancelled meanwhile",
         [&] { setBillStatus(gui(), 12, 3, 5, 41, "cancelled", std::nullopt); }},
        {"bills reloaded", [&] { resetBills(gui(), 12, 3, 5); }},
        {"room closed", [&] { *room = NoRoom{}; }},
        {"signed out", [&] { *gui().guiSession = std::nullopt; }},
        {"another session",
         [&] { startSession([](EngineConn&, SessionSerial, std::stop_token s) { idle(s); }); }},
    };
    for (const auto& [what, change] : changes) {
        fresh();
        putBill(gui(), 12, 3, 5, 41, bill("A", 12.5, "new"), false);
        confirm(0, change);
        EXPECT_TRUE(drain().empty()) << what;
    }
}

TEST_F(RoomBills, AStatusChangeWhileTheViewIsOpenLeavesTheViewAsItWas) {
    putBill(gui(), 12, 3, 5, 41, bill("A", 12.5, "new"), false);
    driveNextDialog([&](wxDialog& dialog) {
        setBillStatus(gui(), 12, 3, 5, 41, "claimed", "TX");
        EXPECT_EQ(colour(0), claimedColour);
        // The view's widgets were fixed when it opened, so information that arrives later adds no
        // row, and the confirm button stays.
        EXPECT_EQ(widgetsOf<wxTextCtrl>(dialog).size(), 4u);  // no information row appeared
        EXPECT_NE(buttonLabelled(dialog, "Confirm payment"), nullptr);
        click(*buttonWithId(dialog, wxID_CANCEL));
    });
    activate(0);
    EXPECT_TRUE(drain().empty());
}

TEST_F(RoomBills, OnlyTheActivationOfARowOfAKnownBillOpensTheView) {
    putBill(gui(), 12, 3, 5, 41, bill("A", 12.5, "new"), false);
    // Selection, right-click and column clicks must not open the view. Only activation does.
    for (wxEventType other :
         {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_RIGHT_CLICK, wxEVT_LIST_COL_CLICK}) {
        wxListEvent event(other, page.billsList->GetId());
        event.SetEventObject(page.billsList);
        event.SetIndex(0);
        page.billsList->ProcessWindowEvent(event);
    }
    resetBills(gui(), 12, 3, 5);
    // This row's item data names a bill the emptied map does not hold, so activating it must show
    // nothing.
    page.billsList->InsertItem(0, "41");  // a row whose bill the map no longer holds
    page.billsList->SetItemData(0, 41);
    activate(0);
    *gui().guiSession = std::nullopt;  // and no session at all: nothing escapes
    activate(0);
    click(*page.billButton);  // nor does Bill open its dialog
    EXPECT_EQ(shownDialogs().size(), 0u);
    EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// A room with bills in each state, as the seller sees it; with QM_SHOT_DIR set, its picture is
// kept there.
TEST_F(RoomBills, ShowsEachStatusInItsColour) {
    // The three bills put with true write three "created" lines, and the three status changes
    // write three more, giving 6. Bill 44 starts claimed with false, so it writes no creation
    // line.
    putBill(gui(), 12, 3, 5, 41, bill("Shoes", 12.5, "new"), true);
    putBill(gui(), 12, 3, 5, 42, bill("Hat", 30, "new"), true);
    putBill(gui(), 12, 3, 5, 43, bill("Gloves", 9.99, "new"), true);
    putBill(gui(), 12, 3, 5, 44, bill("Scarf", 120, "claimed", "TX-77"), false);
    setBillStatus(gui(), 12, 3, 5, 42, "claimed", "TX-78");
    setBillStatus(gui(), 12, 3, 5, 43, "cancelled", std::nullopt);
    setBillStatus(gui(), 12, 3, 5, 44, "done", std::nullopt);
    const wxColour colours[] = {newColour, claimedColour, cancelledColour, paidColour};
    for (long r = 0; r < 4; ++r) EXPECT_EQ(colour(r), colours[r]) << r;
    EXPECT_EQ(history().size(), 6u);

    frame().SetClientSize(760, 480);
    keepShot(frame(), "room-bills");
}

// The list shows an id of up to six digits, a four-digit price and a title in at least the
// title's usual width, each whole in the list's own font; the Bills box is as wide as that takes
// and no wider, and the page still fits the frame. With QM_SHOT_DIR set, its picture is kept there.
TEST_F(RoomBills, SixDigitIdsShowWholeBesideTheirTitlesAndPrices) {
    putBill(gui(), 12, 3, 5, 41, bill("Leather case", 12.5, "new"), true);
    // A six-digit id and a four-digit price are the widest texts each column must fit.
    putBill(gui(), 12, 3, 5, 900001, bill("Leather case", 9999.99, "claimed"), true);
    EXPECT_EQ(row(1), (std::vector<std::string>{"900001", "Leather case", "9999.99"}));
    frame().SetClientSize(760, 480);
    pumpFor(std::chrono::milliseconds(200));

    // The list cuts a text short unless its column leaves this much beside it.
    constexpr int kCellPadding = 12;
    const wxListCtrl& list = *page.billsList;
    const struct {
        int column;
        const char* widest;
        int least;
    } columns[] = {{0, "900001", 30}, {1, "", 100}, {2, "9999.99", 50}};
    int columnsWidth = 0;
    for (const auto& c : columns) {
        const int width = list.GetColumnWidth(c.column);
        EXPECT_GE(width, c.least) << "column " << c.column;
        EXPECT_GE(width, list.GetTextExtent(c.widest).x + kCellPadding) << "column " << c.column;
        columnsWidth += width;
    }
    // The list holds its columns side by side, and the splitter, not the Bills box, takes the
    // rest of the page's width.
    EXPECT_GE(list.GetClientSize().x, columnsWidth);
    // The list may exceed the sum of its columns by at most 8 pixels for its frame, so the Bills
    // box does not take spare width.
    EXPECT_LE(list.GetSize().x, columnsWidth + 8);
    const wxSize pageHas = page.pageWindow->GetClientSize();
    // The page's client size must cover its sizer's minimum in both directions, so nothing is
    // clipped at 760 by 480.
    const wxSize pageNeeds = page.pageWindow->GetSizer()->CalcMin();
    EXPECT_GE(pageHas.x, pageNeeds.x);
    EXPECT_GE(pageHas.y, pageNeeds.y);
    EXPECT_GE(frame().GetClientSize().x, frame().GetMinClientSize().x);

    keepShot(frame(), "bills_ids");
}

}  // namespace
}  // namespace qm::test
