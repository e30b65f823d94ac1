// Lines in the history view of a visitor's open room page: the visitor's and a colleague's chat
// lines, and the lines of the room's earlier conversation.

#include "dispatch/reactions.h"
#include "dispatch/room_ops.h"
#include "dispatch/sounds.h"
#include "rooms/chat_line.h"
#include "rooms/line_template.h"
#include "session/config.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

namespace qm {
namespace {

void putLine(const RoomGui& page, const std::string& name, const std::string& text,
             const std::string& tmpl) {
    roomOps().appendLine(page, fillTemplate(escapeHtml(name), escapeHtml(text), tmpl));
}

}  // namespace

void onClientMessage(GuiState& gui, const ClientMessage& note) {
    withRoomGui(gui, note.cliId, note.catId, note.entId,
                [&](const std::string& name, const EntityState&, const RoomGui& page) {
                    gui.drawAttention();
                    playSound(Sound::Message);
                    putLine(page, name, note.content, interfaceMessage());
                });
}

void onPeerMessage(GuiState& gui, const PeerMessage& note) {
    // The server echoes the seller's own lines as a colleague's; the page showed them already.
    if (note.selId == session(gui).sessAccountId) {
        debugLog("sellerPeerMessage: own line " + std::to_string(note.selId));
        return;
    }
    withRoomGui(gui, note.cliId, note.catId, note.entId,
                [&](const std::string&, const EntityState& entity, const RoomGui& page) {
                    gui.drawAttention();
                    playSound(Sound::Message);
                    // A colleague the entity does not list is named by the id, not dropped.
                    auto colleague = entity.entColleagues.find(note.selId);
                    const std::string nick = colleague != entity.entColleagues.end()
                                                 ? colleague->second
                                                 : std::to_string(note.selId);
                    putLine(page, nick, note.content,
                            note.priv ? interfacePrivate() : interfaceMessage());
                });
}

void onHistoryMessage(GuiState& gui, const HistoryMessage& note) {
    withRoomGui(gui, note.cliId, note.catId, note.entId,
                [&](const std::string&, const EntityState&, const RoomGui& page) {
                    gui.drawAttention();
                    putLine(page, note.nick.substr(0, note.nick.find('@')), note.content,
                            interfaceHistoryMessage());
                });
}

}  // namespace qm
