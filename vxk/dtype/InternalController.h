#ifndef VXK_DTYPE_INTERNALCONTROLLER_H
#define VXK_DTYPE_INTERNALCONTROLLER_H

// The per-controller root object. For now only the job-state type that the job interface of the
// framework takes is declared here; the controller object itself is completed in this class by
// the controller subsystem.

namespace vxk {
namespace dtype {

class InternalController {
public:
    // Job states as CIM JobState numbers.
    enum JOB_STATE_ENUM {
        JOB_STATE_RUNNING = 4,
        JOB_STATE_SUSPENDED = 5,
        JOB_STATE_COMPLETED = 7,
        JOB_STATE_TERMINATED = 8,   // a terminate request
        JOB_STATE_KILLED = 9,       // a kill request
        JOB_STATE_NO_ACTIVITY = 11
    };
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_INTERNALCONTROLLER_H
