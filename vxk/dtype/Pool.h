#ifndef VXK_DTYPE_POOL_H
#define VXK_DTYPE_POOL_H

// A storage pool: the arrays a logical drive can be built on. Persisted.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class Pool : public StorageComponent<Pool> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<Pool>::StorageComponent;
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_POOL_H
