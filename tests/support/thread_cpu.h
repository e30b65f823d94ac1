#pragma once
// CPU time used by a named thread of this process (as set with pthread_setname_np), for tests
// and benchmarks that show what a background thread costs.

#include <chrono>
#include <string>

namespace qm::test {

// The CPU time used so far by the threads of this process named `name`, summed; zero when there
// are none.
std::chrono::nanoseconds threadCpuTime(const std::string& name);

}  // namespace qm::test
