// The Bill button's command when the room it was pressed for is not open: no dialog at all, since
// a bill accepted there could only be dropped.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <functional>

#include "bills/bill_commands.h"
#include "shell_fixture.h"

namespace qm::test {
namespace {

class NewBillCommand : public MainWindowTest {
  protected:
    // Entity 5 with client (12, 3) whose room is open (fillSignedIn).
    void SetUp() override {
        MainWindowTest::SetUp();
        fillSignedIn();
    }
    Cell<RoomState> room() {
        return session(gui()).sessEntities.at(5)->entClients.at(ClientKey{12, 3}).cliRoom;
    }
    std::size_t queuedCalls() {
        std::size_t n = 0;
        while (conn().connRequests.tryPop()) ++n;
        return n;
    }
};

TEST_F(NewBillCommand, OpensTheDialogOnlyForAnOpenRoom) {
    const RoomInfo info{false, {1}};
    const struct {
        const char* what;
        std::function<void()> before;
        std::int32_t cliId, entId;
        bool dialog;
    } cases[] = {
        {"open", [] {}, 12, 5, true},
        {"taken by a colleague", [&] { *room() = RoomTaken{info}; }, 12, 5, false},
        {"waiting", [&] { *room() = RoomWaiting{info}; }, 12, 5, false},
        {"accepting", [&] { *room() = RoomAccepting{info}; }, 12, 5, false},
        {"closed", [this] { *room() = NoRoom{}; }, 12, 5, false},
        {"unknown client", [] {}, 99, 5, false},
        {"unknown entity", [] {}, 12, 77, false},
        {"signed out", [this] { *gui().guiSession = std::nullopt; }, 12, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        clearDialogs();
        c.before();
        if (c.dialog) driveNextDialog([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
        newBillCommand(gui(), c.cliId, 3, c.entId);
        EXPECT_EQ(shownDialogs().size(), c.dialog ? 1u : 0u);
        EXPECT_EQ(pendingDialogReplies(), 0u);
        EXPECT_EQ(queuedCalls(), 0u);
    }
}

}  // namespace
}  // namespace qm::test
