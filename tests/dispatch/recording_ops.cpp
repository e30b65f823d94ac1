/*
 * Builds the Recorded fixture. Its room operations append a short line to `log` instead of
 * touching windows, and they are swapped in for the real ones through RoomOpsSwap while the
 * fixture lives. A Platform swap does the same for sound, logging only the file name. The
 * constructor then gives `gui` a signed-in session holding entity 5 with one shown category and
 * one visitor, so reactions find the state they expect. Fake tree items are integers cast to
 * pointers: the named ones are 1 to 3 and fresh ones count up from 100, so log lines name them
 * predictably.
 */
#include "recording_ops.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm::test {

// The integer becomes the item's opaque id; here it serves only as an identity that itemName turns
// back into a number.
wxTreeItemId fakeItem(std::uintptr_t n) {
    return wxTreeItemId(reinterpret_cast<void*>(n));
}

namespace {

std::string itemName(const wxTreeItemId& item) {
    const auto n = reinterpret_cast<std::uintptr_t>(item.GetID());
    // Fixture items print by name so the tables read well; any other id prints as "item" and its
    // number, e.g. the first fresh item is "item100".
    if (item == kEntItem) return "entity";
    if (item == kCatItem) return "category";
    if (item == kVisitorItem) return "visitor";
    return "item" + std::to_string(n);
}

}  // namespace

RoomOps Recorded::makeOps() {
    RoomOps ops;
    ops.entityOnline = [this](GuiState&, const std::vector<SelEntInfo>& e) {
        log.push_back("announce " + std::to_string(e.size()));
    };
    ops.ensureCategoryItem = [this](GuiState&, const wxTreeItemId&, EntCategories cats,
                                    std::int32_t catId) {
        auto& entry = cats.cats.at(catId);  // throws for an unknown category, as the roster does
        // A category without an item gets a fresh one only once. `cats` is a copy, so the new item
        // reaches the caller only through the returned pair.
        if (!entry.first) entry.first = fakeItem(nextItem_++);
        log.push_back("category " + itemName(*entry.first));
        return std::pair{*entry.first, cats};
    };
    ops.addClientItem = [this](GuiState&, const wxTreeItemId& parent, const std::string& label,
                               const RCliKey&) {
        // Each added client takes the next number, so two adds log distinct names.
        const wxTreeItemId item = fakeItem(nextItem_++);
        log.push_back("add " + itemName(item) + " '" + label + "' under " + itemName(parent));
        return item;
    };
    ops.removeLeaf = [this](GuiState&, EntCategories cats, std::int32_t catId,
                            const wxTreeItemId& item) {
        log.push_back("removeLeaf " + itemName(item));
        // The fixture's category holds the one visitor: its item goes too.
        if (auto found = cats.cats.find(catId); found != cats.cats.end())
            found->second.first.reset();
        // An unknown catId leaves the categories unchanged rather than failing.
        return cats;
    };
    ops.deleteItem = [this](GuiState&, const wxTreeItemId& item) {
        log.push_back("delete " + itemName(item));
    };
    ops.blinkRosterItem = [this](GuiState&, const wxTreeItemId& item) {
        log.push_back("blink " + itemName(item));
    };
    ops.stopBlinkRosterItem = [this](GuiState&, const wxTreeItemId& item) {
        log.push_back("stopBlink " + itemName(item));
    };
    ops.acceptRoom = [this](GuiState&, const ClientIds& c) {
        log.push_back("accept " + std::to_string(c.cliId));
    };
    ops.buildRoomPage = [this](GuiState&, const std::string& caption) {
        // The index is the count of pages before this one, so the first page built is page 0.
        // `page` then inserts it at the front.
        const int index = static_cast<int>(gui.pageCells->size());
        log.push_back("page " + std::to_string(index) + " '" + caption + "'");
        return page(index);
    };
    ops.roomWindow = [this](GuiState&, const RoomPage& p, const ClientIds&) {
        // The page cell wraps the index, hence the double dereference; the log shows which page
        // got its handlers.
        log.push_back("handlers " + std::to_string(**p.pageCell));
    };
    ops.deactivateRoomPage = [this](GuiState&, const PageCell& cell, const RoomGui&) {
        log.push_back("deactivate " + std::to_string(*cell));
    };
    ops.appendLine = [this](const RoomGui&, const std::string& line) {
        log.push_back("line " + line);
    };
    ops.clearHistory = [this](const RoomGui&) { log.push_back("clearHistory"); };
    ops.resetBills = [this](GuiState&, const ClientIds& c) {
        log.push_back("resetBills " + std::to_string(c.cliId));
    };
    ops.putBill = [this](GuiState&, const ClientIds&, const BillNote& b, bool announce) {
        log.push_back("putBill " + std::to_string(b.billId) + " " + b.entry.status +
                      (b.entry.mInfo ? " info " + *b.entry.mInfo : "") +
                      (announce ? " announced" : ""));
    };
    ops.setBillStatus = [this](GuiState&, const ClientIds&, std::int32_t billId,
                               const std::string& status, const std::optional<std::string>& info) {
        log.push_back("billStatus " + std::to_string(billId) + " " + status +
                      (info ? " info " + *info : ""));
    };
    return ops;
}

// ops_ must be built before the swap that installs it. Both swaps are owned through unique_ptr, so
// they last exactly as long as the fixture.
Recorded::Recorded(RoomState room, bool colleague) : ops_(makeOps()) {
    opsSwap_ = std::make_unique<RoomOpsSwap>(ops_);
    Platform fake = platform();
    // Only the file name is logged, so the tables do not depend on where the sounds are installed.
    fake.playSound = [this](const std::string& file) {
        log.push_back("sound " + std::filesystem::path(file).filename().string());
    };
    platformSwap_ = std::make_unique<PlatformSwap>(fake);

    gui.pageCells = makeCell(std::vector<PageCell>{});
    gui.blinkList = makeCell(std::vector<BlinkEntry>{});
    gui.credentials = makeCell(Credentials{});
    gui.guiConn = std::make_shared<EngineConn>();
    gui.drawAttention = [this] { log.push_back("attention"); };

    EntityState e;
    e.entItem = kEntItem;
    e.entNick = "me";
    // Category 3 starts with kCatItem already shown, so ensureCategoryItem reuses it and logs
    // "category category" instead of a fresh number.
    e.entCategories.cats[3] = {kCatItem, {CatPathItem{3, 1, "Sales"}}};
    if (colleague) e.entColleagues[7] = "ann@x";
    // The room sits in its own cell, so reactions replace it in place and `room()` reads the
    // latest state.
    e.entClients[ClientKey{12, 3}] =
        ClientEntry{kVisitorItem, "visitor", makeCell(std::move(room))};
    SessionState s;
    s.sessAccountId = 1;
    s.sessEntities[5] = makeCell(std::move(e));
    gui.guiSession = makeCell(std::optional<SessionState>(std::move(s)));
}

const RoomState& Recorded::room(std::int32_t cliId, std::int32_t catId) {
    // The static fallback lets the method still return a reference after ADD_FAILURE marks the
    // test failed; the test goes on.
    static const RoomState none = NoRoom{};
    auto found = entity().entClients.find(ClientKey{cliId, catId});
    if (found == entity().entClients.end()) {
        ADD_FAILURE() << "no client (" << cliId << "," << catId << ")";
        return none;
    }
    return *found->second.cliRoom;
}

std::vector<MethodCall> Recorded::requests() {
    std::vector<MethodCall> calls;
    // The loop drains the queue and drops requests that are not SendCall, so a second call returns
    // only what was queued since the first.
    while (auto request = gui.guiConn->connRequests.tryPop())
        if (auto* send = std::get_if<SendCall>(&*request)) calls.push_back(send->call);
    return calls;
}

RoomPage Recorded::page(int index) {
    PageCell cell = makeCell(index);
    // Inserted at the front, the newest page comes first in pageCells.
    gui.pageCells->insert(gui.pageCells->begin(), cell);
    return RoomPage{cell, RoomGui{}};
}

void Recorded::reply(const std::string& id, const Value& result) {
    // The reply handler gets a struct holding a time of 1 and the given result.
    matchReply(*gui.guiConn, id,
               Return{Value(ValueStruct{{{"time", Value(ValueInt{1})}, {"result", result}}})});
}

}  // namespace qm::test
