#ifndef FWK_JOB_BACKGROUNDJOBMONITOR_H
#define FWK_JOB_BACKGROUNDJOBMONITOR_H

// Keeps the job objects of the repository current and removes expired objects: a thread of its
// own refreshes every job of every managed system at once when started and then every
// m_BackgroundJobMonitorSleepTime seconds (300), and on its first pass and then on every twelfth
// pass (about once an hour) deletes every expired object in one update transaction. That pass is
// not what bounds the jobs: a new job takes its system's expired and oldest finished jobs with it
// when it is made (the jobs' keep rule, vxk/dtype/JobComponents.h and fwk/rep/KeepRules.h); the
// pass removes what expires while no new job comes.
//
// A pass never ends the process: a job whose refresh fails is traced and the pass goes on with
// the next job; the expiry transaction is always ended; anything escaping a pass is traced at the
// thread's top and the loop goes on.
//
// Safety against concurrent deletion: each job is refreshed in a reader section
// (fwk::dtype::AttributeGrace), after finding it again by OID (a job deleted meanwhile is passed
// over), so no commit frees it during its refresh; not under the repository's read lock, since
// the refresh asks the card and no card command is sent under it. Expiry is asked the same way
// (a job reads its controller's clock), before the expiry transaction opens; inside it, an object
// another commit deleted or replaced since is passed over, so nothing is deleted twice.
//
// Threads: getInstance and terminate are called from the provider's start-up and unload thread
// (terminate also from the repository's clean-up, as its pre-clean-up hook, registered by the first
// getInstance), never from the monitor's own thread or while holding
// a repository or distributor lock. Lock order: m_JobMonitorMutex, then the transaction lock and
// the repository's locks.

#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/Thread.h"
#include "env/ThreadSafety.h"

#include <chrono>

namespace fwk::job {

// Passes between two expiry checks.
constexpr int ONE_HOUR = 12;

class BackgroundJobMonitor {
public:
    // Creates the monitor and starts its thread the first time; returns the singleton.
    static BackgroundJobMonitor* getInstance();
    // Stops the thread (waking it when it waits), waits for it and deletes the monitor; nothing
    // when there is none. A hold of the passes (holdPasses) ends with it.
    static void terminate();

    // For a process that ends, before the monitor's stop: no pass starts from now on, a pass
    // under way stops before its next job, and this waits until `until` for it to end. True once
    // none runs, so that the stop waits for no pass; false when a pass still refreshes a job at
    // `until` (a card command that does not return): the hold stays until releasePasses. Any
    // thread; it waits for nothing a pass holds.
    static bool holdPasses(std::chrono::steady_clock::time_point until);
    // Ends a hold: the next pass comes at the thread's next wake-up. Nothing when none is held.
    static void releasePasses();

    // The thread's loop.
    static void run();
    // One refresh pass over every job of every system; it stops before the next job while passes
    // are held.
    static void refreshJobs();
    // One expiry pass: deletes every expired object in one update transaction.
    static void checkJobsForExpiration();

    // Used by the start-up and unload thread only (see above).
    static BackgroundJobMonitor* m_instance;
    // Made once and never destroyed: the monitor's thread may still wait on them (for up to a
    // sleep time) while another thread's exit() runs the static destructors, and destroying a
    // condition a thread waits on waits for that thread.
    static env::Mutex& m_JobMonitorMutex;
    static bool m_BackgroundJobMonitorRunning QVK_GUARDED_BY(m_JobMonitorMutex);
    static env::Semaphore& m_JobMonitorSem;
    // Seconds between passes.
    static long long m_BackgroundJobMonitorSleepTime;
    // Pass counter scheduling the expiry check; kept across a stop and a new start.
    static int m_TaskLoopsInMinutes QVK_GUARDED_BY(m_JobMonitorMutex);
    // Passes made since the process began, failed ones included. A pass holds m_JobMonitorMutex
    // from its start to its end, so a count read under it counts whole passes.
    static unsigned long m_PassesMade QVK_GUARDED_BY(m_JobMonitorMutex);

private:
    BackgroundJobMonitor();
    ~BackgroundJobMonitor();
    BackgroundJobMonitor(BackgroundJobMonitor const&) = delete;
    BackgroundJobMonitor& operator=(BackgroundJobMonitor const&) = delete;

    env::Thread* m_Thread;
};

} // namespace fwk::job

#endif // FWK_JOB_BACKGROUNDJOBMONITOR_H
