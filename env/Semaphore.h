#ifndef ENV_SEMAPHORE_H
#define ENV_SEMAPHORE_H

// A condition variable used with an env::Lock on the env::Mutex that guards the waited-for state.
// Despite its name it keeps no count: a notification with no waiter is lost, and callers wait in
// a loop over their own predicate.
//
// Threads: safe for concurrent use. Not copyable.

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

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

} // namespace env

#endif // ENV_SEMAPHORE_H
