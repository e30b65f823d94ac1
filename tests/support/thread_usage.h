#pragma once
// What a named thread of this process (named with pthread_setname_np) has used, for tests and
// benchmarks that show what a background thread costs and whether it sleeps when idle.

#include <chrono>
#include <string>

namespace qm::test {

// The CPU time used so far by the threads of this process named `name`, summed; zero when there
// are none.
std::chrono::nanoseconds threadCpuTime(const std::string& name);

// How many times those threads have blocked so far (their voluntary context switches), summed.
long threadSleeps(const std::string& name);

}  // namespace qm::test
