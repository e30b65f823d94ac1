#pragma once
// Pictures of what a test shows, kept only when QM_SHOT_DIR names a folder for them. They are
// taken from the X server with ImageMagick's "import", as the end-to-end runs take theirs.

#include <gtest/gtest.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "gui_test.h"

namespace qm::test {

// Saves the screen's area of `window` to QM_SHOT_DIR/`name`.png.
inline void keepShot(wxWindow& window, const std::string& name) {
    const char* dir = std::getenv("QM_SHOT_DIR");
    if (!dir) return;
    // Without a window manager the toolkit may not know where a window stands: the window is put
    // at the corner and drawn in full first.
    if (window.IsTopLevel()) window.Move(0, 0);
    window.Raise();
    window.Refresh();
    pumpFor(std::chrono::milliseconds(800));
    const wxRect r = window.GetScreenRect();
    const std::string file = std::string(dir) + "/" + name + ".png";
    const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                                std::to_string(r.y) + " +repage '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace qm::test
