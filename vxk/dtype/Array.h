#ifndef VXK_DTYPE_ARRAY_H
#define VXK_DTYPE_ARRAY_H

// The repository object of one RAID array (drive group) of a controller's configuration. It joins
// the configuration's array record with the library's array information (block totals, free
// segments, logical-drive spans) and names the pool it belongs to. Its system is the controller's
// InternalController. Not persisted.
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository; refreshArray builds a separate change set.

#include "cardlib/records/ArrayInfoRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/ArrayAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Array : public StorageComponent<Array> {
public:
    // Keys; 3 to 8 and 15, 16 are also the element keys of the drive and free-segment tuples.
    static constexpr int KEY_SIZE = arrayattr::SIZE;
    static constexpr int KEY_NUM_DRIVES = arrayattr::NUM_DRIVES;
    static constexpr int KEY_ARRAY_REF = arrayattr::ARRAY_REF;
    static constexpr int KEY_PD_DEVICE_ID = arrayattr::PD_DEVICE_ID;
    static constexpr int KEY_PD_SEQ_NUM = arrayattr::PD_SEQ_NUM;
    static constexpr int KEY_PD_FW_STATE = arrayattr::PD_FW_STATE;
    static constexpr int KEY_PD_ENCL = arrayattr::PD_ENCL;
    static constexpr int KEY_PD_SLOT = arrayattr::PD_SLOT;
    static constexpr int KEY_PD = arrayattr::PD;
    static constexpr int KEY_ARRAY_OID = arrayattr::ARRAY_OID;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = arrayattr::TOP_LEVEL_SYSTEM_OID;
    static constexpr int KEY_TOTAL_BLOCKS = arrayattr::TOTAL_BLOCKS;
    static constexpr int KEY_USED_BLOCKS = arrayattr::USED_BLOCKS;
    static constexpr int KEY_FREE_COUNT = arrayattr::FREE_COUNT;
    static constexpr int KEY_START_BLOCK = arrayattr::START_BLOCK;
    static constexpr int KEY_NUM_BLOCKS = arrayattr::NUM_BLOCKS;
    static constexpr int KEY_FREE_INFO = arrayattr::FREE_INFO;
    static constexpr int KEY_LD_COUNT = arrayattr::LD_COUNT;
    static constexpr int KEY_CONTROLLER_ID = arrayattr::CONTROLLER_ID;
    static constexpr int KEY_POOL_OID = arrayattr::POOL_OID;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true).
    Array(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    // Deep-copy form.
    Array(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // Filling form: the bare form, then initializeArray. An exception from the filling destroys
    // the half-built object and passes on.
    Array(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, fwk::dtype::OID poolOid, _QV_ARRAY& array,
          _VK_ARRAY_INFO_T& info);
    ~Array() override;

    // Adds every key but 5 from the records. Drive rows are read as far as the array's drive count
    // says and free segments as far as the information's free count says, each cut to the room
    // of its record (32 entries). A system that is not a controller object fails the check
    // "icObj Object is NULL" after keys 0 to 18 were stored.
    void initializeArray(fwk::dtype::OID poolOid, _QV_ARRAY& array, _VK_ARRAY_INFO_T& info);

    // A new bare Array (owned by the caller) with this object's OID and system, holding only the
    // keys that change with the configuration (18, 12, 13, 14, 1, 17, 9), all taken from `info`.
    Array* refreshArray(_VK_ARRAY_INFO_T& info);
};

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_ARRAY_H
