// The real program started in a fresh folder whose "config" holds one value that start-up reads
// and cannot use: it shows why in a box captioned with its file name, without its main window,
// and once the box is closed it ends with status 1 (not by a signal on the way out). Run under
// an X server (xvfb-run).
//
// The server port is read as the relay starts, before the GUI toolkit is used; every other
// setting is read by the settings check that runs before the main window is built, so each row
// below ends there, whichever section its value belongs to and however late the program would
// first use it. A sanitizer's report on the way out is a failure of its own, whatever the status:
// UndefinedBehaviorSanitizer, for one, ends the program with status 1 by default.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "desktop.h"
#include "http_server.h"
#include "prosody_process.h"
#include "session/version.h"

// Last: its macros (None, Bool, Status) would rewrite names in the headers above.
#include <X11/Xlib.h>

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const fs::path kProgram = QM_PROGRAM;

// The ids of the shown windows whose title is exactly `title` (xdotool's own search ignores case,
// and the box's caption differs from the main window's title only in case).
std::vector<std::string> windowsTitled(const std::string& title) {
    std::vector<std::string> ids;
    ChildProcess search({"xdotool", "search", "--onlyvisible", "--name", "."}, true);
    while (auto id = search.readLine(3000ms)) {
        ChildProcess name({"xdotool", "getwindowname", *id}, true);
        if (name.readLine(3000ms) == title) ids.push_back(*id);
    }
    return ids;
}

std::optional<std::string> waitTitled(const std::string& title, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    do {
        if (auto ids = windowsTitled(title); !ids.empty()) return ids.front();
        std::this_thread::sleep_for(100ms);
    } while (Clock::now() < deadline);
    return std::nullopt;
}

// A report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer.
bool holdsSanitizerReport(const std::string& log) {
    return log.find("Sanitizer") != std::string::npos ||
           log.find("runtime error:") != std::string::npos;
}

bool waitEnd(ChildProcess& app, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (app.running()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The X server resets itself whenever its last client leaves and drops whoever connects during
// the reset; with no window of its own, this test would leave the server empty between two
// programs, and the second could then not start its GUI. One connection, kept open, prevents it.
void keepXServerUp() {
    static Display* const held = XOpenDisplay(nullptr);
    ASSERT_NE(held, nullptr) << "no X server (run under xvfb-run)";
}

// A fresh folder with a "config" that is sound apart from `extra`: the update check finds this
// very version on a loopback server, so it shows nothing.
class StartFailure : public testing::Test {
protected:
    StartFailure() {
        keepXServerUp();
        updates_.serve("/version.txt",
                       httpAnswer(std::string(qm::version) + " " + qm::version + "\n"));
    }
    ~StartFailure() override {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        for (const fs::path& folder : folders_) fs::remove_all(folder, ignored);
    }

    // Starts the program in a new folder whose configuration ends with `extra` (entries, or "").
    std::unique_ptr<ChildProcess> start(const std::string& extra) {
        const fs::path folder =
            fs::temp_directory_path() /
            ("qm-start-failure-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_));
        fs::remove_all(folder);
        fs::create_directories(folder);
        folders_.push_back(folder);
        std::ofstream(folder / "config")
            << "[Key \"server\" (Sub [Key \"version-url\" (Val \"" << updates_.url("/version.txt")
            << "\"), Key \"local-port\" (Val \"" << freeLoopbackPort() << "\")])"
            << (extra.empty() ? "" : ", " + extra) << "]\n";
        fs::current_path(folder);
        return std::make_unique<ChildProcess>(std::vector<std::string>{kProgram.string()}, false,
                                              (folder / "program.log").string());
    }

    // What the last program started wrote to its standard error.
    std::string lastLog() const {
        std::ifstream log(folders_.back() / "program.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

private:
    LoopbackHttp updates_;
    int runs_ = 0;
    std::vector<fs::path> folders_;
};

TEST_F(StartFailure, AnUnusableValueGivesItsBoxThenStatusOne) {
    struct Row {
        const char* read;   // where start-up reads the value
        const char* entry;  // the configuration entry that spoils it
    };
    const Row rows[] = {
        {"server port, read as the relay starts",
         R"(Key "server" (Sub [Key "port" (Val "none")]))"},
        {"server version-url, a text that is a section",
         R"(Key "server" (Sub [Key "version-url" (Sub [])]))"},
        {"server ping, a number that is not one",
         R"(Key "server" (Sub [Key "ping" (Val "often")]))"},
        {"strings tbicon-tip, a text that is a section",
         R"(Key "strings" (Sub [Key "tbicon-tip" (Sub [])]))"},
        {"interface blink-period, a number that is not one",
         R"(Key "interface" (Sub [Key "blink-period" (Val "fast")]))"},
        {"interface message, a template otherwise first read at a visitor's chat line",
         R"(Key "interface" (Sub [Key "message" (Sub [])]))"},
        {"sounds client-online, otherwise first read when a visitor asks for a seller",
         R"(Key "sounds" (Sub [Key "client-online" (Sub [])]))"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.read);
        auto app = start(row.entry);
        auto box = waitTitled(kProgram.filename().string(), 15000ms);
        ASSERT_TRUE(box.has_value())
            << "no box captioned with the program's file name; the "
            << (app->running() ? "program runs" : "program ended") << ", its errors:\n"
            << lastLog();
        EXPECT_TRUE(windowsTitled("QuillMere").empty()) << "the main window shows with the box";
        pressKeys(*box, {"Return"});
        ASSERT_TRUE(waitEnd(*app, 10000ms)) << "still running after the box was closed";
        EXPECT_EQ(app->exitStatus(), 1) << "(-1: ended by a signal)";
        EXPECT_FALSE(holdsSanitizerReport(lastLog())) << lastLog();
    }
}

// The folder without a spoilt value starts the program as usual, so each box above is its value's.
TEST_F(StartFailure, WithoutAnUnusableValueTheMainWindowShows) {
    auto app = start("");
    EXPECT_TRUE(waitTitled("QuillMere", 15000ms).has_value());
    EXPECT_TRUE(windowsTitled(kProgram.filename().string()).empty());
}

}  // namespace
}  // namespace qm::test
