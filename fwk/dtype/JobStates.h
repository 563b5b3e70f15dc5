#ifndef FWK_DTYPE_JOBSTATES_H
#define FWK_DTYPE_JOBSTATES_H

// The job states a job is asked to take or reports, as CIM JobState numbers. A base without
// members: the job classes and the controller's system object (vxk::dtype::InternalController)
// name the states through it, so the job base needs nothing of the storage model.
//
// Threads: constants only.

namespace fwk::dtype {

struct JobStates {
    enum JOB_STATE_ENUM {
        JOB_STATE_NEW = 2,
        JOB_STATE_STARTING = 3,
        JOB_STATE_RUNNING = 4,
        JOB_STATE_SUSPENDED = 5,
        JOB_STATE_COMPLETED = 7,
        JOB_STATE_TERMINATED = 8,   // a terminate request
        JOB_STATE_KILLED = 9,       // a kill request
        JOB_STATE_EXCEPTION = 10,   // the operation failed
        JOB_STATE_NO_ACTIVITY = 11
    };
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_JOBSTATES_H
