#ifndef VXK_DTYPE_VIRTUALDISK_H
#define VXK_DTYPE_VIRTUALDISK_H

// One logical drive (volume) of a controller.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class VirtualDisk : public StorageComponent<VirtualDisk> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<VirtualDisk>::StorageComponent;
    // Filling form: the bare form, then the attributes of the logical drive record.
    VirtualDisk(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_LD_INFO& info);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_VIRTUALDISK_H
