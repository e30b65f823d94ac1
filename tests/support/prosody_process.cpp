/*
 * Runs helper programs for tests as children in process groups of their own, with optional
 * line-based pipes, and adds small loopback port helpers. The constructor forks and execs, and
 * readLine keeps partial output in buffered_ between calls, so readLine and waitLine read one
 * shared stream and lines that waitLine skips are gone. running() reaps a child that has ended and
 * records exitStatus_. stop() signals the whole group by negative pid and reaps it, and the
 * destructor calls stop() before closing the pipe ends. freeLoopbackPort and waitAccepting let a
 * test choose a port for a server and then poll until the server listens on it.
 */
#include "prosody_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace qm::test {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(std::vector<std::string> argv, bool pipes, const std::string& errorFile) {
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    // Both pipes carry O_CLOEXEC so the parent's ends do not leak into the exec'd program; dup2
    // onto 0 and 1 clears the flag on the copies the child keeps.
    if (pipes && (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe failed");
    // argv is held by value, so its strings stay alive while execvp reads the char* array built
    // from them; the array ends in nullptr as execvp requires.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Child and parent both call setpgid, so the group exists before either goes on, whichever
        // runs first; kill(-pid_) in stop() then reaches the child and anything it started.
        setpgid(0, 0);
        int devnull = open("/dev/null", O_RDWR);
        dup2(pipes ? inPipe[0] : devnull, 0);
        dup2(pipes ? outPipe[1] : devnull, 1);
        int err = errorFile.empty() ? devnull
                                    : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // If errorFile cannot be opened, stderr falls back to /dev/null instead of staying the
        // test's own stderr.
        dup2(err < 0 ? devnull : err, 2);
        execvp(args[0], args.data());
        // _exit skips the parent's atexit handlers and stdio flushing in the forked copy; 127 is
        // the shell's status for a command that could not be run.
        _exit(127);
    }
    setpgid(pid_, pid_);
    // The parent keeps only the write end of the child's stdin and the read end of its stdout;
    // closing the other ends is what lets readLine see end of file once the child exits.
    if (pipes) {
        close(inPipe[0]);
        close(outPipe[1]);
        in_ = inPipe[1];
        out_ = outPipe[0];
    }
}

ChildProcess::~ChildProcess() {
    stop(std::chrono::milliseconds(1000));
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG makes this a poll. Once the child is reaped the pid is cleared, so later calls and
    // stop() do nothing, and exitStatus_ is -1 when a signal ended it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

bool ChildProcess::writeLine(const std::string& line) {
    if (in_ < 0) return false;
    // Loops because write may take only part of the text; EINTR retries, and a zero or failing
    // write returns false.
    std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        // A complete line already buffered is returned first, without touching the pipe, and its
        // newline is dropped; with "a\nb" buffered, this returns "a" and keeps "b" until its
        // newline arrives.
        auto nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // A poll timeout or error loops back, so the deadline check above decides, with the
        // remaining time worked out again on each pass.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error ends the stream; a last line without a newline stays in
        // buffered_ and is not returned.
        if (n <= 0) return std::nullopt;
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> ChildProcess::waitLine(const std::string& prefix,
                                                  std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // Each readLine gets only the time left, so all the skipped lines together fit within limit;
    // rfind(prefix, 0) is a starts-with test, so an empty prefix matches the first line.
    while (Clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        auto line = readLine(left);
        if (!line) return std::nullopt;
        if (line->rfind(prefix, 0) == 0) return line;
    }
    return std::nullopt;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    // SIGTERM goes to the whole group through the negative pid; the child is then polled every 10
    // ms until grace runs out.
    kill(-pid_, SIGTERM);
    const auto deadline = Clock::now() + grace;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            kill(-pid_, SIGKILL);  // whatever the child left in its group
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid_, SIGKILL);
    // After SIGKILL the blocking waitpid reaps the child; stop() leaves exitStatus_ as it was on
    // both paths.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// Splits PATH at each colon and tests each directory plus "/" plus program for execute permission,
// using /usr/bin:/bin when PATH is unset; the <= bound makes a trailing colon, or an empty PATH,
// yield one more empty entry, which tests "/program".
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= all.size()) {
        auto end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Binding port 0 makes the kernel pick an unused port, which getsockname reads back; the socket is
// closed before returning, so the port is only likely to be free when the caller binds it.
unsigned short freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free loopback port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

// Uses a fresh socket for each attempt, so a socket whose connect failed is never reused, and
// retries every 20 ms until a connect succeeds or the deadline passes.
bool waitAccepting(unsigned short port, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace qm::test
