/*
 * SetUp builds the frame through mainWindow with the test's actions, and frame_ is a weak
 * reference, so TearDown deletes the frame only if a test has not already closed it. startSession
 * records a session thread on the connection under a fresh serial, and deliver is that thread's
 * way of handing an item to the GUI. fillSignedIn writes the signed-in widgets, one open room page
 * and the matching SessionState directly, so tests need no real session. idle is the body of a
 * session that only waits to be stopped.
 */
#include "shell_fixture.h"

#include "shell/roster_key.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qm::test {

void MainWindowTest::SetUp() {
    frame_ = mainWindow(actions());
    ASSERT_TRUE(frame_);
}

void MainWindowTest::TearDown() {
    // The weak reference is null once the frame is destroyed during a test, for example by Exit,
    // so nothing is deleted twice.
    if (frame_) delete frame_.get();
}

SessionSerial MainWindowTest::startSession(SessionBody body) {
    EngineConn& c = conn();
    // The serial is read, then advanced, so every session started gets a new one.
    const SessionSerial serial = c.nextSerial++;
    c.connThread = std::make_unique<Session>(
        serial, [&c, serial, body = std::move(body)](std::stop_token stop) { body(c, serial, stop); });
    return serial;
}

void MainWindowTest::fillSignedIn() {
    GuiState& g = gui();
    g.mainFrame->SetLabel("QuillMere - seller");
    g.signButton->SetLabel("Sign Out");
    wxTreeItemId entItem = g.rosterTree->AppendItem(g.rosterRoot, "Shop (me)");
    clientItem = g.rosterTree->AppendItem(entItem, "visitor");
    // The item data carries client (12, 3) and entity 5, the key the roster click handler looks
    // up.
    setItemData(*g.rosterTree, clientItem, RCliKey{12, 3, 5});
    // An entry with a no-op callback makes the client's item one that blinks.
    g.blinkList->insert(g.blinkList->begin(), BlinkEntry{clientItem, [] {}});

    auto* page = new wxPanel(g.roomBook);
    openPage.pageWindow = page;
    openPage.billsList = new wxListCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    openPage.billsList->InsertColumn(0, "Bill");
    openPage.billsList->InsertItem(0, "a bill");
    openPage.sendButton = new wxButton(page, wxID_ANY, "Send");
    openPage.inviteButton = new wxButton(page, wxID_ANY, "Invite");
    openPage.billButton = new wxButton(page, wxID_ANY, "Bill");
    openPage.closeButton = new wxButton(page, wxID_ANY, "Close");
    openPage.inputLine = new wxTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                        wxTE_MULTILINE);
    g.roomBook->AddPage(page, "visitor");
    // The cell holds the page's notebook index, taken after AddPage, when it is the last page.
    openPageCell = makeCell(static_cast<int>(g.roomBook->GetPageCount()) - 1);
    g.pageCells->push_back(openPageCell);

    EntityState entity;
    entity.entItem = entItem;
    entity.entNick = "me";
    entity.entClients[ClientKey{12, 3}] =
        ClientEntry{clientItem, "visitor",
                    makeCell<RoomState>(RoomOpen{RoomInfo{false, {1}},
                                                 RoomPage{openPageCell, openPage},
                                                 std::map<std::int32_t, BillEntry>{}})};
    SessionState sess;
    sess.sessAccountId = 1;
    sess.sessEntities[5] = makeCell(std::move(entity));
    *g.guiSession = std::move(sess);
}

bool deliver(EngineConn& conn, SessionSerial self, EngineItem item, std::stop_token stop) {
    // put is given the stop token; if it gives up, nothing is woken and false tells the body to
    // end.
    if (!conn.connItems.put(SessionItem{self, std::move(item)}, stop)) return false;
    // The wake follows the put, so the GUI thread finds the item queued when it wakes.
    conn.connWake(self);
    return true;
}

RpcResponse trueReply() {
    return Return{Value(ValueStruct{{{"time", Value(ValueInt{1})}, {"result", Value(ValueBool{true})}}})};
}

void idle(std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is never true, so the wait ends only when stop is requested or after 20
    // seconds.
    cv.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; });
}

}  // namespace qm::test
