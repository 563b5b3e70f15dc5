#include "env/ReadWriteLock.h"

#include "env/Lock.h"

namespace env {

ReadWriteLock::ReadWriteLock(LockRank rank)
    : m_Rank(rank), m_Mutex(LockRank::RW_LOCK_STATE), m_ReadCount(0), m_WriteCount(0), m_WriterHandOffs(0), m_ReadersWaiting(0) {}

// The four calls below are the capability itself: the analysis checks their callers against the
// annotations, and cannot see that the counts are what makes them obtain or release.

ReadWriteLock::~ReadWriteLock() = default;

void ReadWriteLock::obtainReadLock() QVK_NO_THREAD_SAFETY_ANALYSIS {
    LockRanks::acquiring(this, m_Rank);
    Lock lock(&m_Mutex);
    // Readers re-check after every wake-up: a writer may have asked again in between.
    while (m_WriteCount != 0) {
        ++m_ReadersWaiting;
        m_ReaderSemaphore.wait(&lock);
        --m_ReadersWaiting;
    }
    ++m_ReadCount;
}

bool ReadWriteLock::obtainReadLockUntil(std::chrono::steady_clock::time_point until) QVK_NO_THREAD_SAFETY_ANALYSIS {
    LockRanks::acquiring(this, m_Rank);
    {
        Lock lock(&m_Mutex);
        bool admitted = m_WriteCount == 0;
        if (!admitted) {
            ++m_ReadersWaiting;
            admitted = m_ReaderSemaphore.waitUntil(&lock, until, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
                return m_WriteCount == 0;
            });
            --m_ReadersWaiting;
        }
        if (admitted) {
            ++m_ReadCount;
            return true;
        }
    }
    LockRanks::released(this, m_Rank);
    return false;
}

void ReadWriteLock::obtainWriteLock() QVK_NO_THREAD_SAFETY_ANALYSIS {
    LockRanks::acquiring(this, m_Rank);
    Lock lock(&m_Mutex);
    if (m_WriteCount != 0 || m_ReadCount != 0) {
        ++m_WriteCount;
        // The lock is ours only once a release has handed it over: a spurious wake-up finds no
        // hand-off and waits again, and each hand-off admits exactly one writer.
        while (m_WriterHandOffs == 0)
            m_WriterSemaphore.wait(&lock);
        --m_WriterHandOffs;
        return;
    }
    ++m_WriteCount;
}

void ReadWriteLock::releaseReadLock() QVK_NO_THREAD_SAFETY_ANALYSIS {
    LockRanks::released(this, m_Rank);
    Lock lock(&m_Mutex);
    if (m_ReadCount != 0) {
        --m_ReadCount;
        // The last reader out hands the lock to a waiting writer. While readers held the lock no
        // writer could hold it, so every counted writer is waiting.
        if (m_ReadCount == 0 && m_WriteCount != 0) {
            ++m_WriterHandOffs;
            m_WriterSemaphore.notifyOne();
        }
        return;
    }
    // An unmatched release: wake a writer all the same, but hand nothing over.
    m_WriterSemaphore.notifyOne();
}

void ReadWriteLock::releaseWriteLock() QVK_NO_THREAD_SAFETY_ANALYSIS {
    LockRanks::released(this, m_Rank);
    Lock lock(&m_Mutex);
    if (m_WriteCount > 0)
        --m_WriteCount;
    if (m_WriteCount != 0) {
        ++m_WriterHandOffs;
        m_WriterSemaphore.notifyOne();
    } else {
        m_ReaderSemaphore.notifyAll();
    }
}

bool ReadWriteLock::isWriteLocked() {
    Lock lock(&m_Mutex);
    return m_WriteCount != 0;
}

int ReadWriteLock::writersForTesting() {
    Lock lock(&m_Mutex);
    return m_WriteCount;
}

int ReadWriteLock::readersWaitingForTesting() {
    Lock lock(&m_Mutex);
    return m_ReadersWaiting;
}

bool ReadWriteLock::isReadLocked() {
    Lock lock(&m_Mutex);
    return m_ReadCount != 0;
}

bool ReadWriteLock::isLocked() {
    Lock lock(&m_Mutex);
    return m_ReadCount != 0 || m_WriteCount != 0;
}

} // namespace env
