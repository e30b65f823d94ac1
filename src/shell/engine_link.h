#pragma once
// Where the GUI thread and the session engine meet: the five hooks on the main frame (the wake-up
// after each hand-over and the four connection-error reactions), the dispatcher that takes the
// handed-over items, and the reactions themselves. Everything posted carries the serial number of
// its session; what belongs to a session that is no longer recorded does nothing.

#include "shell/gui_hook.h"
#include "shell/gui_state.h"

namespace qm {

struct EngineHooks {
    GuiHook wake;
    GuiHook authFailure;
    GuiHook connLost;
    GuiHook connFailed;
    GuiHook conflict;
};

EngineHooks makeEngineHooks(wxFrame& frame, const std::shared_ptr<PostGate>& gate);

// Gives the record the hooks' posts as its wake-up and reaction actions.
void attachHooks(EngineConn& conn, const EngineHooks& hooks);

// Installs the four reactions, then the dispatcher.
void installEngineHandlers(GuiState& gui, const EngineHooks& hooks);

// Handles at most one handed-over item of the recorded session: a reply goes to its handler, a
// notification to the processNote action. A failure of that item goes to debugLog; the next item is handled
// as usual.
void dispatchIncoming(GuiState& gui);

// The texts of the reactions.
inline constexpr const char* kConnLostText = "Connection to the server is lost";
inline constexpr const char* kConnFailedText = "Connection to the server failed";
inline constexpr const char* kConflictText = "Another computer has logged into your account";

}  // namespace qm
