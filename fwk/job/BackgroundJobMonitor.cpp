#include "fwk/job/BackgroundJobMonitor.h"

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Semaphore.h"
#include "env/Trace.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dvapi/DevicePass.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <memory>
#include <vector>

namespace fwk::job {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::rep::RepositoryObjectList;
using fwk::rep::RepositoryQueryIntf;

BackgroundJobMonitor* BackgroundJobMonitor::m_instance = nullptr;
bool BackgroundJobMonitor::m_BackgroundJobMonitorRunning = false;
env::Semaphore& BackgroundJobMonitor::m_JobMonitorSem = *new env::Semaphore();
env::Mutex& BackgroundJobMonitor::m_JobMonitorMutex = *new env::Mutex(env::LockRank::JOB_MONITOR);
long long BackgroundJobMonitor::m_BackgroundJobMonitorSleepTime = 300;
int BackgroundJobMonitor::m_TaskLoopsInMinutes = ONE_HOUR;
unsigned long BackgroundJobMonitor::m_PassesMade = 0;

namespace {

void traceFailure(char const* context, char const* what, env::QelaException const* e) {
    if (e != nullptr)
        env::Trace::traceErrorFormat("%s: %s: caught QelaException: %s", context, what,
                                     e->toStr().c_str());
    else
        env::Trace::traceErrorFormat("%s: %s: caught unexpected exception", context, what);
}

// The OIDs of one system's jobs. The caller holds a repository read lock.
std::vector<OID> jobOidsOf(fwk::dtype::TopLevelSystem* system) {
    std::vector<OID> oids;
    std::unique_ptr<RepositoryObjectList> jobs(RepositoryQueryIntf::getJobs(system));
    for (RepositoryObject* job : *jobs) {
        if (job != nullptr)
            oids.push_back(job->getOID());
    }
    return oids;
}

// Whether a pass runs and whether passes are held (holdPasses), apart from m_JobMonitorMutex,
// which a pass holds from its start to its end, across its card reads: a hold never waits for it.
// Made once and never destroyed, as the monitor's other statics.
struct PassState {
    env::Mutex mutex{env::LockRank::JOB_MONITOR_PASS};
    env::Semaphore ended;  // a pass ended
    bool held QVK_GUARDED_BY(mutex) = false;
    bool running QVK_GUARDED_BY(mutex) = false;
};

PassState& passState() {
    static PassState* const state = new PassState();
    return *state;
}

// A pass begins unless passes are held; true when it does.
bool beginPass() {
    PassState& p = passState();
    env::Lock lock(&p.mutex);
    if (p.held)
        return false;
    p.running = true;
    return true;
}

void endPass() {
    PassState& p = passState();
    env::Lock lock(&p.mutex);
    p.running = false;
    p.ended.notifyAll();
}

bool passesHeld() {
    PassState& p = passState();
    env::Lock lock(&p.mutex);
    return p.held;
}

} // namespace

bool BackgroundJobMonitor::holdPasses(std::chrono::steady_clock::time_point until) {
    PassState& p = passState();
    env::Lock lock(&p.mutex);
    p.held = true;
    return p.ended.waitUntil(&lock, until, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS { return !p.running; });
}

void BackgroundJobMonitor::releasePasses() {
    PassState& p = passState();
    env::Lock lock(&p.mutex);
    p.held = false;
}

BackgroundJobMonitor::BackgroundJobMonitor() : m_Thread(nullptr) {}

BackgroundJobMonitor::~BackgroundJobMonitor() {
    {
        // Under the mutex the wake-up cannot fall between the loop's test and its wait; a pass
        // under way finishes first.
        env::Lock lock(&m_JobMonitorMutex);
        m_BackgroundJobMonitorRunning = false;
        m_JobMonitorSem.notifyAll();
    }
    if (m_Thread != nullptr) {
        m_Thread->join();
        delete m_Thread;
        m_Thread = nullptr;
    }
    m_instance = nullptr;
}

BackgroundJobMonitor* BackgroundJobMonitor::getInstance() {
    env::FunctionLogger fl("BackgroundJobMonitor::getInstance");
    if (m_instance == nullptr) {
        // The repository's clean-up stops the thread before it frees the jobs.
        fwk::rep::RepositoryManagementIntf::registerPreCleanupHook(&BackgroundJobMonitor::terminate);
        {
            env::Lock lock(&m_JobMonitorMutex);
            m_BackgroundJobMonitorRunning = true;
        }
        m_instance = new BackgroundJobMonitor();
        m_instance->m_Thread = new env::Thread("", &BackgroundJobMonitor::run);
    }
    return m_instance;
}

void BackgroundJobMonitor::terminate() {
    env::FunctionLogger fl("BackgroundJobMonitor::terminate");
    if (m_instance != nullptr)
        delete m_instance;
    // A stopped monitor holds nothing back: a monitor started later makes its passes.
    releasePasses();
}

void BackgroundJobMonitor::run() {
    env::FunctionLogger fl("BackgroundJobMonitor::run");
    // Nothing may leave the thread: an exception escaping it would end the CIM server.
    try {
        env::Lock lock(&m_JobMonitorMutex);
        while (m_BackgroundJobMonitorRunning) {
            // While passes are held for the process's end none is made: the thread waits for its
            // stop (or the hold's end) as between two passes.
            if (beginPass()) {
                try {
                    refreshJobs();
                    ++m_TaskLoopsInMinutes;
                    if (m_TaskLoopsInMinutes > ONE_HOUR - 1 && !passesHeld()) {
                        m_TaskLoopsInMinutes = 0;
                        env::Trace::traceDebugFormat("%s: ONE_HOUR reached, resetting counter", fl.name());
                        checkJobsForExpiration();
                    }
                } catch (env::QelaException& e) {
                    traceFailure(fl.name(), "pass failed", &e);
                } catch (...) {
                    traceFailure(fl.name(), "pass failed", nullptr);
                }
                endPass();
                ++m_PassesMade;
            }
            m_JobMonitorSem.timed_wait(&lock, static_cast<int>(m_BackgroundJobMonitorSleepTime));
        }
    } catch (env::QelaException& e) {
        traceFailure(fl.name(), "monitor stopped", &e);
    } catch (...) {
        traceFailure(fl.name(), "monitor stopped", nullptr);
    }
}

void BackgroundJobMonitor::refreshJobs() {
    env::FunctionLogger fl("BackgroundJobMonitor::refreshJobs");
    // One refresh of every job is one pass over the controllers.
    fwk::dvapi::DevicePass pass;
    // The systems and their jobs are listed under one read lock, so that no commit frees a
    // system while it is looked at; the jobs are then refreshed one by one, by OID.
    std::vector<std::vector<OID>> jobsPerSystem;
    {
        fwk::rep::RepositoryReadLock readLock;
        std::unique_ptr<RepositoryObjectList> systems(RepositoryQueryIntf::getAllTopLevelSystems());
        for (RepositoryObject* entry : *systems) {
            auto* system = dynamic_cast<fwk::dtype::TopLevelSystem*>(entry);
            if (system == nullptr)
                continue;
            try {
                jobsPerSystem.push_back(jobOidsOf(system));
            } catch (env::QelaException& e) {
                traceFailure(fl.name(), "listing jobs failed", &e);
            }
        }
    }
    for (std::vector<OID> const& jobs : jobsPerSystem) {
        for (OID const& oid : jobs) {
            if (passesHeld())
                return;
            try {
                // Found again by OID: a job deleted meanwhile is not touched. The refresh asks the
                // card, so it runs in a reader section, which keeps the job from being freed,
                // not under the read lock, under which no card command may be sent.
                fwk::dtype::AttributeGrace::ReaderSection section;
                RepositoryObject* job = RepositoryQueryIntf::getInstance(oid, false);
                if (job != nullptr && !job->isDeleted() &&
                    dynamic_cast<fwk::dtype::JobComponent*>(job) != nullptr)
                    job->refresh();
                // What the refresh found ended (a job that completed) is committed by now; one kept
                // by a thread that could not commit is committed here.
                fwk::rep::DeferredChanges::flush();
            } catch (env::QelaException& e) {
                traceFailure(fl.name(), ("refresh of job " + oid.toStr(true) + " failed").c_str(), &e);
            } catch (...) {
                traceFailure(fl.name(), ("refresh of job " + oid.toStr(true) + " failed").c_str(),
                             nullptr);
            }
        }
    }
}

void BackgroundJobMonitor::checkJobsForExpiration() {
    env::FunctionLogger fl("BackgroundJobMonitor::checkJobsForExpiration");
    // An object is asked whether it expired (a job reads its controller's clock) with no lock
    // held and no transaction open; the reader section keeps it from being freed until the pass
    // ends. A pass with nothing expired opens no transaction.
    fwk::dtype::AttributeGrace::ReaderSection section;
    std::unique_ptr<RepositoryObjectList> expired(RepositoryQueryIntf::getAllExpiredObjects());
    if (expired->empty())
        return;
    // Inside the transaction no other commit runs: an object deleted or replaced since it was
    // asked is passed over, so nothing is delivered (or freed) twice.
    fwk::dvapi::UpdateTransaction transaction;
    for (RepositoryObject* obj : *expired) {
        try {
            QVK_VERIFY(obj != nullptr, "BackgroundJobMonitor : checkJobsForExpiration",
                       " Repository Object is NULL");
            if (obj->isDeleted() || RepositoryQueryIntf::getInstance(obj->getOID(), false) != obj)
                continue;
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), obj);
        } catch (env::QelaException& e) {
            traceFailure(fl.name(), "deletion not delivered", &e);
        }
    }
    transaction.end();
}

} // namespace fwk::job
