/*
 * Drives the modal login dialog shown by askLogin through test hooks: driveNextDialog runs a
 * callback while the next dialog is open, answerNextDialog queues the reply to the next message
 * box, and shownDialogs records every dialog that was shown. The tests check the fields the dialog
 * opens with, the message and focus given for an empty field, that typed text is returned
 * unchanged, that the three ways of leaving give no result, and that Register Online only opens
 * the sign-up page.
 */
#include "signin/login_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "gui_test.h"
#include "platform/platform.h"
#include "widgets.h"

namespace qm {
namespace {

using test::answerNextDialog;
using test::driveNextDialog;
using test::shownDialogs;
using test::widgetsOf;

// Passed to every askLogin call; only the Register Online test checks that this address is the one
// opened.
const std::string regUrl = "https://sign-up.example/register";

struct LoginWidgets {
    wxTextCtrl* login;
    wxTextCtrl* password;
    wxCheckBox* remember;
    wxButton* ok;
};

LoginWidgets widgetsIn(wxDialog& dialog) {
    auto entries = widgetsOf<wxTextCtrl>(dialog);
    auto boxes = widgetsOf<wxCheckBox>(dialog);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(boxes.size(), 1u);
    // The first text control is taken as the login field and the second as the password field. The
    // size checks only report a mismatch, and .at() then throws if a widget is missing.
    return {entries.at(0), entries.at(1), boxes.at(0), test::buttonWithId(dialog, wxID_OK)};
}

// The three ways of submitting the dialog.
const std::pair<const char*, std::function<void(const LoginWidgets&)>> submits[] = {
    {"OK button", [](const LoginWidgets& w) { test::click(*w.ok); }},
    {"Enter in login", [](const LoginWidgets& w) { test::pressEnter(*w.login); }},
    {"Enter in password", [](const LoginWidgets& w) { test::pressEnter(*w.password); }},
};

// Of the three stored cases, only the one with rememberPassword set fills in the password; the
// login field is always filled and gets the focus.
TEST(LoginDialog, OpensWithTheStoredLoginAndShowsThePasswordOnlyWhenRemembered) {
    struct Case {
        Credentials stored;
        std::string shownPassword;
    } cases[] = {
        {{"", "", false}, ""},
        {{"anna", "secret", false}, ""},
        {{"anna", "secret", true}, "secret"},
    };
    for (const auto& c : cases) {
        driveNextDialog([&](wxDialog& dialog) {
            auto w = widgetsIn(dialog);
            EXPECT_EQ(dialog.GetTitle(), "Login");
            EXPECT_EQ(w.login->GetValue().utf8_string(), c.stored.login);
            EXPECT_EQ(w.password->GetValue().utf8_string(), c.shownPassword);
            EXPECT_TRUE(w.password->HasFlag(wxTE_PASSWORD));
            EXPECT_EQ(w.remember->GetValue(), c.stored.rememberPassword);
            EXPECT_EQ(wxWindow::FindFocus(), w.login);
            dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(askLogin(nullptr, c.stored, regUrl), std::nullopt);
    }
}

TEST(LoginDialog, RefusesAnEmptyFieldWithItsMessageAndFocus) {
    struct Case {
        const char* login;
        const char* password;
        const char* message;
        bool focusOnPassword;
    } cases[] = {
        {"", "", "Please, enter your login name.", false},
        {"", "secret", "Please, enter your login name.", false},
        {"anna", "", "Please, enter password.", true},
    };
    for (const auto& [how, submit] : submits) {
        for (const auto& c : cases) {
            test::clearDialogs();
            driveNextDialog([&, submit = submit](wxDialog& dialog) {
                auto w = widgetsIn(dialog);
                w.login->SetValue(c.login);
                w.password->SetValue(c.password);
                // The reply is queued before submitting, because submitting an empty field opens a
                // message box that would otherwise wait in its own modal loop.
                answerNextDialog(wxID_OK);
                submit(w);
                EXPECT_TRUE(dialog.IsModal()) << how << ": the dialog stays open";
                EXPECT_EQ(wxWindow::FindFocus(), c.focusOnPassword ? w.password : w.login) << how;
                EXPECT_EQ(w.login->GetValue(), c.login) << "fields stay as typed";
                dialog.EndModal(wxID_CANCEL);
            });
            EXPECT_EQ(askLogin(nullptr, {}, regUrl), std::nullopt) << how;
            // Two entries: the login dialog itself and then the message box, whose title is also
            // "Login".
            ASSERT_EQ(shownDialogs().size(), 2u) << how << " " << c.message;
            EXPECT_EQ(shownDialogs()[1].title, "Login");
            EXPECT_EQ(shownDialogs()[1].message, c.message) << how;
        }
    }
}

TEST(LoginDialog, AcceptsWhatWasTypedUnchanged) {
    for (const auto& [how, submit] : submits) {
        for (bool remember : {false, true}) {
            driveNextDialog([&, submit = submit](wxDialog& dialog) {
                auto w = widgetsIn(dialog);
                w.login->SetValue("  ");
                w.password->SetValue(" p ");
                w.remember->SetValue(remember);
                submit(w);
            });
            // Spaces are neither trimmed nor treated as empty: a login of two spaces is accepted
            // and returned as typed.
            EXPECT_EQ(askLogin(nullptr, {}, regUrl), (Credentials{"  ", " p ", remember})) << how;
        }
    }
}

TEST(LoginDialog, CancelEscapeAndCloseBoxGiveNoResult) {
    const std::function<void(wxDialog&)> ways[] = {
        [](wxDialog& d) { test::click(*test::buttonWithId(d, wxID_CANCEL)); },
        [](wxDialog& d) { test::pressEscape(d); },
        [](wxDialog& d) { d.Close(); },
    };
    for (const auto& way : ways) {
        driveNextDialog([&](wxDialog& dialog) {
            auto w = widgetsIn(dialog);
            w.login->SetValue("anna");
            w.password->SetValue("secret");
            way(dialog);
        });
        EXPECT_EQ(askLogin(nullptr, {"bob", "pw", true}, regUrl), std::nullopt);
        // No queued dialog reply is left over after leaving the dialog.
        EXPECT_EQ(test::pendingDialogReplies(), 0u);
    }
    // Three entries, one login dialog for each way of leaving.
    EXPECT_EQ(shownDialogs().size(), 3u) << "no message box on the way out";
}

TEST(LoginDialog, RegisterOnlineOpensTheSignUpPageWithoutLookingAtTheFields) {
    std::vector<std::string> opened;
    Platform fake = platform();
    fake.openUrl = [&](const std::string& url) { opened.push_back(url); };
    PlatformSwap swap(fake);
    driveNextDialog([](wxDialog& dialog) {
        test::click(*test::buttonLabelled(dialog, "Register Online"));
    });
    EXPECT_EQ(askLogin(nullptr, {}, regUrl), std::nullopt);
    EXPECT_EQ(opened, std::vector<std::string>{regUrl});
    // Only the login dialog is shown: the fields are empty, yet no message box asks for them.
    EXPECT_EQ(shownDialogs().size(), 1u);
}

}  // namespace
}  // namespace qm
