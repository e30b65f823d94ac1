#pragma once
// The features the shell starts without knowing them. The shell (window, taskbar menu, engine
// reactions, roster) sits below sign-in, rooms, bills and the notification dispatch, so where it
// must start one of them it calls a named action of this record, which the program fills in at
// start-up. An action left empty does nothing (a shell built alone, as in its own tests).
//
// To add one: a member named as the feature calls it, taking the GuiState first where it needs
// it, filled in by src/app; the shell calls it through runAction.

#include "session/seller_event.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class wxListCtrl;
class wxListEvent;

namespace qm {

struct GuiState;

struct GuiActions {
    // Sign-in and updates.
    // Puts the sign-in button into its sign-in form (at start-up).
    std::function<void(GuiState& gui)> offerSignIn;
    // The login dialog, signing in when accepted (taskbar menu while signed out).
    std::function<void(GuiState& gui)> loginDialog;
    // Ends the recorded session and resets the window, then runs followUp; nothing without a
    // session (taskbar menu, exit, authentication failure).
    std::function<void(GuiState& gui, const std::function<void()>& followUp)> signOut;
    // The reaction to a lost or failed connection or a login elsewhere, with its message.
    std::function<void(const std::string& message, GuiState& gui)> onIOFail;
    // One update check by hand or at start-up; beforeExit runs when the check ends the program.
    std::function<void(bool manual, const std::function<void()>& beforeExit)> runUpdateCheck;

    // Rooms.
    // Accepts the room a client waits in (roster activation).
    std::function<void(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId)>
        acceptRoom;

    // Bills.
    // The Bill button of a client's room page: the new-bill dialog and its request.
    std::function<void(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId)>
        newBillCommand;
    // The handler of the bills list of a client's room page: the view of an activated bill.
    std::function<void(GuiState& gui, std::int32_t cliId, std::int32_t catId, std::int32_t entId,
                       wxListCtrl& list, wxListEvent& event)>
        openBillHandler;

    // Notification dispatch.
    // The reaction to one server notification (incoming-item dispatcher).
    std::function<void(GuiState& gui, const SellerEvent& event)> processNote;
};

// Runs `action` with `args` when it is filled in.
template <class Signature, class... Args>
void runAction(const std::function<Signature>& action, Args&&... args) {
    if (action) action(std::forward<Args>(args)...);
}

}  // namespace qm
