#include "shell_fixture.h"

#include "shell/engine_link.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <thread>

namespace qm::test {
namespace {

using HandOver = MainWindowTest;

// Files `count` reply handlers that note their id, whether they ran on this (the GUI) thread and
// whether a modal dialog was open.
struct Replies {
    std::vector<std::string> ids;
    bool allOnGuiThread = true;
    std::vector<bool> insideDialog;
    wxDialog* dialog = nullptr;

    void file(EngineConn& conn, int count) {
        const auto gui = std::this_thread::get_id();
        for (int i = 0; i < count; ++i) {
            const std::string id = std::to_string(conn.connNextId);
            rpcCall(conn, MethodCall{"sellerMessage", {}},
                    [this, id, gui](std::int32_t, std::optional<Value>, std::optional<Value>) {
                        ids.push_back(id);
                        allOnGuiThread = allOnGuiThread && std::this_thread::get_id() == gui;
                        insideDialog.push_back(dialog && dialog->IsModal());
                    });
        }
    }
};

SessionBody deliverReplies(std::vector<std::string> ids) {
    return [ids](EngineConn& conn, SessionSerial self, std::stop_token stop) {
        for (const auto& id : ids)
            if (!deliver(conn, self, ItemReply{id, trueReply()}, stop)) return;
        idle(stop);
    };
}

TEST_F(HandOver, RepliesAreHandledInDeliveryOrderOnTheGuiThread) {
    Replies replies;
    replies.file(conn(), 5);
    startSession(deliverReplies({"4", "0", "3", "1", "2"}));
    ASSERT_TRUE(pumpUntil([&] { return replies.ids.size() == 5; }));
    EXPECT_EQ(replies.ids, (std::vector<std::string>{"4", "0", "3", "1", "2"}));
    EXPECT_TRUE(replies.allOnGuiThread);
    EXPECT_TRUE(conn().connPending.empty());
}

TEST_F(HandOver, AFailingItemIsDroppedAndTheNextIsHandled) {
    std::vector<std::string> ran;
    rpcCall(conn(), MethodCall{"a", {}}, [&](std::int32_t, std::optional<Value>, std::optional<Value>) {
        ran.push_back("0");
        throw std::runtime_error("handler failed");
    });
    rpcCall(conn(), MethodCall{"b", {}},
            [&](std::int32_t, std::optional<Value>, std::optional<Value>) { ran.push_back("1"); });
    startSession(deliverReplies({"0", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "1"}));
}

TEST_F(HandOver, AnItemOfAnEndedSessionIsNeverHandled) {
    // Session A hands over a reply and stops; nothing takes it before A is signed out.
    std::atomic<bool> put = false;
    startSession([&](EngineConn& conn, SessionSerial self, std::stop_token stop) {
        put = conn.connItems.put(SessionItem{self, ItemReply{"7", trueReply()}}, stop);
        idle(stop);  // no wake-up: the item waits in the cell
    });
    ASSERT_TRUE(pumpUntil([&] { return put.load(); }));
    closeSession(conn(), [] {});
    // Session B files a handler under the same id and wakes the GUI thread: A's item must not
    // reach B's handler.
    bool handled = false;
    conn().connNextId = 7;
    rpcCall(conn(), MethodCall{"m", {}},
            [&](std::int32_t, std::optional<Value>, std::optional<Value>) { handled = true; });
    std::atomic<bool> woke = false;
    startSession([&](EngineConn& conn, SessionSerial self, std::stop_token stop) {
        conn.connWake(self);
        woke = true;
        idle(stop);
    });
    ASSERT_TRUE(pumpUntil([&] { return woke.load(); }));
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(conn().connItems.empty());
    EXPECT_EQ(conn().connPending.size(), 1u);
}

TEST_F(HandOver, ItemsAreHandledWhileAModalDialogIsOpen) {
    Replies replies;
    replies.file(conn(), 3);
    wxDialog dialog(&frame(), wxID_ANY, "Busy");
    replies.dialog = &dialog;
    wxTimer poll(&dialog);
    dialog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (replies.ids.size() == 3) dialog.EndModal(0);
    });
    driveNextDialog([&](wxDialog&) {
        startSession(deliverReplies({"0", "1", "2"}));
        poll.Start(10);
    });
    dialog.ShowModal();
    poll.Stop();
    EXPECT_EQ(replies.ids, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(replies.insideDialog, (std::vector<bool>{true, true, true}));
}

TEST_F(HandOver, NoPostReachesADestroyedFrame) {
    // The session goes on posting while the frame goes; the frame's end stops and joins it. The
    // thread outlives this body, so what it counts on must too: it shares the counter rather than
    // touching a local of a stack frame that TearDown's calls reuse.
    auto posts = std::make_shared<std::atomic<int>>(0);
    startSession([posts](EngineConn& conn, SessionSerial self, std::stop_token stop) {
        while (!stop.stop_requested()) {
            conn.connWake(self);
            ++*posts;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return posts->load() > 10; }));
    // TearDown deletes the frame with events still queued; nothing may run on it afterwards.
}

}  // namespace
}  // namespace qm::test
