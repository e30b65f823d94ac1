/*
 * Drives windows, keys and the mouse by running xdotool as a child process for each step and
 * reading its output. The waits poll every 100 ms until a deadline; screenshots run ImageMagick's
 * import.
 */
#include "desktop.h"

#include <thread>

#include "prosody_process.h"

namespace qm::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::optional<std::string> xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ChildProcess p(std::move(args), true);
    auto line = p.readLine(3000ms);
    // Waits up to 300 × 10 ms = 3 s for xdotool to end, so the next step does not start while this
    // one is still running.
    for (int i = 0; i < 300 && p.running(); ++i) std::this_thread::sleep_for(10ms);
    return line;
}

std::optional<std::string> waitWindow(const std::string& pattern, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // A do-while, so the search runs at least once even with a zero limit.
    do {
        if (auto id = xdo({"search", "--onlyvisible", "--name", pattern}); id && !id->empty())
            return id;
        std::this_thread::sleep_for(100ms);
    } while (Clock::now() < deadline);
    return std::nullopt;
}

bool waitWindowGone(const std::string& pattern, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    do {
        auto id = xdo({"search", "--onlyvisible", "--name", pattern});
        // No output, or an empty line, means no matching window.
        if (!id || id->empty()) return true;
        std::this_thread::sleep_for(100ms);
    } while (Clock::now() < deadline);
    return false;
}

void pressKeys(const std::string& window, const std::vector<std::string>& keys) {
    xdo({"windowfocus", "--sync", window});
    // Each key is a separate xdotool run, and each run is waited for by `xdo`.
    for (const auto& key : keys) xdo({"key", "--delay", "30", key});
}

void typeText(const std::string& text) { xdo({"type", "--delay", "15", text}); }

void clickAt(const std::string& window, int x, int y, bool twice) {
    xdo({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)});
    if (twice)
        xdo({"click", "--repeat", "2", "--delay", "80", "1"});
    else
        xdo({"click", "1"});
}

std::pair<int, int> windowSize(const std::string& window) {
    // "Geometry: 710x400" is the third line of getwindowgeometry; --shell gives WIDTH= and HEIGHT=.
    ChildProcess p({"xdotool", "getwindowgeometry", "--shell", window}, true);
    int width = 0, height = 0;
    // Reads until no line comes within 3 s; a field that never appears stays 0.
    while (auto line = p.readLine(3000ms)) {
        if (line->rfind("WIDTH=", 0) == 0) width = std::stoi(line->substr(6));
        if (line->rfind("HEIGHT=", 0) == 0) height = std::stoi(line->substr(7));
    }
    return {width, height};
}

void screenshot(const std::string& path) {
    ChildProcess p({"import", "-window", "root", path}, false);
    // Waits up to 100 × 50 ms = 5 s for import to finish writing the file.
    for (int i = 0; i < 100 && p.running(); ++i) std::this_thread::sleep_for(50ms);
}

}  // namespace qm::test
