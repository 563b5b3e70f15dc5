#ifndef VXK_DTYPE_QUORVANHBA_H
#define VXK_DTYPE_QUORVANHBA_H

// The controller root object of the controller line served by the card library. Persisted: the root restored from the repository file
// receives the rediscovered root as a modification. The controller subsystem adds the family's
// operations to this class.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/InternalController.h"

namespace vxk {
namespace dtype {

class QuorvanHba : public InternalController {
public:
    // Empty object for the repository's restore.
    QuorvanHba() = default;
    // An empty root with only its OID.
    explicit QuorvanHba(fwk::dtype::OID oid) : InternalController(oid) {}
    QuorvanHba(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& info)
        : InternalController(oid, controllerId, info) {}

    bool isQVController() override { return true; }
    bool persist() override { return true; }
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_QUORVANHBA_H
