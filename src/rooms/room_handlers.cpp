/*
 * Binds a room page's controls and sends the seller's chat lines. roomWindow wraps each control's
 * action in runPageHandler, and Send and a plain Return both reach sendRoomLine with the input
 * line's text as it is when pressed. The reply callback of sendRoomLine goes through showOwnLine,
 * which checks that the page still stands and then writes the line. The lambdas hold the RoomPage
 * and the ids by value but the GuiState by reference.
 */
#include "rooms/room_handlers.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "rooms/chat_line.h"
#include "rooms/history_view.h"
#include "rooms/line_template.h"
#include "rooms/room_invite.h"
#include "rooms/room_leave.h"
#include "rooms/room_page.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "shell/event_slot.h"
#include "shell/lookups.h"

namespace qm {
namespace {

std::string inputText(const RoomGui& page) {
    return page.inputLine->GetValue().utf8_string();
}

void setInputText(const RoomGui& page, const std::string& text) {
    page.inputLine->Clear();
    page.inputLine->WriteText(wxString::FromUTF8(text));
}

// The confirmed line: shown on the page it was sent from, taken off the start of its input.
void showOwnLine(GuiState& gui, const RoomPage& page, std::int32_t entId, const std::string& text) {
    if (!page.pageCell || !pageStands(gui, *page.pageCell)) {
        debugLog("sendRoomLine: the page is gone");
        return;
    }
    std::optional<std::string> nick;
    // The callback returns the entity unchanged and only reads its nick. When the look-up fails,
    // nick stays empty and no line is shown.
    withEnt(gui, entId, [&](EntityState entity) {
        nick = entity.entNick;
        return entity;
    });
    if (!nick) return;
    // Both texts are escaped here because fillTemplate inserts them raw into HTML.
    appendLine(*page.gui.historyView,
               fillTemplate(escapeHtml(*nick), escapeHtml(text), interfaceMyMessage()));
    // For example, if "hi" was sent and the input now reads "hi there", it becomes " there". If
    // the seller changed the start of the text meanwhile, the input is left alone.
    const std::string now = inputText(page.gui);
    if (now.starts_with(text)) setInputText(page.gui, now.substr(text.size()));
}

}  // namespace

// Alt is checked before Shift and Control, so Alt+Shift+Return adds a line feed while
// Control+Return passes on. Every key other than Return passes on.
InputKey inputKeyAction(int keyCode, bool alt, bool shift, bool control) {
    if (keyCode != WXK_RETURN) return InputKey::PassOn;
    if (alt) return InputKey::AddLineFeed;
    if (shift || control) return InputKey::PassOn;
    return InputKey::Send;
}

void sendRoomLine(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                  std::int32_t entId, const std::string& text) {
    // Only an empty string is dropped, so text made only of spaces or line feeds is still sent.
    if (text.empty()) return;
    MethodCall call{"sellerMessage",
                    {Value(ValueStruct{{{"cliId", Value(ValueInt{cliId})},
                                        {"catId", Value(ValueInt{catId})},
                                        {"entId", Value(ValueInt{entId})},
                                        {"text", Value(ValueString{text})},
                                        {"priv", Value(ValueBool{false})}}})}};
    // page and text are copied into the callback because the input line may have changed, or the
    // page gone, by the time the reply comes.
    rpcCall(
        *gui.guiConn, std::move(call),
        [&gui, page, entId, text](std::int32_t, std::optional<Value> result, std::optional<Value>) {
            if (isTrue(result))
                guarded("sendRoomLine:", [&] { showOwnLine(gui, page, entId, text); });
        });
}

void roomWindow(GuiState& gui, const RoomPage& page, std::int32_t cliId, std::int32_t catId,
                std::int32_t entId) {
    const RoomGui& g = page.gui;
    auto send = [&gui, page, cliId, catId, entId] {
        sendRoomLine(gui, page, cliId, catId, entId, inputText(page.gui));
    };
    setButtonCommand(*g.sendButton, [g, send] { runPageHandler(g, "send:", send); });
    // Only PassOn skips the event. Send and AddLineFeed consume Return, so the multiline control
    // never inserts its own line break.
    setHandler(*g.inputLine, wxEVT_CHAR, wxID_ANY, [g, send](wxEvent& event) {
        auto& key = static_cast<wxKeyEvent&>(event);
        switch (
            inputKeyAction(key.GetKeyCode(), key.AltDown(), key.ShiftDown(), key.ControlDown())) {
            case InputKey::PassOn:
                event.Skip();
                break;
            case InputKey::Send:
                runPageHandler(g, "return:", send);
                break;
            case InputKey::AddLineFeed:
                // The line feed goes at the end of the text, wherever the caret was.
                setInputText(g, inputText(g) + "\n");
                break;
        }
    });
    setButtonCommand(*g.inviteButton, [&gui, page, cliId, catId, entId] {
        runPageHandler(page.gui,
                       "invite:", [&] { showInviteMenu(gui, page, cliId, catId, entId); });
    });
    setButtonCommand(*g.closeButton, [&gui, page, cliId, catId, entId] {
        runPageHandler(page.gui, "close:", [&] { leaveRoom(gui, page, cliId, catId, entId); });
    });
    setButtonCommand(*g.billButton, [&gui, g, cliId, catId, entId] {
        runPageHandler(
            g, "bill:", [&] { runAction(gui.actions.newBillCommand, gui, cliId, catId, entId); });
    });
    // Every list event type gets the same handler, which passes the event on to openBillHandler.
    // The cast to wxListEvent relies on listEventTypes holding list events only.
    for (wxEventType type : listEventTypes()) {
        setHandler(*g.billsList, type, wxID_ANY, [&gui, g, cliId, catId, entId](wxEvent& event) {
            runPageHandler(g, "bills list:", [&] {
                runAction(gui.actions.openBillHandler, gui, cliId, catId, entId, *g.billsList,
                          static_cast<wxListEvent&>(event));
            });
        });
    }
}

}  // namespace qm
