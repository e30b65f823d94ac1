#include "signin/sign_in.h"

#include <wx/frame.h>
#include <wx/notebook.h>

#include <algorithm>

#include "rooms/room_page.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "session/version.h"
#include "shell/gui_state.h"
#include "signin/calls.h"
#include "signin/sign_button.h"
#include "signin/version_mismatch.h"

namespace qm {
namespace {

// Removes the room pages that earlier sessions left, each by its cell, so that a page whose own
// handler is still running goes only once it has returned. Pages that the new session opened
// before its version was accepted stay.
void dropLeftOverPages(GuiState& gui, const std::vector<PageCell>& leftOver) {
    for (const PageCell& cell : leftOver)
        if (std::ranges::find(*gui.pageCells, cell) != gui.pageCells->end())
            removeRoomPage(gui, cell);
}

ReplyHandler clientOnlineReply(GuiState& gui, std::vector<PageCell> leftOver) {
    return [&gui, leftOver = std::move(leftOver)](std::int32_t, std::optional<Value> result,
                                                  std::optional<Value>) {
        if (isTrue(result))
            dropLeftOverPages(gui, leftOver);
        else
            versionMismatchDialog(gui);
    };
}

}  // namespace

void signIn(GuiState& gui, const std::string& login, const std::string& password) {
    if (sessionRecorded(gui)) return;
    EngineConn& conn = *gui.guiConn;
    gui.mainFrame->SetTitle(wxString::FromUTF8(stringsTitle() + " - " + login));
    conn.connItems.take();
    loopUntil([&] { return conn.connRequests.size() == 0; }, [&] { conn.connRequests.tryPop(); });
    startSession(conn, login, password);
    offerSignOut(gui);
    rpcCall(conn, oneStructCall("clientOnline", "version", ValueString{version}),
            clientOnlineReply(gui, *gui.pageCells));
}

}  // namespace qm
