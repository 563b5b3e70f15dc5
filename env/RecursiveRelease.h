#ifndef ENV_RECURSIVERELEASE_H
#define ENV_RECURSIVERELEASE_H

// For the platform sources of env::Semaphore only (env/linux, env/win): releases every level but
// the last of a recursively held mutex for the duration of a condition wait, and takes them back
// afterwards. The condition releases and re-takes the last level itself, atomically with starting
// the wait, so a notification cannot slip in between. `depth` is env::Mutex's recursion count: it
// reads 0 while the waiter is away, so that another owner counts from zero.
//
// Threads: a scoped object of the thread that holds the mutex.

namespace env {

template <typename NativeMutex>
class RecursiveRelease {
public:
    RecursiveRelease(NativeMutex& mutex, int& depth)
        : m_Mutex(mutex), m_DepthRef(depth), m_Depth(depth) {
        for (int i = 1; i < m_Depth; ++i)
            m_Mutex.unlock();
        m_DepthRef = 0;
    }
    ~RecursiveRelease() {
        for (int i = 1; i < m_Depth; ++i)
            m_Mutex.lock();
        m_DepthRef = m_Depth;
    }
    RecursiveRelease(const RecursiveRelease&) = delete;
    RecursiveRelease& operator=(const RecursiveRelease&) = delete;

private:
    NativeMutex& m_Mutex;
    int& m_DepthRef;
    int m_Depth;
};

} // namespace env

#endif // ENV_RECURSIVERELEASE_H
