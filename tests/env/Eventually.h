#ifndef TESTS_ENV_EVENTUALLY_H
#define TESTS_ENV_EVENTUALLY_H

// Waiting in a test for what another thread or process makes happen: the test polls for the
// outcome itself, and the only time in it is a guard against a hang, far above what a loaded
// two-core machine takes under the sanitizers. A test never waits a fixed time for an event, nor
// sleeps to put two threads in order.

#include <chrono>
#include <thread>

namespace envtest {

// How long a test waits for an event before it takes the wait for a hang.
constexpr std::chrono::seconds HANG_GUARD{120};

// Polls `done` until it holds; false only when it still does not hold after `guard`.
template <class Done>
bool eventually(Done&& done, std::chrono::steady_clock::duration guard = HANG_GUARD) {
    auto const deadline = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace envtest

#endif // TESTS_ENV_EVENTUALLY_H
