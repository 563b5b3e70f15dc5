/*
 * Wraps the pthread mutex calls and turns a failure of each into its own library status. The
 * mutexes are recursive: a thread may lock one it already holds, and must release it as often as
 * it locked it.
 */
#include "cardlib/core/VkSync.h"

#include "cardlib/core/VkStatus.h"

namespace __QVK_VELTOLIB__ {

uint32_t VKInitMutex(VkMutex* mutex) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return VK_ERR_MUTEX_INIT_FAILED;
    uint32_t status = VK_SUCCESS;
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) != 0 ||
        pthread_mutex_init(mutex, &attr) != 0) {
        status = VK_ERR_MUTEX_INIT_FAILED;
    }
    // Runs on both outcomes; an initialised mutex no longer needs its attributes.
    pthread_mutexattr_destroy(&attr);
    return status;
}

uint32_t VKAcquireMutex(VkMutex* mutex) {
    return pthread_mutex_lock(mutex) == 0 ? VK_SUCCESS : VK_ERR_MUTEX_ACQUIRE_FAILED;
}

uint32_t VKReleaseMutex(VkMutex* mutex) {
    return pthread_mutex_unlock(mutex) == 0 ? VK_SUCCESS : VK_ERR_MUTEX_RELEASE_FAILED;
}

uint32_t VKDestroyMutex(VkMutex* mutex) {
    return pthread_mutex_destroy(mutex) == 0 ? VK_SUCCESS : VK_ERR_MUTEX_DESTROY_FAILED;
}

}  // namespace __QVK_VELTOLIB__
