#pragma once
// Driving a real program through the X server, as a person would, for the end-to-end tests (run
// under a private X server): xdotool for windows, keys, typing and clicks, ImageMagick's import
// for screenshots.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// Runs xdotool with the arguments and gives its first line of output (an id, a name), if any.
std::optional<std::string> xdo(std::vector<std::string> args);

// The id of a visible window whose name matches the regular expression, waiting up to `limit`.
std::optional<std::string> waitWindow(const std::string& pattern, std::chrono::milliseconds limit);

// Whether no visible window matches the pattern any more, waiting up to `limit`.
bool waitWindowGone(const std::string& pattern, std::chrono::milliseconds limit);

// Gives `window` the keyboard focus, then presses the keys (xdotool names, e.g. "Return").
void pressKeys(const std::string& window, const std::vector<std::string>& keys);
// Types `text` into whatever has the focus.
void typeText(const std::string& text);
// Clicks (or double-clicks) the left button at x, y relative to the window's top-left corner.
void clickAt(const std::string& window, int x, int y, bool twice = false);

// The window's size (width, height).
std::pair<int, int> windowSize(const std::string& window);

// A screenshot of the whole screen, saved as `path`.
void screenshot(const std::string& path);

}  // namespace qm::test
