#ifndef TESTS_ENV_HELDCLOCK_H
#define TESTS_ENV_HELDCLOCK_H

// A test's hold on the host's clock (env::System::setClockForTesting): while a HeldClock lives,
// getCurrentTimeMillis, and every time the system takes from now, reads the instant the test
// gave, which moves only when the test moves it. A test that compares values read at two instants
// holds the clock, so that a loaded machine, on which seconds pass between the two, cannot change
// what they show.
//
// Threads: one HeldClock at a time in a process, made and ended on the test's thread; the clock
// may be read on any thread meanwhile.

#include "env/System.h"

#include <atomic>

namespace envtest {

class HeldClock {
public:
    // Holds the clock at what it reads now.
    HeldClock() : HeldClock(env::System::getCurrentTimeMillis()) {}
    // Holds the clock at `millis` (the platform's scale: milliseconds since 1970 on Linux).
    explicit HeldClock(unsigned long long millis) {
        s_Now.store(millis);
        env::System::setClockForTesting(&read);
    }
    // The host's clock again.
    ~HeldClock() { env::System::setClockForTesting(nullptr); }
    HeldClock(const HeldClock&) = delete;
    HeldClock& operator=(const HeldClock&) = delete;

    unsigned long long now() const { return s_Now.load(); }
    void set(unsigned long long millis) { s_Now.store(millis); }
    void advance(unsigned long long millis) { s_Now.fetch_add(millis); }

private:
    static unsigned long long read() { return s_Now.load(); }
    static inline std::atomic<unsigned long long> s_Now{0};
};

} // namespace envtest

#endif // TESTS_ENV_HELDCLOCK_H
