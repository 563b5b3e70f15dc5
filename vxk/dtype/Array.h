#ifndef VXK_DTYPE_ARRAY_H
#define VXK_DTYPE_ARRAY_H

// One array (a set of drive rows) of a controller's configuration.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class Array : public StorageComponent<Array> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<Array>::StorageComponent;
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_ARRAY_H
