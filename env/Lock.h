#ifndef ENV_LOCK_H
#define ENV_LOCK_H

// Scoped lock over an env::Mutex: locks it in the constructor, unlocks it in the destructor (also
// when an exception passes). A null mutex gives a lock that holds nothing and does nothing.
//
// Usage:   env::Lock lock(&m_Mutex);
//
// Threads: a scoped object of one thread.

#include "env/Mutex.h"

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

} // namespace env

#endif // ENV_LOCK_H
