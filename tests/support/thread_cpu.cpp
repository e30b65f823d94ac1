/*
 * Sums the CPU time of the threads of this process whose comm matches name. Each entry under
 * /proc/self/task is a thread id, its comm file holds the thread's name, and that id selects the
 * thread's CPU clock.
 */
#include "thread_cpu.h"

#include <dirent.h>
#include <time.h>

#include <fstream>

namespace qm::test {

std::chrono::nanoseconds threadCpuTime(const std::string& name) {
    std::chrono::nanoseconds total{0};
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return total;
    while (dirent* e = ::readdir(tasks)) {
        // Skips "." and "..".
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string found;
        std::getline(comm, found);
        // comm is compared whole, and Linux truncates thread names to 15 characters, so a longer
        // name never matches.
        if (found != name) continue;
        // Linux's CPU clock of one thread, addressed by its id (per-thread, scheduler time).
        const auto tid = static_cast<clockid_t>(std::stoi(e->d_name));
        timespec t{};
        // A thread that ends between the directory read and this call makes clock_gettime fail and
        // adds nothing.
        if (::clock_gettime((~tid << 3) | 6, &t) == 0)
            total += std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
    ::closedir(tasks);
    return total;
}

}  // namespace qm::test
