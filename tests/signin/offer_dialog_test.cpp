/*
 * Drives offerDialog through scripted dialogs. The first test checks the title, the message, the
 * focused action button, and that the action runs once before offerDialog returns. The second
 * dismisses the dialog three ways and checks that none of them runs the action.
 */
#include "signin/offer_dialog.h"

#include <gtest/gtest.h>

#include "gui_test.h"
#include "widgets.h"

namespace qm {
namespace {

using test::driveNextDialog;

TEST(OfferDialog, ShowsTheMessageWithTheActionFocusedAndRunsItOnce) {
    int runs = 0;
    driveNextDialog([&](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Network error");
        EXPECT_EQ(test::texts(dialog), "Connection to the server is lost|");
        wxButton* reconnect = test::buttonWithId(dialog, wxID_OK);
        ASSERT_NE(reconnect, nullptr);
        EXPECT_EQ(reconnect->GetLabel(), "Reconnect");
        ASSERT_NE(test::buttonWithId(dialog, wxID_CANCEL), nullptr);
        EXPECT_EQ(wxWindow::FindFocus(), reconnect);
        test::click(*reconnect);
        EXPECT_EQ(runs, 1) << "the action runs before the dialog closes";
    });
    offerDialog(nullptr, "Network error", "Connection to the server is lost", "Reconnect",
                [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // Zero pending replies shows that this dialog used up the driver queued for it.
    EXPECT_EQ(test::pendingDialogReplies(), 0u);
}

TEST(OfferDialog, CancelEscapeAndCloseBoxRunNothing) {
    const std::function<void(wxDialog&)> ways[] = {
        [](wxDialog& d) { test::click(*test::buttonWithId(d, wxID_CANCEL)); },
        [](wxDialog& d) { test::pressEscape(d); },
        [](wxDialog& d) { d.Close(); },
    };
    int runs = 0;
    for (const auto& way : ways) {
        driveNextDialog([&](wxDialog& dialog) { way(dialog); });
        offerDialog(nullptr, "Version mismatch", "line one\nline two", "Download now",
                    [&] { ++runs; });
    }
    EXPECT_EQ(runs, 0);
    // Three offers give three shown dialogs, so each way of dismissing got its own dialog.
    EXPECT_EQ(test::shownDialogs().size(), 3u);
}

}  // namespace
}  // namespace qm
