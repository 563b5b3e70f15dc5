#ifndef ENV_READWRITELOCK_H
#define ENV_READWRITELOCK_H

// A writer-preferring read/write lock: readers share it, a writer holds it alone, and from the
// moment a writer asks no new reader is admitted (a stream of writers can keep readers waiting).
// A release by a writer hands the lock to the next waiting writer, if any.
// Not re-entrant: a thread takes it at most once at a time.
//
// Taken only through the scoped guards env::ReadLock (shared) and env::WriteLock (exclusive),
// which release it on every path, exceptions included:
//
//   env::ReadLock read(m_RWLock);    // readers
//   env::WriteLock write(m_RWLock);  // the writer
//
// The lock carries its rank in the system's lock order (env/LockRank.h), checked in the test
// builds when a thread asks for it.
//
// Threads: safe for concurrent use.

#include "env/LockRank.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/ThreadSafety.h"

#include <chrono>

namespace env {

class ReadLock;
class TimedReadLock;
class WriteLock;

class QVK_CAPABILITY("read/write lock") ReadWriteLock {
public:
    explicit ReadWriteLock(LockRank rank);
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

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
    friend class ReadLock;
    friend class TimedReadLock;
    friend class WriteLock;

    // Every obtain is matched by one release of the same kind: the guards make sure of it.
    void obtainReadLock() QVK_ACQUIRE_SHARED();
    // As obtainReadLock, unless the steady clock reaches `until` first: true when obtained, false
    // with nothing held.
    bool obtainReadLockUntil(std::chrono::steady_clock::time_point until);
    void releaseReadLock() QVK_RELEASE_SHARED();
    void obtainWriteLock() QVK_ACQUIRE();
    void releaseWriteLock() QVK_RELEASE();

    LockRank m_Rank;
    Mutex m_Mutex;           // guards the counts; built first, destroyed last
    int m_ReadCount QVK_GUARDED_BY(m_Mutex);       // readers holding
    int m_WriteCount QVK_GUARDED_BY(m_Mutex);      // writers holding or waiting
    int m_WriterHandOffs QVK_GUARDED_BY(m_Mutex);  // hand-overs granted to waiting writers, not yet taken
    int m_ReadersWaiting QVK_GUARDED_BY(m_Mutex);  // readers blocked in obtainReadLock
    Semaphore m_WriterSemaphore;  // where writers wait
    Semaphore m_ReaderSemaphore;  // where readers wait
};

// Scoped shared hold of a ReadWriteLock: obtains it for reading in the constructor (waiting while
// a writer holds or asks for it) and releases it in the destructor.
// Threads: a scoped object of one thread; the lock must outlive the guard.
class QVK_SCOPED_CAPABILITY ReadLock {
public:
    explicit ReadLock(ReadWriteLock& lock) QVK_ACQUIRE_SHARED(lock) : m_Lock(lock) {
        m_Lock.obtainReadLock();
    }
    ~ReadLock() QVK_RELEASE() { m_Lock.releaseReadLock(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    ReadWriteLock& m_Lock;
};

// Scoped shared hold of a ReadWriteLock that waits for it only until `until` (steady clock), as
// a wait that must end in time whatever holds or waits for the lock (a process's end): owns()
// tells whether it holds the lock, which the destructor then releases. The thread-safety analysis
// counts the lock as held in its scope: touch what it guards only once owns() said so.
// Threads: a scoped object of one thread; the lock must outlive the guard.
class QVK_SCOPED_CAPABILITY TimedReadLock {
public:
    TimedReadLock(ReadWriteLock& lock, std::chrono::steady_clock::time_point until) QVK_ACQUIRE_SHARED(lock)
        : m_Lock(lock), m_Owns(lock.obtainReadLockUntil(until)) {}
    ~TimedReadLock() QVK_RELEASE() {
        if (m_Owns)
            m_Lock.releaseReadLock();
    }
    TimedReadLock(const TimedReadLock&) = delete;
    TimedReadLock& operator=(const TimedReadLock&) = delete;

    bool owns() const { return m_Owns; }

private:
    ReadWriteLock& m_Lock;
    bool const m_Owns;
};

// Scoped exclusive hold of a ReadWriteLock: obtains it for writing in the constructor (waiting
// for every reader and earlier writer) and releases it in the destructor.
// Threads: a scoped object of one thread; the lock must outlive the guard.
class QVK_SCOPED_CAPABILITY WriteLock {
public:
    explicit WriteLock(ReadWriteLock& lock) QVK_ACQUIRE(lock) : m_Lock(lock) { m_Lock.obtainWriteLock(); }
    ~WriteLock() QVK_RELEASE() { m_Lock.releaseWriteLock(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    ReadWriteLock& m_Lock;
};

} // namespace env

#endif // ENV_READWRITELOCK_H
