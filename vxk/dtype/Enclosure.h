#ifndef VXK_DTYPE_ENCLOSURE_H
#define VXK_DTYPE_ENCLOSURE_H

// One drive enclosure attached to a controller.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/Containers.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class Enclosure : public StorageComponent<Enclosure> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<Enclosure>::StorageComponent;
    // Filling forms: the bare form, then the attributes of a legacy or an extended list entry.
    Enclosure(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _ENCL_CONTAINER& container);
    Enclosure(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _ENCL_CONTAINER_EXT& container);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_ENCLOSURE_H
