#ifndef VXK_DTYPE_INTERNALCONTROLLER_H
#define VXK_DTYPE_INTERNALCONTROLLER_H

// The per-controller root object: the managed system that owns every storage object of one
// controller. For now it holds what the storage objects ask of it (its controller id) and the
// job-state type that the job interface of the framework takes; the controller object's
// operations are completed in this class by the controller subsystem.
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

    // Attribute key of the storage library's controller id (`controllerId`).
    static constexpr int KEY_CONTROLLER_ID = 2;

    // Empty object for the repository's restore.
    InternalController() = default;
    explicit InternalController(fwk::dtype::OID oid) : TopLevelSystem(oid) {}

    // The storage library's controller id (key 2). An object without it throws the code-1 lookup
    // failure of getValueAttributeInt.
    uint32_t getControllerId() { return static_cast<uint32_t>(getValueAttributeInt(KEY_CONTROLLER_ID)); }
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_INTERNALCONTROLLER_H
