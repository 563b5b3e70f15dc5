// Lock primitives of the card library: every lock is a recursive POSIX mutex, and every
// operation reports failure as a library status.
//
// VkMutexGuard is the scoped way to hold one: it records the acquire status so callers that
// must report a failed acquire can, and releases on every path. Thread-safe by nature.
//
// VkMutex is a capability for clang's thread-safety analysis (env/ThreadSafety.h, macros only:
// the library links nothing of the provider): shared fields name their lock in QVK_GUARDED_BY.
// The analysis models neither re-entry nor a failed acquire; callers check held() for the latter.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "env/ThreadSafety.h"

namespace __QVK_VELTOLIB__ {

struct QVK_CAPABILITY("mutex") VkMutex {
    pthread_mutex_t native;
};

// Initialises with the recursive attribute; 0 or 0x8018.
uint32_t VKInitMutex(VkMutex* mutex);
// 0 or 0x8027.
uint32_t VKAcquireMutex(VkMutex* mutex) QVK_ACQUIRE(mutex);
// 0 or 0x8026.
uint32_t VKReleaseMutex(VkMutex* mutex) QVK_RELEASE(mutex);
// 0 or 0x8025.
uint32_t VKDestroyMutex(VkMutex* mutex);

// Holds a mutex for its scope. status() is the acquire status; when it is not 0 the mutex is
// not held and nothing is released. release() lets a caller release early and learn the status.
class QVK_SCOPED_CAPABILITY VkMutexGuard {
public:
    // A null mutex is accepted: nothing is taken and status() is 0.
    explicit VkMutexGuard(VkMutex* mutex) QVK_ACQUIRE(mutex) QVK_NO_THREAD_SAFETY_ANALYSIS
        : m_mutex(mutex), m_status(mutex != nullptr ? VKAcquireMutex(mutex) : 0) {}
    ~VkMutexGuard() QVK_RELEASE() { release(); }
    VkMutexGuard(const VkMutexGuard&) = delete;
    VkMutexGuard& operator=(const VkMutexGuard&) = delete;

    uint32_t status() const { return m_status; }
    bool held() const { return m_status == 0 && m_mutex != nullptr; }
    // Releases once; later calls return 0 and do nothing.
    uint32_t release() QVK_RELEASE() QVK_NO_THREAD_SAFETY_ANALYSIS {
        if (!held()) return 0;
        VkMutex* mutex = m_mutex;
        m_mutex = nullptr;
        return VKReleaseMutex(mutex);
    }

private:
    VkMutex* m_mutex;
    uint32_t m_status;
};

}  // namespace __QVK_VELTOLIB__
