#ifndef VXK_DTYPE_SPARE_H
#define VXK_DTYPE_SPARE_H

// One hot spare drive of a controller.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class Spare : public StorageComponent<Spare> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<Spare>::StorageComponent;
    // Filling form: the bare form, then the attributes of the spare record.
    Spare(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_SPARE* spare);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_SPARE_H
