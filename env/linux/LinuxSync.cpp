// env::Mutex and env::Semaphore over Boost.Thread.

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/RecursiveRelease.h"
#include "env/Semaphore.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <ctime>
#include <new>

namespace env {

namespace {

using NativeMutex = boost::recursive_mutex;
static_assert(sizeof(NativeMutex) <= 64, "env::Mutex storage too small for the native mutex");
static_assert(alignof(NativeMutex) <= 16, "env::Mutex storage under-aligned for the native mutex");

NativeMutex& nativeOf(void* storage) { return *static_cast<NativeMutex*>(storage); }

} // namespace

Mutex::Mutex(LockRank rank) : m_Depth(0), m_Rank(rank) { new (m_Storage) NativeMutex(); }

Mutex::~Mutex() { nativeOf(native()).~NativeMutex(); }

void Mutex::lockNative() {
    nativeOf(native()).lock();
    ++m_Depth;
}

void Mutex::unlockNative() {
    --m_Depth;
    nativeOf(native()).unlock();
}

struct Semaphore::Impl {
    boost::condition_variable_any condition;
};

Semaphore::Semaphore() : m_Impl(new Impl()) {}

Semaphore::~Semaphore() = default;

void Semaphore::notifyOne() { m_Impl->condition.notify_one(); }

void Semaphore::notifyAll() { m_Impl->condition.notify_all(); }

// Semaphore is a friend of Mutex; these reach its storage and depth.
void Semaphore::wait(Lock* lock) {
    if (lock == nullptr || lock->getLock() == nullptr)
        return;
    Mutex* mutex = lock->getLock();
    NativeMutex& native = nativeOf(mutex->native());
    RecursiveRelease<NativeMutex> release(native, mutex->m_Depth);
    m_Impl->condition.wait(native);
}

bool Semaphore::timed_wait(Lock* lock, int seconds) {
    if (seconds <= 0)
        return false;
    if (lock == nullptr || lock->getLock() == nullptr)
        return false;
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return true;
    Mutex* mutex = lock->getLock();
    NativeMutex& native = nativeOf(mutex->native());
    // Absolute deadline on the system clock: the current time plus the seconds.
    const boost::chrono::system_clock::time_point deadline =
        boost::chrono::system_clock::time_point(
            boost::chrono::duration_cast<boost::chrono::system_clock::duration>(
                boost::chrono::seconds(now.tv_sec) + boost::chrono::nanoseconds(now.tv_nsec))) +
        boost::chrono::seconds(seconds);
    RecursiveRelease<NativeMutex> release(native, mutex->m_Depth);
    return m_Impl->condition.wait_until(native, deadline) == boost::cv_status::no_timeout;
}

} // namespace env
