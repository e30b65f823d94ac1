/*
 * Links the session engine to the GUI thread. makeEngineHooks creates the five frame hooks,
 * attachHooks gives their posts to the EngineConn for the session thread to call, and
 * installEngineHandlers sets what each post runs on the GUI thread. The wake hook runs
 * dispatchIncoming.
 */
#include "shell/engine_link.h"

#include "platform/platform.h"
#include "session/engine_conn.h"
#include "shell/lookups.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>

namespace qm {

EngineHooks makeEngineHooks(wxFrame& frame, const std::shared_ptr<PostGate>& gate) {
    EngineHooks hooks;
    hooks.wake = newGuiHook(frame, gate);
    hooks.authFailure = newGuiHook(frame, gate);
    hooks.connLost = newGuiHook(frame, gate);
    hooks.connFailed = newGuiHook(frame, gate);
    hooks.conflict = newGuiHook(frame, gate);
    return hooks;
}

void attachHooks(EngineConn& conn, const EngineHooks& hooks) {
    conn.connWake = hooks.wake.post;
    conn.onAuthFailure = hooks.authFailure.post;
    conn.onConnLost = hooks.connLost.post;
    conn.onConnFailed = hooks.connFailed.post;
    conn.onConflict = hooks.conflict.post;
}

void dispatchIncoming(GuiState& gui) {
    // Each wake takes one item; deliver in session_run.cpp posts one wake for each item it puts.
    std::optional<EngineItem> item = takeItem(*gui.guiConn);
    if (!item) return;
    guarded("dispatchIncoming: ", [&] {
        // Any item that is not a reply is read as a note; std::get would throw inside guarded
        // otherwise.
        if (auto* reply = std::get_if<ItemReply>(&*item))
            matchReply(*gui.guiConn, reply->id, reply->response);
        else
            runAction(gui.actions.processNote, gui, std::get<ItemNote>(*item).event);
    });
}

namespace {

// A reaction acts only for the session it comes from, and only while that session is recorded:
// a late event of an ended session can never end a later one.
SessionAction forRecorded(GuiState& gui, std::function<void()> reaction) {
    return [&gui, reaction = std::move(reaction)](SessionSerial session) {
        // Whether the session is recorded is checked when the post runs on the GUI thread, not
        // when it was posted.
        if (isRecorded(*gui.guiConn, session)) reaction();
    };
}

}  // namespace

void installEngineHandlers(GuiState& gui, const EngineHooks& hooks) {
    hooks.authFailure.install(forRecorded(gui, [&gui] {
        runAction(gui.actions.signOut, gui, [&gui] {
            platform().messageBox(gui.mainFrame, "Authentication failure", "Error",
                                  wxOK | wxICON_ERROR);
        });
    }));
    // The three connection errors share one reaction and differ only in the text passed to
    // onIOFail.
    auto ioFail = [&gui](const char* message) {
        return forRecorded(gui, [&gui, message] { runAction(gui.actions.onIOFail, message, gui); });
    };
    hooks.connLost.install(ioFail(kConnLostText));
    hooks.connFailed.install(ioFail(kConnFailedText));
    hooks.conflict.install(ioFail(kConflictText));
    // The wake's serial is not checked here; dispatchIncoming takes whatever item takeItem
    // returns.
    hooks.wake.install([&gui](SessionSerial) { dispatchIncoming(gui); });
}

}  // namespace qm
