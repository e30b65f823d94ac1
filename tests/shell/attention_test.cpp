/*
 * Checks the attention chosen for all four combinations of shown and active, and that a roster
 * blink tick runs each entry's step in list order and runs nothing once the list is empty.
 */
#include "shell/attention.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Attention, FlashesWhenShownAndInactiveBlinksWhenHidden) {
    struct Case {
        bool shown, active;
        Attention expected;
    };
    // A hidden window blinks the tray whether active or not; only shown and active asks for
    // nothing.
    for (const Case& c : {Case{true, false, Attention::Flash},
                          Case{false, false, Attention::TrayBlink},
                          Case{false, true, Attention::TrayBlink},
                          Case{true, true, Attention::None}}) {
        EXPECT_EQ(attentionFor(c.shown, c.active), c.expected)
            << "shown " << c.shown << " active " << c.active;
    }
}

TEST(RosterBlink, RunsEveryStepNewestFirst) {
    GuiState gui;
    std::vector<int> order;
    gui.blinkList = makeCell(std::vector<BlinkEntry>{{{}, [&] { order.push_back(2); }},
                                                     {{}, [&] { order.push_back(1); }}});
    rosterBlinkTick(gui);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    *gui.blinkList = {};
    rosterBlinkTick(gui);
    EXPECT_EQ(order.size(), 2u);
}

}  // namespace
}  // namespace qm
