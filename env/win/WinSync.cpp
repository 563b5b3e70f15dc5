// env::Mutex and env::Semaphore over the C++ standard library (the Windows build: Boost.Thread is
// not available for mingw-w64; the shared body: env/SyncOver.inc). The lock-order checks are the
// portable ones of env/Mutex.cpp.

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/RecursiveRelease.h"
#include "env/Semaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace env::sync {

using RecursiveMutex = std::recursive_mutex;
using Condition = std::condition_variable_any;
using CvStatus = std::cv_status;
using Deadline = std::chrono::system_clock::time_point;

// The current time of the system clock plus the milliseconds.
inline bool deadlineAfter(int milliseconds, Deadline& deadline) {
    deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(milliseconds);
    return true;
}

} // namespace env::sync

#include "env/SyncOver.inc"
