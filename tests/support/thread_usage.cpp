#include "thread_usage.h"

#include <dirent.h>
#include <time.h>

#include <fstream>
#include <functional>

namespace qm::test {
namespace {

// Calls `each` with the /proc folder and the id of every thread of this process named `name`.
void forThreadsNamed(const std::string& name,
                     const std::function<void(const std::string& folder, int tid)>& each) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    while (dirent* e = ::readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const std::string folder = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(folder + "/comm");
        std::string found;
        std::getline(comm, found);
        if (found == name) each(folder, std::stoi(e->d_name));
    }
    ::closedir(tasks);
}

}  // namespace

std::chrono::nanoseconds threadCpuTime(const std::string& name) {
    std::chrono::nanoseconds total{0};
    forThreadsNamed(name, [&](const std::string&, int tid) {
        // Linux's CPU clock of one thread, addressed by its id (per-thread, scheduler time).
        const clockid_t clock = (~static_cast<clockid_t>(tid) << 3) | 6;
        timespec t{};
        if (::clock_gettime(clock, &t) == 0)
            total += std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    });
    return total;
}

long threadSleeps(const std::string& name) {
    long total = 0;
    forThreadsNamed(name, [&](const std::string& folder, int) {
        std::ifstream status(folder + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    });
    return total;
}

}  // namespace qm::test
