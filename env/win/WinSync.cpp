// env::Mutex and env::Semaphore over the C++ standard library (the Windows build: Boost.Thread is
// not available for mingw-w64). The lock-order checks are the portable ones of env/Mutex.cpp.

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/RecursiveRelease.h"
#include "env/Semaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace env {

namespace {

using WinNativeMutex = std::recursive_mutex;
static_assert(sizeof(WinNativeMutex) <= 64, "env::Mutex storage too small for the native mutex");
static_assert(alignof(WinNativeMutex) <= 16, "env::Mutex storage under-aligned for the native mutex");

WinNativeMutex& winNativeOf(void* storage) { return *static_cast<WinNativeMutex*>(storage); }

} // namespace

Mutex::Mutex(LockRank rank) : m_Depth(0), m_Rank(rank) { new (m_Storage) WinNativeMutex(); }

Mutex::~Mutex() { winNativeOf(native()).~WinNativeMutex(); }

void Mutex::lockNative() {
    winNativeOf(native()).lock();
    ++m_Depth;
}

void Mutex::unlockNative() {
    --m_Depth;
    winNativeOf(native()).unlock();
}

struct Semaphore::Impl {
    std::condition_variable_any condition;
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
    WinNativeMutex& native = winNativeOf(mutex->native());
    RecursiveRelease<WinNativeMutex> release(native, mutex->m_Depth);
    m_Impl->condition.wait(native);
}

bool Semaphore::timed_wait(Lock* lock, int seconds) {
    if (seconds <= 0)
        return false;
    if (lock == nullptr || lock->getLock() == nullptr)
        return false;
    Mutex* mutex = lock->getLock();
    WinNativeMutex& native = winNativeOf(mutex->native());
    // Absolute deadline on the system clock, as the Linux build: the current time plus the seconds.
    const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(seconds);
    RecursiveRelease<WinNativeMutex> release(native, mutex->m_Depth);
    return m_Impl->condition.wait_until(native, deadline) == std::cv_status::no_timeout;
}

} // namespace env
