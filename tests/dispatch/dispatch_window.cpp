/*
 * Builds the program's main window for GUI tests while a substitute platform records attention
 * requests and sounds into signals. The helpers feed it notifications, drain and answer the
 * requests its engine connection queues, and read its roster tree and room notebook. Every helper
 * reaches the window through frame_, so SetUp must have run first. TearDown destroys the window
 * before the platform swap is undone.
 */
#include "dispatch_window.h"

#include <wx/notebook.h>
#include <wx/treectrl.h>

#include <filesystem>

#include "app/program_actions.h"
#include "dispatch/process_note.h"
#include "shell/lookups.h"

namespace qm::test {

void DispatchWindow::SetUp() {
    // Starts from the current platform and replaces three hooks; the swap is made before
    // mainWindow so the window is built while the fake is in place.
    Platform fake = platform();
    fake.appActive = [] { return false; };
    // Captures this, so signals must outlive the platform swap, which TearDown resets.
    fake.requestAttention = [this](wxTopLevelWindow&) { signals.push_back("attention"); };
    fake.playSound = [this](const std::string& file) {
        // Only the file name is kept, so a path ending in ringin.wav is recorded as "sound
        // ringin.wav".
        signals.push_back("sound " + std::filesystem::path(file).filename().string());
    };
    swap_ = std::make_unique<PlatformSwap>(fake);
    GuiActions actions = programActions();
    actions.runUpdateCheck = nullptr;  // no version file to fetch here
    frame_ = mainWindow(actions);
    ASSERT_TRUE(frame_);
}

void DispatchWindow::TearDown() {
    // frame_ is a weak reference, so a window already destroyed reads as null here and is not
    // deleted twice.
    if (frame_) delete frame_.get();
    swap_.reset();
}

void DispatchWindow::note(const SellerEvent& event) {
    guarded("test note: ", [&] { processNote(gui(), event); });
}

std::vector<SendCall> DispatchWindow::sentCalls() {
    std::vector<SendCall> calls;
    // Drains the queue until tryPop yields nothing; requests other than SendCall are popped and
    // dropped.
    while (auto request = gui().guiConn->connRequests.tryPop())
        if (auto* send = std::get_if<SendCall>(&*request)) calls.push_back(*send);
    return calls;
}

void DispatchWindow::reply(const std::string& id, std::optional<Value> result) {
    Members fields{{"time", Value(ValueInt{1})}};
    // Without a result the reply struct holds only "time", e.g. for a call whose answer carries no
    // value.
    if (result) fields.push_back({"result", *result});
    matchReply(*gui().guiConn, id, Return{Value(ValueStruct{std::move(fields)})});
}

void DispatchWindow::replyAllTrue() {
    // Drains again after each round because a reply can queue new calls, such as the next entity's
    // announcement; the loop ends on the first empty drain.
    for (auto calls = sentCalls(); !calls.empty(); calls = sentCalls())
        for (const SendCall& c : calls) reply(c.id, Value(ValueBool{true}));
}

void DispatchWindow::signIn() {
    note(UserSellers{1, {SelEntInfo{5, "Shop", "me"}}});
    replyAllTrue();
    // The entity must be filed before its category path Top (1) then Sales (3) is announced.
    ASSERT_EQ((*gui().guiSession)->sessEntities.size(), 1u);
    note(AddCategory{5, {CatPathItem{1, 1, "Top"}, CatPathItem{3, 1, "Sales"}}});
}

void DispatchWindow::colleagueOnline() {
    note(PeerOnline{5, 7, "ann@x"});
}

std::vector<std::string> DispatchWindow::children(const wxTreeItemId& item) {
    std::vector<std::string> labels;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree().GetFirstChild(item, cookie); c.IsOk();
         c = tree().GetNextChild(item, cookie))
        labels.push_back(label(c));
    return labels;
}

std::string DispatchWindow::label(const wxTreeItemId& item) {
    return tree().GetItemText(item).utf8_string();
}

std::size_t DispatchWindow::pageCount() {
    return gui().roomBook->GetPageCount();
}

std::vector<std::string> members(const MethodCall& call) {
    std::vector<std::string> out;
    // Returns one diagnostic text instead of failing, so a mismatch shows in the EXPECT_EQ that
    // compares the result.
    if (call.params.size() != 1) return {"params: " + std::to_string(call.params.size())};
    const auto* s = std::get_if<ValueStruct>(&call.params[0]);
    if (!s) return {"not a struct"};
    for (const auto& [name, value] : s->members) {
        if (const auto* i = std::get_if<ValueInt>(&value))
            out.push_back(name + "=int:" + std::to_string(i->value));
        else if (const auto* t = std::get_if<ValueString>(&value))
            out.push_back(name + "=string:" + t->value);
        else
            out.push_back(name + "=other");
    }
    return out;
}

}  // namespace qm::test
