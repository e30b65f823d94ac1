#pragma once
// A child program for tests, in a process group of its own, with optional pipes to its standard
// input and from its standard output. Destroying it ends the whole group, so nothing is left
// behind even when a test fails half-way.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

class ChildProcess {
public:
    // Starts argv[0] (looked up on PATH) with the arguments; stdin and stdout are pipes when
    // asked, otherwise /dev/null; stderr goes to `errorFile` when given, else /dev/null.
    ChildProcess(std::vector<std::string> argv, bool pipes, const std::string& errorFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // How the child ended, once running() has seen it end: its exit status, or -1 for a signal.
    std::optional<int> exitStatus() const { return exitStatus_; }
    // Writes one line to the child's standard input.
    bool writeLine(const std::string& line);
    // The next line of the child's standard output, or nothing at its end or after `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit);
    // The next line starting with `prefix`, skipping others, within `limit`.
    std::optional<std::string> waitLine(const std::string& prefix, std::chrono::milliseconds limit);
    // SIGTERM to the group, then SIGKILL once `grace` has passed; reaps the child.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
};

// Whether a program can be found on PATH.
bool onPath(const std::string& program);

// A TCP port on 127.0.0.1 that was free a moment ago.
unsigned short freeLoopbackPort();

// Waits until something accepts on 127.0.0.1:port; false after `limit`.
bool waitAccepting(unsigned short port, std::chrono::milliseconds limit);

}  // namespace qm::test
