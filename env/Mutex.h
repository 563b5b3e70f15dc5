#ifndef ENV_MUTEX_H
#define ENV_MUTEX_H

// A recursive mutex: the thread that holds it may lock it again; it is free when every lock has
// been released. Taken only through env::Lock (scoped); env::Semaphore waits release it fully.
//
// Every mutex carries its rank in the system's lock order (env/LockRank.h); the test builds check
// the order on every lock.
//
// Threads: safe for concurrent use. Not copyable: each object owns its mutex.

#include "env/LockRank.h"
#include "env/ThreadSafety.h"

#include <chrono>
#include <cstddef>

namespace env {

class Lock;
class Semaphore;
class TimedLock;

// A capability for clang's thread-safety analysis: fields name it in QVK_GUARDED_BY. The analysis
// does not model re-entry; code that re-locks a mutex it holds says so where it does.
class QVK_CAPABILITY("mutex") Mutex {
public:
    explicit Mutex(LockRank rank);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    friend class Lock;
    friend class Semaphore;
    friend class TimedLock;

    // Check the rank (LockRanks), then take or release the platform's mutex (lockNative and
    // unlockNative, in the platform source).
    void lock() QVK_ACQUIRE();
    void unlock() QVK_RELEASE();
    void lockNative();
    void unlockNative();
    // As lock(), unless the steady clock reaches `until` first: true when the mutex is held (then
    // released by unlock()), false with nothing held. For the few waits that must stay bounded (a
    // process's end); it tries in steps of a millisecond, not queued behind the other waiters.
    bool lockUntil(std::chrono::steady_clock::time_point until) QVK_TRY_ACQUIRE(true);
    bool tryLockNative();
    // The thread library's mutex, held in place (no allocation per mutex). The platform source
    // checks that it fits.
    void* native() { return static_cast<void*>(m_Storage); }

    static constexpr std::size_t STORAGE_SIZE = 64;
    alignas(16) unsigned char m_Storage[STORAGE_SIZE];
    // Recursion depth of the owning thread; read and written only by the thread holding the mutex.
    int m_Depth;
    LockRank m_Rank;
};

} // namespace env

#endif // ENV_MUTEX_H
