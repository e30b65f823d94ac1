// The memory of the running program with open rooms: resident set size signed in with no room,
// then with N rooms opened (default 50), each with a line of history.
//
//   rooms_memory PROGRAM [N]      (under an X server, e.g. xvfb-run -a)
//
// The program runs at a desk of its own (tests/app/local_desk.h): signed in through its login
// dialog, the played service then puts the seller into N visitors' rooms one after another, as a
// colleague's transfer would; the program opens a page for each and asks for its history and
// bills. Once every room has asked for its bills (and a settling pause) the size is read again.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "desktop.h"
#include "local_desk.h"

namespace fs = std::filesystem;
using namespace qm::test;
using namespace std::chrono_literals;

namespace {

// One size line of /proc/PID/status ("VmRSS", "RssAnon"), in MB.
double statusMb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

std::string loadavg() {
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

int fail(const std::string& why) {
    std::cerr << "rooms_memory: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !ProsodyServer::installed()) {
        std::cerr << "usage: rooms_memory PROGRAM [N] (needs prosody, python3, xdotool, an X display)\n";
        return 2;
    }
    const int rooms = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const fs::path folder = fs::temp_directory_path() / ("qm-rooms-" + std::to_string(getpid()));
    std::cout << "load average before: " << loadavg() << std::endl;
    struct Size {
        double rss = 0, anon = 0;
    } shown, none, open;
    auto size = [](pid_t pid) { return Size{statusMb(pid, "VmRSS"), statusMb(pid, "RssAnon")}; };
    {
        LocalDesk desk(fs::absolute(argv[1]).string(), folder);
        if (!desk.start(20000ms)) return fail("the main window did not show");
        std::this_thread::sleep_for(2000ms);
        shown = size(desk.pid());
        auto login = desk.openLogin();
        if (!login) return fail("no login dialog");
        desk.fillLogin(*login);
        pressKeys(*login, {"Return"});
        for (const char* method : {"clientOnline", "sellerOnline", "sellerOnline"})
            if (!desk.service().takeCall(method, 10000ms)) return fail(std::string("no ") + method);
        std::this_thread::sleep_for(2000ms);
        none = size(desk.pid());

        for (int i = 0; i < rooms; ++i) {
            const std::string ids = "5 2 " + std::to_string(1000 + i);
            desk.service().command("arrive " + ids + " Visitor " + std::to_string(i + 1) + "@web");
            desk.service().command("write " + ids + " Hello, I have a question about green tea.");
            desk.service().command("open " + ids);
        }
        for (int i = 0; i < rooms; ++i)
            if (!desk.service().takeCall("sellerGetBills", 20000ms))
                return fail("only " + std::to_string(i) + " rooms opened");
        std::this_thread::sleep_for(3000ms);
        open = size(desk.pid());
    }
    fs::remove_all(folder);
    std::cout << "load average after:  " << loadavg() << "\n";
    std::printf("%-28s %9s %9s\n", "", "RSS", "RssAnon");
    std::printf("%-28s %6.1f MB %6.1f MB\n", "shown, signed out", shown.rss, shown.anon);
    std::printf("%-28s %6.1f MB %6.1f MB\n", "signed in, no room open", none.rss, none.anon);
    std::printf("%-28s %6.1f MB %6.1f MB\n", ("with " + std::to_string(rooms) + " rooms open").c_str(),
                open.rss, open.anon);
    std::printf("the rooms cost %.1f MB (RSS), %.2f MB a room\n", open.rss - none.rss,
                (open.rss - none.rss) / rooms);
    return 0;
}
