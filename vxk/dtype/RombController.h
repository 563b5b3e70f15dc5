#ifndef VXK_DTYPE_ROMBCONTROLLER_H
#define VXK_DTYPE_ROMBCONTROLLER_H

// The controller root object of the integrated-RAID and initiator-target families. Persisted: the root restored from the repository file
// receives the rediscovered root as a modification. The controller subsystem adds the family's
// operations to this class.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/InternalController.h"

namespace vxk {
namespace dtype {

class RombController : public InternalController {
public:
    // Empty object for the repository's restore.
    RombController() = default;
    // An empty root with only its OID.
    explicit RombController(fwk::dtype::OID oid) : InternalController(oid) {}
    RombController(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& info)
        : InternalController(oid, controllerId, info) {}

    bool isQVController() override { return false; }
    bool persist() override { return true; }
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_ROMBCONTROLLER_H
