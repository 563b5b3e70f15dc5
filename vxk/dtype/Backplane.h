#ifndef VXK_DTYPE_BACKPLANE_H
#define VXK_DTYPE_BACKPLANE_H

// One backplane attached to a controller.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/Containers.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class Backplane : public StorageComponent<Backplane> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<Backplane>::StorageComponent;
    // Filling forms: the bare form, then the attributes of a legacy or an extended list entry.
    Backplane(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _BACKPLN_CONTAINER& container);
    Backplane(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _BACKPLN_CONTAINER_EXT& container);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_BACKPLANE_H
