#ifndef TESTS_CIM_HELDQUEUECLOCK_H
#define TESTS_CIM_HELDQUEUECLOCK_H

// A test's hold on the clock by which the indication queue times its waits for room, a server's
// stall and its traces (cim::prov::IndicationQueue::setClockForTesting): while it lives the queue
// reads the instant the hold began, moved only by the test, so that a loaded machine cannot make
// a stall of a held delivery come early, and a test makes one come at once.
//
// Threads: one at a time in a process, made and ended on the test's thread; the clock may be read
// on any thread meanwhile.

#include "cim/prov/IndicationQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace cimtest {

class HeldQueueClock {
public:
    // Holds the clock at the queue's own reading of now (a monotonic clock's milliseconds).
    HeldQueueClock() {
        s_Now.store(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count()));
        cim::prov::IndicationQueue::setClockForTesting(&read);
    }
    ~HeldQueueClock() { cim::prov::IndicationQueue::setClockForTesting(nullptr); }
    HeldQueueClock(const HeldQueueClock&) = delete;
    HeldQueueClock& operator=(const HeldQueueClock&) = delete;

    void advance(std::uint64_t milliseconds) { s_Now.fetch_add(milliseconds); }

private:
    static std::uint64_t read() { return s_Now.load(); }
    static inline std::atomic<std::uint64_t> s_Now{0};
};

} // namespace cimtest

#endif // TESTS_CIM_HELDQUEUECLOCK_H
