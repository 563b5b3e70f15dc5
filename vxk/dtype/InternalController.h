#ifndef VXK_DTYPE_INTERNALCONTROLLER_H
#define VXK_DTYPE_INTERNALCONTROLLER_H

// The per-controller root object: the managed system that holds every storage object of one
// controller. Here is the part the storage objects use: the controller id, and the job-state type
// that the job interface of the framework takes. The controller subsystem completes the class
// with its configuration operations and family subclasses.
//
// Threads: as fwk::dtype::RepositoryObject.

#include <cstdint>

#include "fwk/dtype/OID.h"
#include "fwk/dtype/TopLevelSystem.h"

namespace vxk {
namespace dtype {

class InternalController : public fwk::dtype::TopLevelSystem {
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

    // The storage library's controller id.
    static constexpr int KEY_CONTROLLER_ID = 2;

    // Empty object for the repository's restore.
    InternalController();
    explicit InternalController(fwk::dtype::OID oid);
    ~InternalController() override;

    // The controller id stored under KEY_CONTROLLER_ID; a missing one throws the code-1 lookup
    // failure of getValueAttributeInt.
    uint32_t getControllerId();

    // True on the controller line served by the card library, false on the integrated-RAID and
    // initiator-target families.
    virtual bool isQVController() = 0;
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_INTERNALCONTROLLER_H
