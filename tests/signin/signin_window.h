#pragma once
// The main window with sign-in's actions filled in as the program fills them.

#include "shell_fixture.h"

#include "signin/io_fail.h"
#include "signin/login.h"
#include "signin/sign_button.h"
#include "signin/sign_out.h"

namespace qm::test {

inline GuiActions signinActions() {
    GuiActions a;
    a.offerSignIn = offerSignIn;
    a.loginDialog = loginDialog;
    a.signOut = signOut;
    a.onIOFail = onIOFail;
    return a;
}

class SignedInWindowTest : public MainWindowTest {
protected:
    GuiActions actions() override { return signinActions(); }
};

}  // namespace qm::test
