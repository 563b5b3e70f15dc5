#ifndef VXK_DTYPE_PHYSICALDRIVE_H
#define VXK_DTYPE_PHYSICALDRIVE_H

// One physical drive (disk, tape or optical device) behind a controller.
// Follows the storage class pattern of StorageComponent.h.
//
// Threads: as fwk::dtype::RepositoryObject.

#include <string>

#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class PhysicalDrive : public StorageComponent<PhysicalDrive> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<PhysicalDrive>::StorageComponent;
    // Filling form: the bare form, then the drive's attributes from its record and descriptor.
    PhysicalDrive(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_PD_INFO& info, std::string descriptor);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_PHYSICALDRIVE_H
