/*
 * Drives one room page through the RoomsWindow fixture. The fixture signs in a session with client
 * 12 in category 3 of entity 5 and keeps the room state in a shared cell. For an open state it
 * builds and binds that client's page. The tests click buttons or send key, list and tree events,
 * read the calls queued since the last look, and answer them with reply or matchReply. Each answer
 * is checked against the room state, the notebook pages, the input line, the history and the blink
 * list. The pure helpers inputKeyAction and inviteCandidates are checked by tables. The platform's
 * popup menu is swapped for a fake that can pick a colleague.
 */
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "platform/platform.h"
#include "rooms/history_view.h"
#include "rooms/room_accept.h"
#include "rooms/room_handlers.h"
#include "rooms/room_invite.h"
#include "rooms/room_page.h"
#include "rooms/roster_blink.h"
#include "rooms_window.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qm::test {
namespace {

// The room's seller list holds 7 twice and 99, so filtering must cope with duplicates and with ids
// that are no colleague.
const RoomInfo kRoom{true, {7, 99, 7}};

// Client (12, 3) of entity 5 in `state`, with its room's page built and bound when the state
// is open.
class RoomActions : public RoomsWindow {
  protected:
    // Only an open state gets a page titled "visitor", bound to client 12, 3, 5 and stored in the
    // state. The final sentCalls drains whatever setup queued, so the tests see only their own
    // calls.
    void withRoom(RoomState state) {
        room = signedInWithClient(std::move(state));
        if (auto* open = std::get_if<RoomOpen>(room.get())) {
            page = buildRoomPage(gui(), "visitor");
            roomWindow(gui(), page, 12, 3, 5);
            open->roomGui = page;
        }
        sentCalls();
    }
    // The one call queued since the last look.
    SendCall onlyCall() {
        auto calls = sentCalls();
        EXPECT_EQ(calls.size(), 1u);
        // Falls back to a default SendCall when nothing was queued, so the test can go on after
        // the count check fails.
        return calls.empty() ? SendCall{} : calls[0];
    }
    static bool key(wxTextCtrl& input, int code, bool alt = false, bool shift = false,
                    bool control = false) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = code;
        event.SetAltDown(alt);
        event.SetShiftDown(shift);
        event.SetControlDown(control);
        event.SetEventObject(&input);
        input.ProcessWindowEvent(event);
        // True means the handler skipped the key and the control handles it itself; false means
        // the handler consumed it.
        return event.GetSkipped();
    }
    std::string history() {
        const std::string source = pageSource(*page.gui.historyView);
        // Drops the fixed page start, leaving only the lines appended since.
        return source.substr(kHistoryStart.size());
    }
    RoomOpen openState() {
        // The empty RoomPage is replaced by withRoom with the page it builds.
        return RoomOpen{kRoom, RoomPage{}, std::map<std::int32_t, BillEntry>{}};
    }

    Cell<RoomState> room;
    RoomPage page;
};

// Return alone sends, and Return with Alt adds a line feed whatever Shift and Control are. Return
// with Shift or Control alone, numpad Enter and every other key are passed on.
TEST(InputKey, ReturnAloneSendsWithAltAddsALineFeedOtherwiseTheControlHasIt) {
    const struct {
        int code;
        bool alt, shift, control;
        InputKey action;
    } cases[] = {
        {WXK_RETURN, false, false, false, InputKey::Send},
        {WXK_RETURN, true, false, false, InputKey::AddLineFeed},
        {WXK_RETURN, true, true, true, InputKey::AddLineFeed},
        {WXK_RETURN, false, true, false, InputKey::PassOn},
        {WXK_RETURN, false, false, true, InputKey::PassOn},
        {WXK_NUMPAD_ENTER, false, false, false, InputKey::PassOn},
        {'a', false, false, false, InputKey::PassOn},
        {WXK_TAB, false, false, false, InputKey::PassOn},
        {WXK_ESCAPE, true, false, false, InputKey::PassOn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inputKeyAction(c.code, c.alt, c.shift, c.control), c.action)
            << c.code << " alt " << c.alt << " shift " << c.shift << " control " << c.control;
}

TEST(InviteCandidates, ColleaguesOnlineNotInTheRoomByAscendingId) {
    const std::map<std::int32_t, std::string> colleagues{{12, "cy"}, {3, "ann"}, {7, "bob"}};
    using List = std::vector<std::pair<std::int32_t, std::string>>;
    // Colleagues 3, 7 and 12 minus room sellers {7, 99, 7} leave 3 and 12, in ascending id order.
    EXPECT_EQ(inviteCandidates(colleagues, {7, 99, 7}), (List{{3, "ann"}, {12, "cy"}}));
    EXPECT_EQ(inviteCandidates(colleagues, {}), (List{{3, "ann"}, {7, "bob"}, {12, "cy"}}));
    EXPECT_EQ(inviteCandidates(colleagues, {3, 7, 12}), List{});
    EXPECT_EQ(inviteCandidates({}, {1}), List{});
}

TEST_F(RoomActions, SendAndReturnQueueTheLineAndTheConfirmationShowsIt) {
    withRoom(openState());
    page.gui.inputLine->SetValue("hi <b> & \"you\"\nthere");
    click(*page.gui.sendButton);
    SendCall first = onlyCall();
    EXPECT_EQ(first.call.method, "sellerMessage");
    // The text goes out raw, with its markup and line feed, and priv is false.
    EXPECT_EQ(members(first.call),
              (std::vector<std::string>{"cliId=12", "catId=3", "entId=5",
                                        "text=\"hi <b> & \"you\"\nthere\"", "priv=false"}));
    // Return sends the same call again while the first is unanswered; nothing is cleared until a
    // reply.
    EXPECT_FALSE(key(*page.gui.inputLine, WXK_RETURN));  // no line break typed
    SendCall second = onlyCall();
    EXPECT_EQ(second.call, first.call);
    EXPECT_EQ(page.gui.inputLine->GetValue(), "hi <b> & \"you\"\nthere");  // until confirmed

    page.gui.inputLine->AppendText(" and more");  // typed while the line is on its way
    reply(first.id, Value(ValueBool{true}));
    EXPECT_EQ(history(),
              "<font color=#00007F>me</font> hi &lt;b&gt; &amp; &quot;you&quot;<br>there<br>");
    // The confirmation removes just the sent text from the input's start, keeping what was typed
    // after it.
    EXPECT_EQ(page.gui.inputLine->GetValue(), " and more");
    reply(second.id, Value(ValueBool{true}));  // its text is no longer at the input's start
    EXPECT_EQ(page.gui.inputLine->GetValue(), " and more");
    EXPECT_TRUE(std::holds_alternative<RoomOpen>(*room));  // the state stays

    page.gui.inputLine->Clear();
    // Return on an empty input sends nothing.
    EXPECT_FALSE(key(*page.gui.inputLine, WXK_RETURN));  // empty: nothing sent
    EXPECT_TRUE(sentCalls().empty());
}

TEST_F(RoomActions, AConfirmationActsOnlyOnItsOwnPageWhileItStands) {
    withRoom(openState());
    RoomPage other = buildRoomPage(gui(), "other");
    roomWindow(gui(), other, 13, 3, 5);
    other.gui.inputLine->SetValue("sent");
    page.gui.inputLine->SetValue("sent");
    click(*page.gui.sendButton);
    const SendCall call = onlyCall();
    const std::string before = history();
    // A false reply leaves history and input alone, and a second reply to the same id runs
    // nothing.
    reply(call.id, Value(ValueBool{false}));  // refused: nothing changes
    reply(call.id, Value(ValueBool{true}));   // answered already: nothing runs
    EXPECT_EQ(history(), before);
    EXPECT_EQ(page.gui.inputLine->GetValue(), "sent");

    click(*page.gui.sendButton);
    const SendCall again = onlyCall();
    reply(again.id, Value(ValueBool{true}));
    EXPECT_EQ(page.gui.inputLine->GetValue(), "");
    // The confirmation clears only the sending page's input; the other page's input and history
    // stay.
    EXPECT_EQ(other.gui.inputLine->GetValue(), "sent");  // another page's input stays
    EXPECT_EQ(pageSource(*other.gui.historyView), kHistoryStart);

    other.gui.inputLine->SetValue("late");
    click(*other.gui.sendButton);
    const SendCall late = onlyCall();
    removeRoomPage(gui(), *other.pageCell);
    reply(late.id, Value(ValueBool{true}));  // its page is gone: nothing to touch
    // With its page removed, the late reply changes nothing and the one remaining page stays.
    EXPECT_EQ(gui().roomBook->GetPageCount(), 1u);
}

TEST_F(RoomActions, ReturnWithModifiers) {
    withRoom(openState());
    page.gui.inputLine->SetValue("ab");
    // The caret is put inside the text, yet Alt+Return adds the line feed at the end and moves the
    // caret there.
    page.gui.inputLine->SetInsertionPoint(1);
    EXPECT_FALSE(key(*page.gui.inputLine, WXK_RETURN, true));
    EXPECT_EQ(page.gui.inputLine->GetValue(), "ab\n");
    EXPECT_EQ(page.gui.inputLine->GetInsertionPoint(), 3);
    EXPECT_TRUE(key(*page.gui.inputLine, WXK_RETURN, false, true));
    EXPECT_TRUE(key(*page.gui.inputLine, WXK_RETURN, false, false, true));
    EXPECT_TRUE(key(*page.gui.inputLine, 'x'));
    EXPECT_TRUE(sentCalls().empty());
}

TEST_F(RoomActions, CloseQueuesOneLeaveAndEachReplyDoesItsPart) {
    const struct {
        // stateAtReply sets the state the reply finds; pageRemoved and stateAfter are what must
        // follow. A true result removes the page whatever the state and even beside an error
        // member; an open state becomes RoomTaken and any other state stays. Any other result
        // keeps page and state and enables close again.
        const char* what;
        std::function<RoomState(const RoomState& open)> stateAtReply;
        std::optional<Value> result;
        std::optional<Value> error;
        bool pageRemoved;
        std::function<RoomState(const RoomState& open)> stateAfter;
    } cases[] = {
        {"true while open",
         [](auto& s) { return s; },
         Value(ValueBool{true}),
         {},
         true,
         [](auto&) { return RoomTaken{kRoom}; }},
        {"true with an error member", [](auto& s) { return s; }, Value(ValueBool{true}),
         Value(ValueString{"late"}), true, [](auto&) { return RoomTaken{kRoom}; }},
        {"true once taken",
         [](auto&) { return RoomTaken{kRoom}; },
         Value(ValueBool{true}),
         {},
         true,
         [](auto&) { return RoomTaken{kRoom}; }},
        {"true after the room closed",
         [](auto&) { return NoRoom{}; },
         Value(ValueBool{true}),
         {},
         true,
         [](auto&) { return NoRoom{}; }},
        {"false",
         [](auto& s) { return s; },
         Value(ValueBool{false}),
         {},
         false,
         [](auto& s) { return s; }},
        {"no result",
         [](auto& s) { return s; },
         std::nullopt,
         {},
         false,
         [](auto& s) { return s; }},
        {"not a boolean",
         [](auto& s) { return s; },
         Value(ValueInt{1}),
         {},
         false,
         [](auto& s) { return s; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Tearing down and setting up again gives each case a fresh window, session and room cell.
        TearDown();
        SetUp();
        withRoom(openState());
        const RoomState open = *room;
        click(*page.gui.closeButton);
        const SendCall leave = onlyCall();
        EXPECT_EQ(leave.call.method, "sellerRoomLeave");
        EXPECT_EQ(members(leave.call),
                  (std::vector<std::string>{"cliId=12", "catId=3", "entId=5"}));
        // Close stays disabled until an answer, so a second click cannot queue a second leave.
        EXPECT_FALSE(page.gui.closeButton->IsEnabled());
        EXPECT_TRUE(std::holds_alternative<RoomOpen>(*room));  // the click changes no state

        *room = c.stateAtReply(open);
        reply(leave.id, c.result, c.error);
        EXPECT_EQ(pageStands(gui(), *page.pageCell), !c.pageRemoved);
        EXPECT_EQ(gui().roomBook->GetPageCount(), c.pageRemoved ? 0u : 1u);
        if (!c.pageRemoved) {
            EXPECT_TRUE(page.gui.closeButton->IsEnabled());
        }
        const RoomState expected = c.stateAfter(open);
        EXPECT_EQ(room->index(), expected.index());
        if (auto* taken = std::get_if<RoomTaken>(room.get())) {
            EXPECT_EQ(taken->room, kRoom);
        }
    }
}

TEST_F(RoomActions, ALeaveReplyNeverRemovesAnotherPageButLeavesItInert) {
    // The leave for the first page must remove only that page. The state, which now names the
    // second page, becomes RoomTaken. The second page is left inert at index 0 instead of being
    // removed.
    withRoom(openState());
    click(*page.gui.closeButton);
    const SendCall leave = onlyCall();
    // Meanwhile the room was opened again on a second page, which the state names now.
    RoomPage second = buildRoomPage(gui(), "visitor");
    roomWindow(gui(), second, 12, 3, 5);
    std::get<RoomOpen>(*room).roomGui = second;
    reply(leave.id, Value(ValueBool{true}));
    EXPECT_FALSE(pageStands(gui(), *page.pageCell));
    EXPECT_TRUE(pageStands(gui(), *second.pageCell));
    EXPECT_EQ(*second.pageCell.value(), 0);
    EXPECT_TRUE(std::holds_alternative<RoomTaken>(*room));

    // The seller is out of the room: the second page is deactivated, not left live.
    const RoomGui& g = second.gui;
    EXPECT_FALSE(g.sendButton->IsEnabled());
    EXPECT_FALSE(g.inviteButton->IsEnabled());
    EXPECT_FALSE(g.billButton->IsEnabled());
    // Only close stays enabled, and clicking it on the inert page removes the page without sending
    // a leave.
    EXPECT_TRUE(g.closeButton->IsEnabled());
    g.inputLine->SetValue("still there?");
    click(*g.sendButton);
    // Return is passed on, and neither the send button nor the bill actions reach the connection
    // or the bill counters.
    EXPECT_TRUE(key(*g.inputLine, WXK_RETURN));
    click(*g.billButton);
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, g.billsList->GetId());
    activate.SetEventObject(g.billsList);
    g.billsList->ProcessWindowEvent(activate);
    EXPECT_TRUE(sentCalls().empty());
    EXPECT_EQ(billCommands, 0);
    EXPECT_TRUE(billListEvents.empty());
    click(*g.closeButton);  // only takes the page away
    // The page is taken away later, so events are pumped until it is gone.
    EXPECT_TRUE(pumpUntil([&] { return !pageStands(gui(), *second.pageCell); }));
    EXPECT_TRUE(sentCalls().empty());
}

TEST_F(RoomActions, CloseIsEnabledAgainByEveryAnswerToTheLeaveButTrue) {
    // Builds a struct answer with a time member and, when given, a result member.
    auto answer = [](std::optional<Value> result) {
        Members fields{{"time", Value(ValueInt{1})}};
        if (result) fields.push_back({"result", *result});
        return RpcResponse{Return{Value(ValueStruct{std::move(fields)})}};
    };
    const struct {
        const char* what;
        RpcResponse response;
        bool left;
    } cases[] = {
        {"fault", Fault{3, "not in the room"}, false},
        {"not a struct", Return{Value(ValueBool{true})}, false},
        {"true without a time", Return{Value(ValueStruct{{{"result", Value(ValueBool{true})}}})},
         false},
        {"false", answer(Value(ValueBool{false})), false},
        {"no result", answer(std::nullopt), false},
        {"true", answer(Value(ValueBool{true})), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        withRoom(openState());
        click(*page.gui.closeButton);
        const SendCall leave = onlyCall();
        EXPECT_FALSE(page.gui.closeButton->IsEnabled());
        matchReply(*gui().guiConn, leave.id, c.response);
        EXPECT_EQ(pageStands(gui(), *page.pageCell), !c.left);
        if (c.left) {
            EXPECT_TRUE(std::holds_alternative<RoomTaken>(*room));
            continue;
        }
        EXPECT_TRUE(std::holds_alternative<RoomOpen>(*room));
        EXPECT_TRUE(page.gui.closeButton->IsEnabled());
        // After a failed leave a new click sends a fresh leave.
        click(*page.gui.closeButton);  // the seller may try again
        EXPECT_EQ(onlyCall().call.method, "sellerRoomLeave");
    }
}

TEST_F(RoomActions, AColleaguePickedAfterAReconnectionInsideTheMenuIsNotInvited) {
    // A session thread that only waits for its stop, standing for a signed-in session.
    auto sessionNumbered = [](SessionSerial serial) {
        // The session thread blocks until its stop is requested; only its serial tells sessions
        // apart.
        return std::make_unique<Session>(serial, [](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            cv.wait(lock, stop, [] { return false; });
        });
    };
    gui().guiConn->connThread = sessionNumbered(1);
    Platform fake = platform();
    fake.popupMenu = [&](wxWindow&, wxMenu& menu, const wxPoint&) {
        // Signed out and in again while the menu is open, then a colleague picked.
        gui().guiConn->connThread = sessionNumbered(2);
        wxCommandEvent pick(wxEVT_MENU, menu.GetMenuItems()[0]->GetId());
        pick.SetEventObject(&menu);
        menu.ProcessEvent(pick);
    };
    PlatformSwap swap(fake);
    withRoom(openState());
    click(*page.gui.inviteButton);
    EXPECT_TRUE(sentCalls().empty());
    // The waiting session is cleared before the fixture goes away.
    gui().guiConn->connThread.reset();
}

TEST_F(RoomActions, InviteOffersTheColleaguesNotInTheRoomAndSendsTheChosenOne) {
    std::vector<std::vector<std::string>> menus;
    wxPoint at;
    std::function<void(wxMenu&)> choose;
    Platform fake = platform();
    fake.popupMenu = [&](wxWindow& window, wxMenu& menu, const wxPoint& point) {
        EXPECT_EQ(&window, page.gui.pagePanel);
        std::vector<std::string> labels;
        for (wxMenuItem* item : menu.GetMenuItems())
            labels.push_back(item->GetItemLabelText().utf8_string());
        menus.push_back(labels);
        at = point;
        if (choose) choose(menu);
    };
    PlatformSwap swap(fake);
    withRoom(openState());

    choose = [](wxMenu& menu) {  // picks "cy"
        wxCommandEvent pick(wxEVT_MENU, menu.GetMenuItems()[1]->GetId());
        pick.SetEventObject(&menu);
        menu.ProcessEvent(pick);
    };
    click(*page.gui.inviteButton);
    ASSERT_EQ(menus.size(), 1u);
    // Colleagues 3 and 12 are not in the room, so the menu lists "ann" and "cy", the latter picked
    // as item 1.
    EXPECT_EQ(menus[0], (std::vector<std::string>{"ann", "cy"}));
    const wxRect button = page.gui.inviteButton->GetRect();
    // The menu pops up on the page panel at the invite button's lower-left corner.
    EXPECT_EQ(at, wxPoint(button.x, button.y + button.height));
    const SendCall invite = onlyCall();
    EXPECT_EQ(invite.call.method, "sellerRoomInvitePeer");
    EXPECT_EQ(members(invite.call),
              (std::vector<std::string>{"cliId=12", "catId=3", "entId=5", "peerId=12"}));
    reply(invite.id, Value(ValueBool{false}));  // the reply changes nothing
    EXPECT_TRUE(std::holds_alternative<RoomOpen>(*room));

    // A menu closed without a pick sends nothing.
    choose = nullptr;  // the menu closed without a pick
    click(*page.gui.inviteButton);
    EXPECT_EQ(menus.size(), 2u);
    EXPECT_TRUE(sentCalls().empty());

    std::get<RoomOpen>(*room).room.roomSellers = {3, 7, 12};  // nobody left to invite
    click(*page.gui.inviteButton);
    // With every colleague in the room an empty menu is still shown.
    EXPECT_EQ(menus.back(), std::vector<std::string>{});

    *room = RoomTaken{kRoom};  // not open: no menu
    click(*page.gui.inviteButton);
    // The menu count stays at 3: a room not open shows no menu.
    EXPECT_EQ(menus.size(), 3u);
    EXPECT_TRUE(sentCalls().empty());
}

TEST_F(RoomActions, InviteMenuShowsEachNickAsItIsWithoutMnemonics) {
    // Each nick is the one colleague left to invite; the label is the text the menu shows.
    const char* nicks[] = {"R&D Team", "&&", "A&", "&x", "plain"};
    std::vector<std::string> shown;
    Platform fake = platform();
    fake.popupMenu = [&](wxWindow&, wxMenu& menu, const wxPoint&) {
        for (wxMenuItem* item : menu.GetMenuItems())
            shown.push_back(item->GetItemLabelText().utf8_string());
    };
    PlatformSwap swap(fake);
    withRoom(openState());
    for (const char* nick : nicks) {
        gui().guiSession->value().sessEntities.at(5)->entColleagues = {{3, nick}};
        shown.clear();
        click(*page.gui.inviteButton);
        // GetItemLabelText strips mnemonics, so a label equal to the nick means each "&" was
        // doubled when the item was made.
        EXPECT_EQ(shown, std::vector<std::string>{nick}) << nick;
    }
}

TEST_F(RoomActions, AcceptQueuesOneRequestAndEachReplyDoesItsPart) {
    const struct {
        const char* what;
        RoomState atReply;
        std::optional<Value> result;
        bool opens;
        std::size_t stateIndex;
        bool blinking;
    } cases[] = {
        {"true while accepting", RoomAccepting{kRoom}, Value(ValueBool{true}), true, 4, false},
        {"true once a colleague took it", RoomTaken{kRoom}, Value(ValueBool{true}), true, 4, false},
        {"true after the visitor left", NoRoom{}, Value(ValueBool{true}), false, 0, false},
        {"false", RoomAccepting{kRoom}, Value(ValueBool{false}), false, 2, true},
        {"no result", RoomAccepting{kRoom}, std::nullopt, false, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        withRoom(RoomWaiting{kRoom});
        // The client starts blinking, as a waiting room would make it, so the blink list can be
        // checked after the reply.
        blinkRosterItem(gui(), clientItem);
        wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, gui().rosterTree, clientItem);
        gui().rosterTree->ProcessWindowEvent(activate);
        const SendCall accept = onlyCall();
        EXPECT_EQ(accept.call.method, "sellerRoomAccept");
        EXPECT_EQ(members(accept.call),
                  (std::vector<std::string>{"cliId=12", "catId=3", "entId=5"}));
        EXPECT_TRUE(std::holds_alternative<RoomAccepting>(*room));

        *room = c.atReply;
        reply(accept.id, c.result);
        EXPECT_EQ(room->index(), c.stateIndex);
        EXPECT_EQ(gui().roomBook->GetPageCount(), c.opens ? 1u : 0u);
        EXPECT_EQ(gui().blinkList->size(), c.blinking ? 1u : 0u);
        if (auto* open = std::get_if<RoomOpen>(room.get())) {
            EXPECT_EQ(open->room, kRoom);
            EXPECT_EQ(open->bills, (std::map<std::int32_t, BillEntry>{}));
            EXPECT_TRUE(pageStands(gui(), *open->roomGui.pageCell));
            EXPECT_EQ(gui().roomBook->GetPageText(0), "visitor");
            // Sending from the opened page shows its handlers were bound.
            open->roomGui.gui.inputLine->SetValue("hello");  // its handlers are bound
            click(*open->roomGui.gui.sendButton);
            EXPECT_EQ(sentCalls().size(), 1u);
        }
    }
}

TEST_F(RoomActions, AcceptingARoomAlreadyOpenSelectsItsPageAndKeepsItsBills) {
    withRoom(openState());
    std::get<RoomOpen>(*room).bills = std::map<std::int32_t, BillEntry>{{4, BillEntry{}}};
    // A second page is added so the check below shows accepting selects the room's own page, at
    // index 0.
    buildRoomPage(gui(), "someone else");
    // Accepting an already open room builds no new page and keeps its page cell and its one bill.
    acceptRoom(gui(), 12, 3, 5);
    reply(onlyCall().id, Value(ValueBool{true}));
    EXPECT_EQ(gui().roomBook->GetPageCount(), 2u);
    EXPECT_EQ(gui().roomBook->GetSelection(), 0);
    const RoomOpen& open = std::get<RoomOpen>(*room);
    EXPECT_EQ(open.roomGui.pageCell, page.pageCell);
    EXPECT_EQ(open.bills->size(), 1u);
}

TEST_F(RoomActions, BillButtonAndBillsListRunTheBillActions) {
    withRoom(openState());
    click(*page.gui.billButton);
    // The bill button and list activation reach the fixture's bill counters, one command and one
    // activation event.
    EXPECT_EQ(billCommands, 1);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, page.gui.billsList->GetId());
    event.SetEventObject(page.gui.billsList);
    page.gui.billsList->ProcessWindowEvent(event);
    EXPECT_EQ(billListEvents, (std::vector<wxEventType>{wxEVT_LIST_ITEM_ACTIVATED}));
}

}  // namespace
}  // namespace qm::test
