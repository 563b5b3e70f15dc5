/*
 * Wraps the POSIX mutex calls and turns each failure into one library status per operation,
 * dropping the system's own error code.
 */
#include "cardlib/base/VkSync.h"

#include "cardlib/records/VkStatus.h"

namespace __QVK_VELTOLIB__ {

uint32_t VKInitMutex(VkMutex* mutex) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return VK_ERR_MUTEX_INIT_FAILED;
    uint32_t status = VK_SUCCESS;
    // The recursive type lets a thread take a lock it already holds; each acquire then needs its
    // own release.
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) != 0 ||
        pthread_mutex_init(&mutex->native, &attr) != 0) {
        status = VK_ERR_MUTEX_INIT_FAILED;
    }
    // The attributes are needed only during initialisation, so they go on success and failure
    // alike.
    pthread_mutexattr_destroy(&attr);
    return status;
}

// The two below are the capability's own acquire and release: their bodies are not analysed.
uint32_t VKAcquireMutex(VkMutex* mutex) QVK_NO_THREAD_SAFETY_ANALYSIS {
    return pthread_mutex_lock(&mutex->native) == 0 ? VK_SUCCESS : VK_ERR_MUTEX_ACQUIRE_FAILED;
}

uint32_t VKReleaseMutex(VkMutex* mutex) QVK_NO_THREAD_SAFETY_ANALYSIS {
    return pthread_mutex_unlock(&mutex->native) == 0 ? VK_SUCCESS : VK_ERR_MUTEX_RELEASE_FAILED;
}

uint32_t VKDestroyMutex(VkMutex* mutex) {
    return pthread_mutex_destroy(&mutex->native) == 0 ? VK_SUCCESS : VK_ERR_MUTEX_DESTROY_FAILED;
}

}  // namespace __QVK_VELTOLIB__
