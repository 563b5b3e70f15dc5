#ifndef ENV_SEMAPHORE_H
#define ENV_SEMAPHORE_H

// A condition variable used with an env::Lock on the env::Mutex that guards the waited-for state.
// Despite its name it keeps no count: a notification with no waiter is lost, and callers wait in
// a loop over their own predicate.
//
// Threads: safe for concurrent use. Not copyable.

#include <chrono>
#include <memory>

namespace env {

class Lock;

class Semaphore {
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void notifyOne();
    void notifyAll();

    // Waits for a notification. The lock's mutex is released completely while waiting, also when
    // this thread holds it recursively, and re-taken to the same depth before returning.
    // Precondition: `lock` holds a mutex (a lock over a null mutex returns at once).
    void wait(Lock* lock);

    // As wait, for at most `seconds`. Returns true when woken, false when the time ran out.
    // 0 or negative seconds: returns false at once, the mutex stays held.
    bool timed_wait(Lock* lock, int seconds);
    // The same for at most `milliseconds`, for waits too short for whole seconds.
    bool timedWaitMillis(Lock* lock, int milliseconds);

    // Waits (as wait, in steps of timedWaitMillis) until `done()` holds or the steady clock
    // reaches `until`, whichever comes first; returns done(). `done` is called with the lock held.
    // A far `until` (time_point::max() included) waits in steps of about twelve days.
    template <class Done>
    bool waitUntil(Lock* lock, std::chrono::steady_clock::time_point until, Done done) {
        constexpr long long LONGEST_STEP_MS = 1LL << 30;
        while (!done()) {
            auto const left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return done();
            timedWaitMillis(lock, static_cast<int>(left < LONGEST_STEP_MS ? left : LONGEST_STEP_MS));
        }
        return true;
    }

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace env

#endif // ENV_SEMAPHORE_H
