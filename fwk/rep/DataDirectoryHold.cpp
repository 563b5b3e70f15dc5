/*
 * Claims a data directory for this process by polling a lock file inside it until the lock is
 * taken, cannot be made, or the wait ends. The lock object and the name of the held directory are
 * process-wide state that belong together: take sets the name only after the lock is won, and
 * held() reports it only while the lock says it is held. A try comes before the checks for a
 * stopped start-up and for the deadline, so a free directory is won without any wait. Both of
 * those checks leave by exception, after releasing the lock.
 */
#include "fwk/rep/DataDirectoryHold.h"

#include "env/NoDestroy.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/persist/DirectoryLock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace fwk::rep {

namespace {

constexpr char CONTEXT[] = "DataDirectoryHold::take";

// The lock this process holds, or tries; never destroyed: the system gives it back with the
// process's end, whichever thread is still running then.
fwk::persist::DirectoryLock& directoryLock() {
    static env::NoDestroy<fwk::persist::DirectoryLock> lock;
    return *lock;
}

// The directory held ("" when none): the one take was given, for release and held().
env::NoDestroy<std::string> g_Held;

// The bound of the wait in milliseconds; below 0: DataDirectoryHold::WAIT.
std::atomic<long long> g_WaitMs{-1};

std::chrono::milliseconds waitBound() {
    // Read as one atomic value, then judged: -1 gives WAIT, 10000 ms, while 0 is a real bound that
    // allows a single try and no sleep.
    long long const ms = g_WaitMs.load();
    return ms < 0 ? std::chrono::milliseconds(DataDirectoryHold::WAIT) : std::chrono::milliseconds(ms);
}

// An id of 0 or below means the try named no holder; 4711 gives "process 4711".
std::string holderText(long holder) {
    return holder > 0 ? "process " + std::to_string(holder) : "a process that cannot be named";
}

} // namespace

void DataDirectoryHold::take(std::string const& directory) {
    fwk::persist::DirectoryLock& lock = directoryLock();
    // Held already by this process (a forked child of the holder holds nothing: it tries anew).
    if (directory.empty() || (lock.held() && *g_Held == directory))
        return;
    std::string const path = directory + env::System::PATH_SEPARATOR + fwk::persist::DirectoryLock::FILE_NAME;
    using Clock = std::chrono::steady_clock;
    // Read once per take, so a bound set during a wait counts only from the next take.
    std::chrono::milliseconds const bound = waitBound();
    // A steady clock keeps the bound true when the system time is changed during the wait.
    Clock::time_point const began = Clock::now();
    Clock::time_point const deadline = began + bound;
    bool waited = false;
    for (;;) {
        // Reset in each round, so that no message names a holder found by an earlier try.
        long holder = 0;
        fwk::persist::DirectoryLock::Attempt const attempt = lock.tryTake(path, holder);
        if (attempt == fwk::persist::DirectoryLock::Attempt::TAKEN) {
            *g_Held = directory;
            if (waited)
                env::Trace::traceErrorFormat(
                    "%s - data directory %s given up by the process that held it; held after %lld ms", CONTEXT,
                    directory.c_str(),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count()));
            return;
        }
        // Returns normally, so the caller sees no difference from success; held() is then "".
        if (attempt == fwk::persist::DirectoryLock::Attempt::FAILED) {
            env::Trace::traceErrorFormat("%s - %s cannot be locked (%s): the provider goes on without holding its "
                                         "data directory alone",
                                         CONTEXT, path.c_str(), std::strerror(errno));
            lock.release();
            g_Held->clear();
            return;
        }
        if (!waited)
            env::Trace::traceErrorFormat("%s - data directory %s is in use by another provider process (%s); waiting "
                                         "up to %lld ms for its end",
                                         CONTEXT, directory.c_str(), holderText(holder).c_str(),
                                         static_cast<long long>(bound.count()));
        // Keeps the waiting trace to one per take, and makes a later success report how long it
        // took.
        waited = true;
        if (fwk::dvapi::DeviceAdapterIntf::startupStopped()) {
            lock.release();
            throw QVK_EXCEPTION(CONTEXT, 1, "Start-up stopped: the process ends");
        }
        Clock::time_point const now = Clock::now();
        if (now >= deadline) {
            lock.release();
            std::string const message = "Data directory " + directory + " is in use by another provider process (" +
                                        holderText(holder) + "): it did not end within " +
                                        std::to_string(bound.count()) + " ms";
            env::Trace::traceErrorFormat("%s - %s; every request is refused", CONTEXT, message.c_str());
            // Whatever the trace level: the provider answers nothing until it is started again.
            env::System::logEvent(message + "; every request is refused", "REPOSITORY", env::TRACE_ERROR);
            throw QVK_EXCEPTION(CONTEXT, 1, message);
        }
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // Sleeps 25 ms, or less near the deadline: 10 ms left sleeps 10. A remainder under 1 ms is
        // cut to 0 and raised to 1, so the loop never spins without sleeping.
        env::System::sleep(static_cast<unsigned long long>(std::max<long long>(1, std::min(RETRY, left).count())));
    }
}

void DataDirectoryHold::release() {
    directoryLock().release();
    g_Held->clear();
}

// The lock is asked first, as a forked child still has a copy of the name but not the hold.
std::string DataDirectoryHold::held() { return directoryLock().held() ? *g_Held : std::string(); }

void DataDirectoryHold::setWaitForTesting(std::chrono::milliseconds wait) { g_WaitMs.store(wait.count()); }

} // namespace fwk::rep
