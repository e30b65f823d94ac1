// The window driven by notifications, kind by kind: the roster, the room pages, their history
// lines and bill rows, the requests queued, and the attention and sounds at the platform seam.

#include <wx/button.h>
#include <wx/font.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/treectrl.h>

#include "dispatch_window.h"
#include "rooms/history_view.h"
#include "session/config.h"

namespace qm {
namespace {

using test::DispatchWindow;
using test::members;
using Texts = std::vector<std::string>;

// Adds visitor, room, history and colour helpers to the dispatch window for the end-to-end
// notification tests.
class Notes : public DispatchWindow {
  protected:
    // Visitor (12, 3) "visitor@x" online.
    void visitorOnline(std::int32_t cliId = 12, const std::string& name = "visitor@x") {
        note(ClientOnline{cliId, 3, 5, name});
    }
    // The visitor's room opened to this seller (by an invitation: a bill map from the start).
    const RoomOpen& openRoom(std::int32_t cliId = 12) {
        // Inviter 7 invites seller 1. The returned reference points into the room variant, so a
        // later note that changes the room's state leaves it dangling; tests copy roomGui.gui when
        // they need the page afterwards.
        note(RoomInvite{0, cliId, 3, 5, 7, 1});
        return std::get<RoomOpen>(room(cliId));
    }
    std::string history(const RoomOpen& open) { return pageSource(*open.roomGui.gui.historyView); }
    wxColour itemColour(const wxTreeItemId& item) { return tree().GetItemTextColour(item); }
    wxColour blinkOn() {
        const Colour c = interfaceBlinkOnColor();
        // Unpacks a colour held as 0xRRGGBB into a wxColour, so it can be compared with a tree
        // item's text colour.
        return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    std::vector<std::string> methods(const std::vector<SendCall>& calls) {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.call.method);
        return out;
    }
};

TEST_F(Notes, UserSellersAnnouncesEachEntityAndASecondListReplacesTheFirst) {
    note(UserSellers{1, {SelEntInfo{5, "Shop", "me"}, SelEntInfo{6, "Cafe", "cy"}}});
    auto calls = sentCalls();
    // Only one entity is announced at a time; entity 6's announcement is queued only after entity
    // 5's reply.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call.method, "sellerOnline");
    EXPECT_EQ(members(calls[0].call), Texts{"entId=int:5"});
    reply(calls[0].id, Value(ValueBool{true}));
    calls = sentCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(members(calls[0].call), Texts{"entId=int:6"});
    const std::string lateId = calls[0].id;
    // Entity items are labelled "name (nick)"; entity 6 is not listed because its announcement is
    // still unanswered.
    EXPECT_EQ(children(gui().rosterRoot), Texts{"Shop (me)"});
    EXPECT_TRUE(tree().IsBold(entity().entItem));

    // A second list in the same sign-in: the first session's items go, and a late reply to its
    // announcement files nothing in the new one.
    note(UserSellers{1, {SelEntInfo{5, "Shop", "me"}}});
    // The second list clears the roster at once, and the reply to the old announcement of entity 6
    // files nothing.
    EXPECT_EQ(children(gui().rosterRoot), Texts{});
    reply(lateId, Value(ValueBool{true}));
    EXPECT_TRUE((*gui().guiSession)->sessEntities.empty());
    replyAllTrue();
    EXPECT_EQ(children(gui().rosterRoot), Texts{"Shop (me)"});
}

TEST_F(Notes, VisitorsComeUnderTheirCategoryPathAndTakeEmptyCategoriesWithThemWhenTheyGo) {
    signIn();
    // Adds a second category under Top, which sorts before Sales.
    note(AddCategory{5, {CatPathItem{1, 1, "Top"}, CatPathItem{2, 0, "Early"}}});
    signals.clear();
    visitorOnline(12, "ann@example.org");
    // "@bob" is cut at the '@', so the item's label is empty.
    visitorOnline(13, "@bob");
    note(ClientOnline{14, 2, 5, "cy"});
    EXPECT_EQ(signals, (Texts{"attention", "attention", "attention"}));
    const wxTreeItemId ent = entity().entItem;
    EXPECT_EQ(children(ent), Texts{"Top"});
    wxTreeItemIdValue cookie;
    const wxTreeItemId top = tree().GetFirstChild(ent, cookie);
    EXPECT_EQ(children(top), (Texts{"Early", "Sales"}));  // by sort order
    const wxTreeItemId ann = client(12).cliItem;
    EXPECT_EQ(label(ann), "ann");
    EXPECT_EQ(label(client(13).cliItem), "");
    const wxFont font = tree().GetItemFont(ann);
    EXPECT_EQ(font.GetPointSize(), 8);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_TRUE(tree().IsVisible(ann));

    // Category 2 loses its last visitor, so its item Early goes with it.
    note(ClientOffline{0, 14, 2, 5});
    EXPECT_EQ(children(top), Texts{"Sales"});
    note(ClientOffline{0, 12, 3, 5});
    note(ClientOffline{0, 13, 3, 5});
    // Top and Sales go once categories 3 and 2 are both empty, but the entity item remains.
    EXPECT_EQ(children(ent), Texts{});  // the entity item stays
    EXPECT_TRUE(entity().entClients.empty());
    EXPECT_FALSE(entity().entCategories.cats.at(3).first);
    EXPECT_TRUE(entity().entCategories.mirror.empty());
}

TEST_F(Notes, AVisitorOfAnUnknownCategoryIsDroppedWithoutASignal) {
    signIn();
    signals.clear();
    note(ClientOnline{12, 99, 5, "x"});
    // A guest in an unknown category is dropped the same way as a visitor, without signals.
    note(Room{20, 99, 5, true, 0, {}, std::string("guest")});
    EXPECT_EQ(signals, Texts{});
    EXPECT_TRUE(entity().entClients.empty());
    EXPECT_EQ(children(entity().entItem), Texts{});
}

TEST_F(Notes, AnOfferBlinksAndIsAcceptedAtOnceWithoutAColleague) {
    signIn();
    visitorOnline();
    signals.clear();
    // Not offered to a colleague here, since none is online, so the seller's accept is queued at
    // once with three int members.
    note(Room{12, 3, 5, true, 9, {4}, {}});
    EXPECT_EQ(signals, (Texts{"attention", "sound ringin.wav"}));
    EXPECT_EQ(itemColour(client().cliItem), blinkOn());
    const auto calls = sentCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call.method, "sellerRoomAccept");
    EXPECT_EQ(members(calls[0].call), (Texts{"cliId=int:12", "catId=int:3", "entId=int:5"}));
    EXPECT_EQ(std::get<RoomAccepting>(room()).room, RoomInfo{});

    // A true reply to the accept opens the page and removes the item from the blink list.
    reply(calls[0].id, Value(ValueBool{true}));  // accepted: the page opens, blinking ends
    ASSERT_TRUE(std::holds_alternative<RoomOpen>(room()));
    EXPECT_EQ(pageCount(), 1u);
    EXPECT_TRUE(gui().blinkList->empty());
}

TEST_F(Notes, AnOfferWithAColleagueOnlineWaits) {
    signIn();
    colleagueOnline();
    visitorOnline();
    // With colleague 7 online the offer waits: no call is sent and the item blinks.
    note(Room{12, 3, 5, true, 9, {4, 7}, {}});
    EXPECT_TRUE(sentCalls().empty());
    EXPECT_EQ(std::get<RoomWaiting>(room()).room, (RoomInfo{false, {4, 7}}));
    EXPECT_EQ(gui().blinkList->size(), 1u);
    // A colleague takes it: blinking stops.
    note(RoomPeerOnline{0, 12, 3, 5, 7});
    // Seller 7 is put in front of the stored list without removing the existing 7, giving {7, 4,
    // 7}.
    EXPECT_EQ(std::get<RoomTaken>(room()).room, (RoomInfo{false, {7, 4, 7}}));
    EXPECT_TRUE(gui().blinkList->empty());
    // The colleague goes offline: waiting again, the seller alone takes the room at once.
    note(PeerOffline{0, 5, 7});
    EXPECT_TRUE(entity().entColleagues.empty());
    // The colleague list is empty now, so this waiting notice is accepted by the seller alone, and
    // the stored seller list carries over.
    note(RoomClientWaiting{0, 12, 3, 5});
    EXPECT_EQ(methods(sentCalls()), Texts{"sellerRoomAccept"});
    EXPECT_EQ(std::get<RoomAccepting>(room()).room, (RoomInfo{false, {7, 4, 7}}));
}

TEST_F(Notes, TheSellersOwnRoomOpensItsPageAndAsksForHistoryAndBills) {
    signIn();
    visitorOnline();
    signals.clear();
    // Seller 1 is in the list, so this is the seller's own room: attention without a sound, a page
    // named after the visitor, and requests for history and bills.
    note(Room{12, 3, 5, false, 9, {4, 1}, {}});
    EXPECT_EQ(signals, Texts{"attention"});
    EXPECT_EQ(pageCount(), 1u);
    EXPECT_EQ(gui().roomBook->GetPageText(0).utf8_string(), "visitor");
    const auto calls = sentCalls();
    ASSERT_EQ(methods(calls), (Texts{"sellerRoomHistory", "sellerGetBills"}));
    EXPECT_EQ(members(calls[0].call),
              (Texts{"cliId=int:12", "catId=int:3", "entId=int:5", "messages=int:0"}));
    EXPECT_EQ(members(calls[1].call), (Texts{"cliId=int:12", "catId=int:3", "entId=int:5"}));
    const RoomOpen& open = std::get<RoomOpen>(room());
    EXPECT_FALSE(open.bills);

    note(ClientMessage{0, 12, 3, 5, "before the history"});
    // No bill map is loaded yet, so the new bill adds no row.
    note(PeerNewBill{0, 12, 3, 5, 7, 40, 1, "cc", "T", "D"});  // no bill map yet: not shown
    EXPECT_EQ(open.roomGui.gui.billsList->GetItemCount(), 0);
    // A true history reply resets the view to kHistoryStart, which drops the line shown before it.
    reply(calls[0].id, Value(ValueBool{true}));
    EXPECT_EQ(history(std::get<RoomOpen>(room())), std::string(kHistoryStart));
    reply(calls[1].id, Value(ValueBool{true}));
    EXPECT_EQ(std::get<RoomOpen>(room()).bills, (std::map<std::int32_t, BillEntry>{}));
}

TEST_F(Notes, ARoomServedByOthersIsOnlyRecorded) {
    signIn();
    visitorOnline();
    signals.clear();
    // Not offered and seller 1 is not in the list, so the room is only stored as Taken.
    note(Room{12, 3, 5, false, 1, {4}, {}});
    EXPECT_EQ(signals, Texts{});
    EXPECT_TRUE(sentCalls().empty());
    EXPECT_EQ(std::get<RoomTaken>(room()).room, (RoomInfo{false, {4}}));
}

TEST_F(Notes, AGuestComesOnlineWithTheRoomAndLeavesWithIt) {
    signIn();
    colleagueOnline();
    // Seller 1 is in the list, so the guest's own room opens at once; the guest is listed under
    // its name cut at '@'.
    note(Room{20, 3, 5, false, 0, {1}, std::string("Guest@x")});
    EXPECT_EQ(label(client(20).cliItem), "Guest");
    ASSERT_TRUE(std::holds_alternative<RoomOpen>(room(20)));
    EXPECT_TRUE(std::get<RoomOpen>(room(20)).room.roomGuest);
    // The page handles are copied now because closing removes the entry that holds them.
    const RoomGui page = std::get<RoomOpen>(room(20)).roomGui.gui;
    note(RoomClientClosed{0, 20, 3, 5});
    EXPECT_FALSE(hasClient(20));
    EXPECT_EQ(children(entity().entItem), Texts{});
    EXPECT_EQ(pageCount(), 1u);  // the page stays, inert
    EXPECT_FALSE(page.sendButton->IsEnabled());
}

TEST_F(Notes, ChatAndHistoryLinesAreEscapedTemplatedAndLinked) {
    signIn();
    colleagueOnline();
    visitorOnline();
    const RoomOpen& open = openRoom();
    const RoomGui page = open.roomGui.gui;
    signals.clear();
    note(ClientMessage{0, 12, 3, 5, "a<b> & \"c\"\nsee www.example.org"});
    note(PeerMessage{0, 12, 3, 5, 7, "hi", true});
    // Seller 1's own echoed line adds neither signals nor a history line.
    note(PeerMessage{0, 12, 3, 5, 1, "my own line", false});  // echoed: dropped
    note(PeerMessage{0, 12, 3, 5, 88, "who?", false});
    // A history line gives attention but no sound, which is why the signal list ends with a single
    // "attention".
    note(HistoryMessage{0, 12, 3, 5, std::nullopt, "bob@x", "earlier", false});
    EXPECT_EQ(signals, (Texts{"attention", "sound incoming.wav", "attention", "sound incoming.wav",
                              "attention", "sound incoming.wav", "attention"}));
    const std::string expected =
        std::string(kHistoryStart) +
        "<font color=#7F0000>visitor</font> a&lt;b&gt; &amp; &quot;c&quot;<br>see "
        "<a href=\"www.example.org\">www.example.org</a><br>"
        "<font color=#7F0000>ann@x</font><font color=#606060> hi</font><br>"
        "<font color=#7F0000>88</font> who?<br>"
        "<font color=#707070>bob</font> <font color=#909090>earlier</font><br>";
    EXPECT_EQ(pageSource(*page.historyView), expected);
}

TEST_F(Notes, BillNotificationsShowRowsInTheirColoursAndHistoryLines) {
    signIn();
    visitorOnline();
    const RoomGui page = openRoom().roomGui.gui;
    // Notes for bills 40 and 41 fill the rows. The cancellation of bill 99, which was never
    // created, only writes a history line.
    note(PeerNewBill{0, 12, 3, 5, 7, 40, 12.5, "cc", "Tea", "Green"});
    note(BillInfo{12, 3, 5, 41, "done", 3, "paypal", "Book", "", std::string("tx-1")});
    note(ClientCancelledBill{0, 12, 3, 5, 99});
    note(ClientClaimedBill{0, 12, 3, 5, 40, "paid by card"});
    note(PeerDoneBill{0, 12, 3, 5, 7, 40});
    note(BillDone{0, 12, 3, 5, 41});
    wxListCtrl& list = *page.billsList;
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0).utf8_string(), "40");
    EXPECT_EQ(list.GetItemText(0, 1).utf8_string(), "Tea");
    // Amounts are shown with two decimals, so 12.5 reads "12.50".
    EXPECT_EQ(list.GetItemText(0, 2).utf8_string(), "12.50");
    EXPECT_EQ(list.GetItemTextColour(0), wxColour(0x00, 0x80, 0x00));  // paid
    const auto& bills = *std::get<RoomOpen>(room()).bills;
    EXPECT_EQ(bills.at(40).status, "done");
    EXPECT_EQ(bills.at(40).mInfo, std::optional<std::string>("paid by card"));
    EXPECT_EQ(bills.at(41).mInfo, std::optional<std::string>("tx-1"));
    EXPECT_FALSE(bills.contains(99));
    const std::string source = pageSource(*page.historyView);
    for (const char* line :
         {"Bill 40 created", "Bill 99 was cancelled by client",
          "Bill 40 was declared paid by client", "Bill 40 was paid", "Bill 41 was paid"})
        EXPECT_NE(source.find(line), std::string::npos) << line;
    // BillInfo adds a row without announcing the bill in the history.
    EXPECT_EQ(source.find("Bill 41 created"), std::string::npos);  // a bill's info is silent
}

TEST_F(Notes, AnInvitationOpensThePageOnlyForTheInviteeAndOnlyOnce) {
    signIn();
    colleagueOnline();
    visitorOnline();
    // Offered with colleague 7 online, so the room waits and the item blinks.
    note(Room{12, 3, 5, true, 0, {7}, {}});
    signals.clear();
    note(RoomInvite{0, 12, 3, 5, 1, 7});  // another seller invited
    EXPECT_EQ(signals, Texts{});
    EXPECT_EQ(pageCount(), 0u);
    // Seller 1 invited: the page opens, blinking stops, and the waiting room's seller list {7} is
    // kept.
    note(RoomInvite{0, 12, 3, 5, 7, 1});
    EXPECT_EQ(signals, (Texts{"attention", "sound ringin.wav"}));
    EXPECT_EQ(pageCount(), 1u);
    EXPECT_TRUE(gui().blinkList->empty());
    EXPECT_EQ(std::get<RoomOpen>(room()).room, (RoomInfo{false, {7}}));
    // A second invitation finds the room open and reuses its page without queuing requests.
    note(RoomInvite{0, 12, 3, 5, 7, 1});  // again: the same page
    EXPECT_EQ(pageCount(), 1u);
    EXPECT_TRUE(sentCalls().empty());
}

TEST_F(Notes, ColleaguesInTheRoomAndTheirAcceptanceThatRetiresThePage) {
    signIn();
    colleagueOnline();
    visitorOnline();
    const RoomGui page = openRoom().roomGui.gui;
    note(RoomPeerJoined{0, 12, 3, 5, 7});
    note(RoomPeerOnline{0, 12, 3, 5, 8});
    note(RoomPeerOffline{0, 12, 3, 5, 7});
    // After the joined, online and offline notes, the stored seller list is {8}.
    EXPECT_EQ(std::get<RoomOpen>(room()).room.roomSellers, (std::vector<std::int32_t>{8}));
    note(RoomPeerLeft{0, 12, 3, 5, 8});
    // A colleague's acceptance makes the room Taken and retires the page, which stays in the
    // notebook with its send button disabled.
    note(RoomPeerAccepted{0, 12, 3, 5, 7});
    EXPECT_EQ(std::get<RoomTaken>(room()).room.roomSellers, (std::vector<std::int32_t>{7}));
    EXPECT_FALSE(page.sendButton->IsEnabled());
    EXPECT_EQ(pageCount(), 1u);
}

TEST_F(Notes, ClosingRetiresThePageAndWaitingOffersTheRoomAgain) {
    signIn();
    visitorOnline();
    const RoomGui page = openRoom().roomGui.gui;
    // Neither note has a reaction, so the open room and its page are untouched.
    note(RoomClientOffline{0, 12, 3, 5});
    note(RoomClientAccepted{0, 12, 3, 5});
    EXPECT_TRUE(std::holds_alternative<RoomOpen>(room()));
    EXPECT_TRUE(page.sendButton->IsEnabled());

    // Closing by a colleague drops the room to NoRoom, disables the page and clears its bill rows.
    note(RoomPeerClosed{0, 12, 3, 5, 7});
    EXPECT_TRUE(std::holds_alternative<NoRoom>(room()));
    EXPECT_FALSE(page.sendButton->IsEnabled());
    EXPECT_EQ(page.billsList->GetItemCount(), 0);
    EXPECT_TRUE(hasClient(12));  // not a guest: stays listed

    signals.clear();
    // Waiting from NoRoom starts with an empty RoomInfo and is accepted alone, since no colleague
    // is online, and the item blinks again.
    note(RoomClientWaiting{0, 12, 3, 5});
    EXPECT_EQ(signals, (Texts{"attention", "sound ringin.wav"}));
    EXPECT_EQ(std::get<RoomAccepting>(room()).room, RoomInfo{});
    EXPECT_EQ(methods(sentCalls()), Texts{"sellerRoomAccept"});
    EXPECT_EQ(itemColour(client().cliItem), blinkOn());
}

TEST_F(Notes, AFailingReactionLeavesTheStateAsItWas) {
    signIn();
    visitorOnline();
    for (const SellerEvent& e : {SellerEvent{RoomPeerJoined{0, 12, 3, 5, 7}},
                                 SellerEvent{RoomPeerAccepted{0, 12, 3, 5, 7}},
                                 SellerEvent{RoomClientClosed{0, 12, 3, 5}}}) {
        // Each of these fails with no room, and the room stays NoRoom.
        note(e);
        EXPECT_TRUE(std::holds_alternative<NoRoom>(room())) << e.index();
    }
    // Before any session, nothing at all happens.
    note(UserSellers{1, {}});
    // Empties the session after an empty seller list, so the following notes fail before any
    // signal.
    gui().guiSession->reset();
    signals.clear();
    note(ClientMessage{0, 12, 3, 5, "x"});
    note(RoomClientWaiting{0, 12, 3, 5});
    EXPECT_EQ(signals, Texts{});
}

}  // namespace
}  // namespace qm
