/*
 * Fills nine actions of one GuiActions with the program's feature functions (sign-in offer, login
 * dialog, sign-out, I/O failure, update check, room acceptance, the two bill commands and note
 * processing), each passed as it is; any other action keeps its default.
 */
#include "app/program_actions.h"

#include "bills/bill_commands.h"
#include "dispatch/process_note.h"
#include "rooms/room_accept.h"
#include "signin/io_fail.h"
#include "signin/login.h"
#include "signin/sign_button.h"
#include "signin/sign_out.h"
#include "signin/update_run.h"

namespace qm {

GuiActions programActions() {
    GuiActions actions;
    actions.offerSignIn = offerSignIn;
    actions.loginDialog = loginDialog;
    actions.signOut = signOut;
    actions.onIOFail = onIOFail;
    actions.runUpdateCheck = runUpdateCheck;
    actions.acceptRoom = acceptRoom;
    actions.newBillCommand = newBillCommand;
    actions.openBillHandler = openBillHandler;
    actions.processNote = processNote;
    return actions;
}

}  // namespace qm
