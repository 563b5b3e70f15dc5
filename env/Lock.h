#ifndef ENV_LOCK_H
#define ENV_LOCK_H

// Scoped lock over an env::Mutex: locks it in the constructor, unlocks it in the destructor (also
// when an exception passes). A null mutex gives a lock that holds nothing and does nothing.
//
// Usage:   env::Lock lock(&m_Mutex);
//
// Threads: a scoped object of one thread.

#include "env/Mutex.h"

#include <chrono>

namespace env {

class QVK_SCOPED_CAPABILITY Lock {
public:
    explicit Lock(Mutex* mutex) QVK_ACQUIRE(mutex) : m_Mutex(mutex) {
        if (m_Mutex != nullptr)
            m_Mutex->lock();
    }
    ~Lock() QVK_RELEASE() {
        if (m_Mutex != nullptr)
            m_Mutex->unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // The mutex this lock holds, or null; for env::Semaphore.
    Mutex* getLock() const { return m_Mutex; }

private:
    Mutex* m_Mutex;
};

// Scoped lock over an env::Mutex that waits for it only until `until` (steady clock): owns() tells
// whether it holds the mutex, which the destructor then unlocks. For a wait that must end in time
// whatever holds the mutex (a process's end). The thread-safety analysis counts the mutex as held
// in its scope: touch what it guards only once owns() said so.
//
// Threads: a scoped object of one thread.
class QVK_SCOPED_CAPABILITY TimedLock {
public:
    TimedLock(Mutex* mutex, std::chrono::steady_clock::time_point until) QVK_ACQUIRE(mutex)
        : m_Mutex(mutex), m_Owns(mutex != nullptr && mutex->lockUntil(until)) {}
    ~TimedLock() QVK_RELEASE() {
        if (m_Owns)
            m_Mutex->unlock();
    }
    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;

    bool owns() const { return m_Owns; }

private:
    Mutex* m_Mutex;
    bool const m_Owns;
};

} // namespace env

#endif // ENV_LOCK_H
