#pragma once
// The program's main window (without the start-up update check), whose rooms use this folder's
// accept and whose bill actions only count their calls, for the room and roster tests under
// Xvfb. Requests queued through the engine connection are read back with sentCalls and answered
// with reply.

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui_test.h"
#include "session/engine_conn.h"
#include "shell/main_window.h"

namespace qm::test {

class RoomsWindow : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    GuiState& gui() { return frame->gui(); }

    // The calls queued since the last look, oldest first, each with its request id.
    std::vector<SendCall> sentCalls();
    // Answers the request `id` with a struct holding "time" and, when given, "result" and
    // "error".
    void reply(const std::string& id, std::optional<Value> result,
               std::optional<Value> error = std::nullopt);
    // A session holding entity 5 (nick "me", colleagues 3 ann, 7 bob, 12 cy) with client (12, 3)
    // labelled "visitor" in `state`, its roster item under the entity item.
    Cell<RoomState> signedInWithClient(RoomState state);

    wxWeakRef<MainFrame> frame;
    wxTreeItemId clientItem;
    int billCommands = 0;
    std::vector<wxEventType> billListEvents;
    // Runs inside the bills list's handler, before it records the event.
    std::function<void()> duringBillList;
};

// A call's one struct parameter as "name=value" texts, in order; texts in quotes, so the member
// types show.
std::vector<std::string> members(const MethodCall& call);

}  // namespace qm::test
