#pragma once
// The program's main window with the features filled in as the program fills them, for driving
// it with notifications under Xvfb. Attention and sounds go to the platform seam, which records
// them; the window counts as not active, so attention flashes it. Requests queued through the
// window's engine connection are read back with sentCalls and answered with reply.

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui_test.h"
#include "platform/platform.h"
#include "session/engine_conn.h"
#include "shell/main_window.h"

class wxTreeCtrl;

namespace qm::test {

class DispatchWindow : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    GuiState& gui() { return frame_->gui(); }
    MainFrame& frame() { return *frame_; }
    wxTreeCtrl& tree() { return *gui().rosterTree; }

    // One notification as the incoming-item dispatcher hands it over: a failure is dropped.
    void note(const SellerEvent& event);
    // The calls queued since the last look, oldest first.
    std::vector<SendCall> sentCalls();
    // Answers request `id` with a struct holding "time" and, when given, "result".
    void reply(const std::string& id, std::optional<Value> result);
    // Answers every queued call with true, and the calls those replies queue, until none is left.
    void replyAllTrue();

    // Signed in as seller 1 serving entity 5 "Shop" (nick "me"), announced and answered, with
    // category 3 "Sales" under 1 "Top" announced.
    void signIn();
    // Colleague 7 "ann@x" online in entity 5.
    void colleagueOnline();

    EntityState& entity(std::int32_t entId = 5) {
        return *(*gui().guiSession)->sessEntities.at(entId);
    }
    bool hasClient(std::int32_t cliId, std::int32_t catId = 3) {
        return entity().entClients.contains(ClientKey{cliId, catId});
    }
    const ClientEntry& client(std::int32_t cliId = 12, std::int32_t catId = 3) {
        return entity().entClients.at(ClientKey{cliId, catId});
    }
    const RoomState& room(std::int32_t cliId = 12, std::int32_t catId = 3) {
        return *client(cliId, catId).cliRoom;
    }
    // The labels of an item's children, in order.
    std::vector<std::string> children(const wxTreeItemId& item);
    // The label of an item.
    std::string label(const wxTreeItemId& item);
    std::size_t pageCount();

    // What reached the platform seam, in order: "attention", "sound <file name>".
    std::vector<std::string> signals;

  private:
    wxWeakRef<MainFrame> frame_;
    std::unique_ptr<PlatformSwap> swap_;
};

// A call's one struct parameter as "name=type:value" texts, in order.
std::vector<std::string> members(const MethodCall& call);

}  // namespace qm::test
