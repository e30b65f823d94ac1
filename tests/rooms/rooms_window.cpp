#include "rooms_window.h"

#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

namespace qm::test {

void RoomsWindow::SetUp() {
    frame = new wxFrame(nullptr, wxID_ANY, "rooms", wxDefaultPosition, wxSize(900, 600));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    gui.mainFrame = frame;
    gui.rosterTree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(180, -1),
                                    wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    gui.rosterRoot = gui.rosterTree->AddRoot("");
    gui.roomBook = new wxNotebook(frame, wxID_ANY);
    row->Add(gui.rosterTree, 0, wxEXPAND);
    row->Add(gui.roomBook, 1, wxEXPAND);
    frame->SetSizer(row);
    gui.pageCells = makeCell(std::vector<PageCell>{});
    gui.blinkList = makeCell(std::vector<BlinkEntry>{});
    gui.credentials = makeCell(Credentials{});
    gui.guiSession = makeCell(std::optional<SessionState>{});
    gui.guiConn = std::make_shared<EngineConn>();
    frame->Show();
    frame->Layout();
}

void RoomsWindow::TearDown() {
    frame->Destroy();
    pumpFor(std::chrono::milliseconds(10));
}

std::vector<SendCall> RoomsWindow::sentCalls() {
    std::vector<SendCall> calls;
    while (auto request = gui.guiConn->connRequests.tryPop())
        if (auto* send = std::get_if<SendCall>(&*request)) calls.push_back(*send);
    return calls;
}

void RoomsWindow::reply(const std::string& id, std::optional<Value> result) {
    Members fields{{"time", Value(ValueInt{1})}};
    if (result) fields.push_back({"result", *result});
    matchReply(*gui.guiConn, id, Return{Value(ValueStruct{std::move(fields)})});
}

Cell<RoomState> RoomsWindow::signedInWithClient(RoomState state) {
    EntityState e;
    e.entItem = gui.rosterTree->AppendItem(gui.rosterRoot, "Shop (me)");
    e.entNick = "me";
    e.entColleagues = {{3, "ann"}, {7, "bob"}, {12, "cy"}};
    clientItem = gui.rosterTree->AppendItem(e.entItem, "visitor");
    auto room = makeCell(std::move(state));
    e.entClients[ClientKey{12, 3}] = ClientEntry{clientItem, "visitor", room};
    SessionState s;
    s.sessEntities[5] = makeCell(std::move(e));
    *gui.guiSession = std::move(s);
    return room;
}

std::vector<std::string> members(const MethodCall& call) {
    std::vector<std::string> out;
    if (call.params.size() != 1) return {"not one parameter"};
    const auto* fields = std::get_if<ValueStruct>(&call.params[0]);
    if (!fields) return {"not a struct"};
    for (const auto& [name, value] : fields->members) {
        std::string shown = name + "=";
        if (auto* i = std::get_if<ValueInt>(&value))
            shown += std::to_string(i->value);
        else if (auto* s = std::get_if<ValueString>(&value))
            shown += "\"" + s->value + "\"";
        else if (auto* b = std::get_if<ValueBool>(&value))
            shown += b->value ? "true" : "false";
        else
            shown += "?";
        out.push_back(shown);
    }
    return out;
}

}  // namespace qm::test
