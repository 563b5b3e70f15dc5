#ifndef FWK_DTYPE_JOBCOMPONENT_H
#define FWK_DTYPE_JOBCOMPONENT_H

// Base of every job object (a long-running controller operation in the repository): the virtual
// operations through which job providers and the event handler act on any job, their defaults,
// and the process-wide job counter that numbers new jobs.
//
// Threads: as RepositoryObject. The job counter is atomic: concurrent callers of getJobCounter
// always receive distinct numbers, and raising it is an atomic maximum.

#include "fwk/dtype/Component.h"
#include "fwk/dtype/JobComponentAttributes.h"
#include "fwk/dtype/JobStates.h"
#include "fwk/dtype/MonitoredBackgroundIntf.h"

#include <atomic>
#include <string>

namespace fwk::dtype {

// How long a finished job stays in the repository before it expires, in milliseconds (one day).
constexpr unsigned long long TIME_BEFORE_REMOVAL = 86400000ULL;

class JobComponent : public Component, public MonitoredBackgroundIntf, public JobStates {
public:
    // No system (jobs read back from the repository file).
    JobComponent();
    // Component(oid, true, system).
    JobComponent(OID oid, TopLevelSystem* system);

    // Base: false (the job classes answer true).
    bool isVolatile() override;

    // Records a state change (CIM JobState number) and, when `progress` is not negative, the
    // progress. Base: does nothing.
    virtual void updateJobComponent(long long state, int progress);
    // Asks the controller to stop the job; 0 on success. Base: 1, nothing changed.
    virtual unsigned int cancelJob(JOB_STATE_ENUM state);
    // Suspends or resumes the job; 0 on success. Base: ERROR trace and env::QelaException
    // code 2 "Object not found: " with the extra text "JobComponent".
    virtual unsigned int suspendResumeJob(std::string requestedState);
    // The job's current state and progress; 0 on success. Base: 0, outputs untouched.
    virtual unsigned int getJobStatus(int& state, float& progress);

    // Stores a new IntegralValue of `code` under JOB_ERROR_CODE_KEY.
    void setErrorCode(int code);

    // The key of the element the job names (the volume, drive or controller it works on),
    // whatever its state: by it the repository finds every job naming one element of a system
    // without walking every job it keeps (RepositoryQueryIntf::getJobsOf); "" when it names none.
    // A function of the class and of the value under JOB_AFFECTED_ELEMENT_KEY alone: the
    // repository takes it again when a commit changes it. The repository calls it under its map
    // mutex: it reads the job's own attributes only and throws nothing. Base: the text under
    // JOB_AFFECTED_ELEMENT_KEY.
    virtual std::string elementKey();
    // While the job is at work (a state below 7: new, starting, running, suspended, shutting
    // down), its elementKey, by which the repository finds the jobs at work on one element
    // (RepositoryQueryIntf::getActiveJobsOf); "" once it has finished, or when it names none. The
    // repository takes it again when a commit changes JOB_AFFECTED_ELEMENT_KEY or JOB_STATE_KEY,
    // and calls it under its map mutex (as elementKey).
    std::string activeElementKey();
    // Whether the job has finished: the integer under JOB_STATE_KEY is 7 or above. And the integer
    // under JOB_START_TIME_KEY in `start` (false, `start` untouched, when there is none). The
    // repository keeps the finished jobs of each system in order by them (its census of a system's
    // jobs, RepositoryQueryIntf::getJobCensus) and takes them again when a commit changes either
    // key; it asks under its map mutex: they read the job's own attributes only and throw nothing.
    bool isFinished();
    bool startTime(long long& start);

    // The next job number: above every job number held in the repository and every number
    // handed out before in this process. Queries the repository (no repository lock held);
    // a job whose attribute 0 is missing or not scalar makes it throw, handing out nothing.
    static unsigned long long getJobCounter();
    // Raises the counter past `jobNumber` (atomic maximum with jobNumber + 1). Negative
    // numbers are ignored (they would otherwise wrap the counter back to a low value).
    static void updateJobCounter(int jobNumber);

    // Estimated seconds left of an operation at `percent` after `elapsed` seconds. With
    // `pointInTime` non-zero: (100 - whole percent) x elapsed, unsigned 32-bit; else
    // elapsed / percent x (100 - whole percent) in single precision, cut to an integer whose low
    // 32 bits are the result; 0 when percent is 0 (no estimate yet).
    static unsigned int CalculateRemTime(float percent, unsigned int elapsed, int pointInTime);

    // Test seam only: sets the counter of this process.
    static void setJobCounterForTest(unsigned long long value);

private:
    // Atomic maximum: counter = max(counter, number + 1); a number that cannot be exceeded
    // leaves the counter as it is.
    static void raiseJobCounter(unsigned long long number);

    static std::atomic<unsigned long long> m_JobCounter;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_JOBCOMPONENT_H
