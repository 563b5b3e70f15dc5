#ifndef VXK_DTYPE_SPARE_H
#define VXK_DTYPE_SPARE_H

// The repository object of one hot spare drive of a controller's configuration: a global spare,
// or a dedicated spare with the arrays it serves. Mirrors one spare record of the configuration.
// Its system is the controller's InternalController. Not persisted.
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository.

#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/SpareAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Spare : public StorageComponent<Spare> {
public:
    static constexpr int KEY_DEVICE_ID = spareattr::DEVICE_ID;
    static constexpr int KEY_IS_DEDICATED = spareattr::IS_DEDICATED;
    static constexpr int KEY_ARRAY_COUNT = spareattr::ARRAY_COUNT;
    static constexpr int KEY_ARRAY_REF = spareattr::ARRAY_REF;
    static constexpr int KEY_SPARE_OID = spareattr::SPARE_OID;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = spareattr::TOP_LEVEL_SYSTEM_OID;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true).
    Spare(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    // Deep-copy form.
    Spare(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // Filling form: the bare form, then initializeSpare. `record` must not be null. An exception
    // from the filling destroys the half-built object and passes on.
    Spare(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_SPARE* record);
    ~Spare() override;

    // Adds the nine attributes from the record. The array list is read as far as the record's
    // count says, and never past the record's sixteen references.
    void initializeSpare(_QV_SPARE* record);
};

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_SPARE_H
