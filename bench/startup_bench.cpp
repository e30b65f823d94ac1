// Start-up to the shown main window, and the memory of the shown window: the program next to a
// bare wxWidgets frame with the same widgets (bare_frame), interleaved in one run.
//
//   startup_bench PROGRAM BARE_FRAME [RUNS]      (under an X server, e.g. xvfb-run -a)
//
// Each run starts one of the two in a fresh folder whose "config" names a loopback version file
// announcing the program's own version, so the update check finds nothing to offer and no box
// comes before the window. The time is taken from just before the process is started to the
// X server's MapNotify of its top-level window titled "QuillMere" (watched on the root window);
// the resident set size (all of it, and the process's own anonymous part, which leaves out the
// shared libraries' pages) is read two seconds later, once the first drawing has settled. The two alternate in the order ABBA, so a
// drift of the machine's load falls on both alike, after one untimed start of the bare frame. RUNS
// (default 15) is the number of runs of each.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"
#include "session/version.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Sample {
    double startMs;
    double rssMb;
    double anonMb;  // the resident pages of the process's own: heap and anonymous mappings
};

bool isMainWindow(Display* display, Window window) {
    char* name = nullptr;
    bool found = XFetchName(display, window, &name) && name && std::strcmp(name, "QuillMere") == 0;
    if (name) XFree(name);
    return found;
}

// Waits for the MapNotify of a top-level window titled "QuillMere"; false after `limit`.
bool waitMapped(Display* display, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && isMainWindow(display, event.xmap.window)) return true;
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 5);
    }
    return false;
}

// One size line of /proc/PID/status ("VmRSS", "RssAnon"), in MB.
double statusMb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::optional<Sample> runOnce(Display* display, const std::string& program, const fs::path& folder) {
    XSync(display, False);
    while (XPending(display)) {
        XEvent skipped;
        XNextEvent(display, &skipped);
    }
    std::cout.flush();
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<Sample> sample;
    if (waitMapped(display, 20s)) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Drawing the window first maps the GL renderer and font caches; the size is read once
        // that has settled.
        std::this_thread::sleep_for(2000ms);
        sample = Sample{ms, statusMb(pid, "VmRSS"), statusMb(pid, "RssAnon")};
    }
    stop(pid);
    return sample;
}

struct Summary {
    double median, mean, stdev, min, max, rss, anon;
};

Summary summarise(std::vector<Sample> s) {
    std::vector<double> ms, rss, anon;
    for (auto& x : s) ms.push_back(x.startMs), rss.push_back(x.rssMb), anon.push_back(x.anonMb);
    std::sort(ms.begin(), ms.end());
    std::sort(rss.begin(), rss.end());
    std::sort(anon.begin(), anon.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    double var = 0;
    for (double x : ms) var += (x - mean) * (x - mean);
    return {ms[ms.size() / 2], mean, std::sqrt(var / ms.size()), ms.front(), ms.back(),
            rss[rss.size() / 2], anon[anon.size() / 2]};
}

unsigned short freePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

std::string loadavg() {
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: startup_bench PROGRAM BARE_FRAME [RUNS] (under an X server)\n";
        return 2;
    }
    const std::string programs[2] = {fs::absolute(argv[1]).string(), fs::absolute(argv[2]).string()};
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "startup_bench: no X display\n";
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    qm::test::LoopbackHttp versions;
    versions.serve("/version.txt",
                   qm::test::httpAnswer(std::string(qm::version) + " " + qm::version + "\n"));
    const fs::path folder = fs::temp_directory_path() / ("qm-startup-" + std::to_string(getpid()));
    fs::create_directories(folder);

    std::cout << "load average before: " << loadavg() << "\n";
    // The first GTK program on a fresh X server spends some 50 ms more in the toolkit's start,
    // loading the GL driver among other things; the runs after it do not. One untimed start of
    // the bare frame takes that, so it falls on neither of the two compared (the first timed
    // run being the program's).
    if (!runOnce(display, programs[1], folder)) {
        std::cerr << "startup_bench: " << programs[1] << " showed no window\n";
        fs::remove_all(folder);
        return 1;
    }
    std::vector<Sample> samples[2];
    for (int i = 0; i < 2 * runs; ++i) {
        const int which = (i % 4 == 0 || i % 4 == 3) ? 0 : 1;  // A B B A
        // A relay port of its own for each run, so no run waits on the last one's socket.
        std::ofstream(folder / "config")
            << "[Key \"server\" (Sub [Key \"version-url\" (Val \"" << versions.url("/version.txt")
            << "\"), Key \"local-port\" (Val \"" << freePort() << "\")])]\n";
        auto sample = runOnce(display, programs[which], folder);
        if (!sample) {
            std::cerr << "startup_bench: " << programs[which] << " showed no window\n";
            fs::remove_all(folder);
            return 1;
        }
        samples[which].push_back(*sample);
    }
    std::cout << "load average after:  " << loadavg() << "\n";
    fs::remove_all(folder);

    const char* names[2] = {"program", "bare frame"};
    Summary sums[2] = {summarise(samples[0]), summarise(samples[1])};
    std::printf("%-11s %5s %9s %9s %8s %8s %8s %9s %9s\n", "", "runs", "median", "mean", "stdev",
                "min", "max", "RSS", "RssAnon");
    for (int k = 0; k < 2; ++k)
        std::printf("%-11s %5zu %7.1fms %7.1fms %6.1fms %6.1fms %6.1fms %6.1fMB %6.1fMB\n",
                    names[k], samples[k].size(), sums[k].median, sums[k].mean, sums[k].stdev,
                    sums[k].min, sums[k].max, sums[k].rss, sums[k].anon);
    std::printf("program / bare frame: start-up %.2f (medians), RSS %.2f\n",
                sums[0].median / sums[1].median, sums[0].rss / sums[1].rss);
    return 0;
}
