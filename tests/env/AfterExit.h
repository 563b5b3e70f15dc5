#ifndef TESTS_ENV_AFTEREXIT_H
#define TESTS_ENV_AFTEREXIT_H

// What a thread that still runs while the process ends finds. runThroughExit forks a child that
// runs `before` and then calls exit(0); once exit() has run every exit handler (the destructors of
// all objects of static storage duration, function-local ones included), the child runs `after`,
// from a destructor function of the test program, which the C library calls after those. An
// object that exit() destroyed is freed memory under `after`: AddressSanitizer reports it and the
// child ends by a signal or with a status other than 0. Deterministic, unlike a race between a
// thread and exit().
//
// Threads: call from the test's thread; `before` and `after` run in the child only. `after` may
// use what it captures (kept in an object exit() does not destroy), not the test program's own
// objects of static storage duration, which exit() has destroyed too.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <utility>

namespace envtest {

namespace afterexit {

// The child's `after`, made with new and never destroyed.
inline std::atomic<std::function<void()>*> g_After{nullptr};

// Each file that includes this header adds one such function; the first that runs takes `after`.
__attribute__((destructor, unused)) static void runAfterExit() {
    if (std::function<void()>* after = g_After.exchange(nullptr))
        (*after)();
}

}  // namespace afterexit

// The child's wait status (as waitpid gives it), or -1 when no child could be made.
inline int runThroughExit(std::function<void()> before, std::function<void()> after) {
    pid_t const child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        before();
        afterexit::g_After.store(new std::function<void()>(std::move(after)));
        std::exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

}  // namespace envtest

#endif  // TESTS_ENV_AFTEREXIT_H
