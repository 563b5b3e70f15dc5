#ifndef VXK_DTYPE_BBU_H
#define VXK_DTYPE_BBU_H

// The battery (cache backup module) of a controller.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/Containers.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class BBU : public StorageComponent<BBU> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<BBU>::StorageComponent;
    // Filling form: the bare form, then the attributes of the battery records.
    BBU(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_BBU_CONTAINER& container);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_BBU_H
