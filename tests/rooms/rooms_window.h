#pragma once
// A frame with the roster tree (hidden root) and the rooms notebook, and the GUI state over them
// as the main window builds it, for the room and roster tests under Xvfb. Requests queued through
// the state's engine connection are read back with sentCalls and answered with reply.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui_test.h"
#include "session/engine_conn.h"
#include "shell/gui_state.h"

class wxFrame;

namespace qm::test {

class RoomsWindow : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The calls queued since the last look, oldest first, each with its request id.
    std::vector<SendCall> sentCalls();
    // Answers the request `id` with a struct holding "time" and, when given, "result".
    void reply(const std::string& id, std::optional<Value> result);
    // A session holding entity 5 (nick "me", colleagues 3 ann, 7 bob, 12 cy) with client (12, 3)
    // labelled "visitor" in `state`, its roster item under the entity item.
    Cell<RoomState> signedInWithClient(RoomState state);
    EntityState& entity() { return *(*gui.guiSession)->sessEntities.at(5); }

    wxFrame* frame = nullptr;
    GuiState gui;
    wxTreeItemId clientItem;
};

// A struct member list as "name=value" texts, in order, for comparing a call's parameter.
std::vector<std::string> members(const MethodCall& call);

}  // namespace qm::test
