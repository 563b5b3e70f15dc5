// env::Mutex and env::Semaphore over Boost.Thread (the shared body: env/SyncOver.inc).

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/RecursiveRelease.h"
#include "env/Semaphore.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <ctime>
#include <new>

namespace env::sync {

using RecursiveMutex = boost::recursive_mutex;
using Condition = boost::condition_variable_any;
using CvStatus = boost::cv_status;
using Deadline = boost::chrono::system_clock::time_point;

// The current time of CLOCK_REALTIME plus the milliseconds.
inline bool deadlineAfter(int milliseconds, Deadline& deadline) {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    deadline = Deadline(boost::chrono::duration_cast<boost::chrono::system_clock::duration>(
                   boost::chrono::seconds(now.tv_sec) + boost::chrono::nanoseconds(now.tv_nsec))) +
               boost::chrono::milliseconds(milliseconds);
    return true;
}

} // namespace env::sync

#include "env/SyncOver.inc"
