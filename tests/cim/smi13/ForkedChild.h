#ifndef TESTS_CIM_SMI13_FORKEDCHILD_H
#define TESTS_CIM_SMI13_FORKEDCHILD_H

// A forked child that runs the provider as a CIM server's provider process does and ends as that
// process ends (a real exit, its exit handlers and static destructors), watched by the test's
// process: the child's standard output and error are gathered, it reports lines through a pipe of
// its own ("say", one write per line, so that lines of several threads never interleave), and a
// child that does not end within its bound is killed (a failure, never a hang of the test). The
// child never uses GoogleTest: what it finds goes to the parent as report lines. A test of a
// process that is killed (SIGKILL, as an out-of-memory kill or a crash of the server ends a
// provider process) has the parent kill it at an instant its report gives (KillPlan).
//
// Threads: runForked forks the calling process; call it from the test's thread while no thread of
// a provider runs in the test's process.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cimtest {

inline int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// One line to the parent through `report`, in one write.
inline void say(int report, const std::string& line) {
    std::string const text = line + "\n";
    ssize_t const n = ::write(report, text.data(), text.size());
    (void)n;
}

// What one child run gave.
struct ChildRun {
    int status = -1;               // the waitpid status
    bool killed = false;           // did not end within its bound
    bool killedByPlan = false;     // killed as its KillPlan said
    std::string output;            // its standard output and error
    std::string report;            // the lines it reported
    std::string reportBeforeKill;  // with killedByPlan: the lines the parent had read when it killed
    int64_t stopNs = -1;           // when it reported "stop <ns>" (CLOCK_MONOTONIC), its first stop thread's start
    int64_t endNs = -1;            // its end: its output closed
};

// The text after "<key> " of the first report line that begins so; "" when none does.
inline std::string reported(const std::string& report, const std::string& key) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, key.size() + 1, key + " ") == 0)
            return line.substr(key.size() + 1);
    return "";
}

// When the parent kills the child on purpose, with SIGKILL: `delay` after the child reported the
// `lines`-th line that begins with "<key> " (lines 0: never), and `share` of the lines' pace so far
// more: the time from the first line that begins with "<since> " to that line, over `lines`. A share
// in [0, 1) so lands within the next line's interval when the child's lines come at a steady pace,
// whatever that pace (a release build's calls take a few milliseconds, a sanitizer build's on a
// loaded machine many more); a mean, since one interval of a pace may be twice the next. The times
// are the instants the child wrote the lines, which each ends with (monotonicNs, as its last word),
// not the parent's reads of them, which on a loaded machine come late and several lines at once; a
// line without one gives no pace (the kill then comes `delay` after the parent read the line).
struct KillPlan {
    std::string key;
    int lines = 0;
    std::chrono::milliseconds delay{0};
    double share = 0;
    std::string since;
};

// Calls `each` with every line of `report` that begins with "<key> " (without its line feed), in
// order, until it returns false.
template <typename Each>
void forEachLineBeginning(const std::string& report, const std::string& key, Each each) {
    std::string const head = key + " ";
    for (std::string::size_type at = 0; at < report.size();) {
        std::string::size_type const end = std::min(report.find('\n', at), report.size());
        if (report.compare(at, head.size(), head) == 0 && !each(std::string_view(report).substr(at, end - at)))
            return;
        at = end + 1;
    }
}

// How many lines of `report` begin with "<key> ".
inline int linesBeginning(const std::string& report, const std::string& key) {
    int count = 0;
    forEachLineBeginning(report, key, [&](std::string_view) {
        ++count;
        return true;
    });
    return count;
}

// The `n`-th line of `report` (1 first) that begins with "<key> "; "" when there are fewer.
inline std::string lineBeginning(const std::string& report, const std::string& key, int n) {
    std::string found;
    forEachLineBeginning(report, key, [&](std::string_view line) {
        if (--n > 0)
            return true;
        found = line;
        return false;
    });
    return found;
}

// The instant a paced line ends with (monotonicNs); -1 when its last word is not one.
inline int64_t instantEnding(const std::string& line) {
    std::string::size_type const space = line.rfind(' ');
    std::string const word = space == std::string::npos ? line : line.substr(space + 1);
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoll(word);
}

// When `kill` has the child killed, read at `now`, once `report` holds its `lines`-th line.
inline std::chrono::steady_clock::time_point killInstant(const std::string& report, const KillPlan& kill,
                                                         std::chrono::steady_clock::time_point now) {
    int64_t const at = instantEnding(lineBeginning(report, kill.key, kill.lines));
    int64_t const since = instantEnding(lineBeginning(report, kill.since, 1));
    if (kill.share <= 0 || at < 0 || since < 0 || since > at)
        return now + kill.delay;
    double const pace = static_cast<double>(at - since) / kill.lines;
    int64_t const target = at + static_cast<int64_t>(kill.share * pace) +
                           std::chrono::duration_cast<std::chrono::nanoseconds>(kill.delay).count();
    // The child's clock is CLOCK_MONOTONIC: the instant is placed on the steady clock by its
    // distance from now.
    return now + std::chrono::nanoseconds(target - monotonicNs());
}

// Forks a child that runs `child` with the write end of the report pipe; `child` ends the process
// itself (exit, _exit), and one that returns ends it with status 3. The child is killed when it
// has not ended `childBound` after its start, or `stopBound` after it reported "stop <ns>"; and
// as `kill` says, where it says so (only what the parent read before that kill is then in
// reportBeforeKill; what the pipe still held is read into `report`).
inline ChildRun runForked(const std::function<void(int report)>& child, std::chrono::seconds childBound,
                          std::chrono::seconds stopBound, const KillPlan& kill = KillPlan()) {
    int output[2];
    int report[2];
    if (::pipe(output) != 0)
        throw std::runtime_error("no pipe");
    if (::pipe(report) != 0)
        throw std::runtime_error("no pipe");
    std::fflush(nullptr);
    pid_t const pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("no fork");
    if (pid == 0) {
        ::close(output[0]);
        ::close(report[0]);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[1]);
        child(report[1]);
        ::_exit(3);
    }
    ::close(output[1]);
    ::close(report[1]);
    ChildRun run;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + childBound;
    Clock::time_point killAt = Clock::time_point::max();
    bool stopSeen = false;
    pollfd fds[2] = {{output[0], POLLIN, 0}, {report[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        Clock::time_point const now = Clock::now();
        if (!run.killedByPlan && now >= killAt) {
            run.reportBeforeKill = run.report;
            ::kill(pid, SIGKILL);
            run.killedByPlan = true;
        }
        Clock::time_point const wake = run.killedByPlan ? deadline : std::min(deadline, killAt);
        if (now >= deadline) {
            ::kill(pid, SIGKILL);
            run.killed = true;
            break;
        }
        // To the nanosecond, not poll's rounded milliseconds: a release build's calls take a few
        // milliseconds each, and a kill drawn within one comes when drawn.
        auto const left = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count();
        timespec const timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        int const ready = ::ppoll(fds, 2, &timeout, nullptr);
        if (ready < 0 && errno != EINTR)
            break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[4096];
            ssize_t const n = ::read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(p.fd);
                p.fd = -1;
                --open;
                continue;
            }
            (p.fd == output[0] ? run.output : run.report).append(buffer, static_cast<std::size_t>(n));
        }
        if (!stopSeen && run.report.find("stop ") != std::string::npos) {
            stopSeen = true;
            deadline = std::min(deadline, Clock::now() + stopBound);
        }
        if (kill.lines > 0 && killAt == Clock::time_point::max() && linesBeginning(run.report, kill.key) >= kill.lines)
            killAt = killInstant(run.report, kill, Clock::now());
    }
    run.endNs = monotonicNs();
    for (pollfd& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    std::string const stop = reported(run.report, "stop");
    if (!stop.empty())
        run.stopNs = std::stoll(stop);
    return run;
}

// How the child ended, what it reported and (the head and tail of) its output, for a failure's
// message.
inline std::string describe(const ChildRun& run) {
    std::ostringstream text;
    if (run.killed)
        text << "the child did not end within its bound and was killed; ";
    if (run.killedByPlan)
        text << "killed as planned; ";
    if (WIFEXITED(run.status))
        text << "exit status " << WEXITSTATUS(run.status);
    else if (WIFSIGNALED(run.status))
        text << "ended by signal " << WTERMSIG(run.status);
    constexpr std::size_t HEAD = 16384;
    constexpr std::size_t TAIL = 4096;
    text << "\nreported:\n" << run.report << "output:\n" << run.output.substr(0, HEAD);
    if (run.output.size() > HEAD)
        text << "\n...\n" << run.output.substr(std::max(HEAD, run.output.size() - TAIL));
    return text.str();
}

// Whether the child ended as a server's process ends: status 0, not killed, and no sanitizer
// report on its output.
inline bool endedCleanly(const ChildRun& run) {
    return !run.killed && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 &&
           run.output.find("Sanitizer") == std::string::npos && run.output.find("runtime error") == std::string::npos;
}

} // namespace cimtest

#endif // TESTS_CIM_SMI13_FORKEDCHILD_H
