#ifndef ENV_READWRITELOCK_H
#define ENV_READWRITELOCK_H

// A writer-preferring read/write lock: readers share it, a writer holds it alone, and from the
// moment a writer asks no new reader is admitted (a stream of writers can keep readers waiting).
// A release by a writer hands the lock to the next waiting writer, if any.
// Not re-entrant: a thread takes it at most once at a time.
//
// Threads: safe for concurrent use. Every obtain must be matched by one release of the same kind.

#include "env/Mutex.h"
#include "env/Semaphore.h"

namespace env {

class ReadWriteLock {
public:
    ReadWriteLock();
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void obtainReadLock();
    void releaseReadLock();
    void obtainWriteLock();
    void releaseWriteLock();

    // True while a writer holds the lock or waits for it.
    bool isWriteLocked();
    // True while a reader holds the lock.
    bool isReadLocked();
    bool isLocked();

    // Test hook: writers holding the lock or queued for it (the queue grows before they block).
    int writersForTesting();
    // Test hook: readers blocked in obtainReadLock (counted under the mutex the wait releases).
    int readersWaitingForTesting();

private:
    int m_ReadCount;         // readers holding; guarded by m_Mutex
    int m_WriteCount;        // writers holding or waiting; guarded by m_Mutex
    int m_WriterHandOffs;    // hand-overs granted to waiting writers, not yet taken; m_Mutex
    int m_ReadersWaiting;    // readers blocked in obtainReadLock; guarded by m_Mutex
    Mutex m_Mutex;           // guards the counts; built first, destroyed last
    Semaphore m_WriterSemaphore;  // where writers wait
    Semaphore m_ReaderSemaphore;  // where readers wait
};

} // namespace env

#endif // ENV_READWRITELOCK_H
