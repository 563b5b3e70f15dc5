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
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Array : public StorageComponent<Array> {
public:
    // Keys; 3 to 8 and 15, 16 are also the element keys of the drive and free-segment tuples.
    static constexpr int KEY_SIZE = 0;
    static constexpr int KEY_NUM_DRIVES = 1;
    static constexpr int KEY_ARRAY_REF = 2;
    static constexpr int KEY_PD_DEVICE_ID = 3;
    static constexpr int KEY_PD_SEQ_NUM = 4;
    static constexpr int KEY_PD_FW_STATE = 6;
    static constexpr int KEY_PD_ENCL = 7;
    static constexpr int KEY_PD_SLOT = 8;
    static constexpr int KEY_PD = 9;
    static constexpr int KEY_ARRAY_OID = 10;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = 11;
    static constexpr int KEY_TOTAL_BLOCKS = 12;
    static constexpr int KEY_USED_BLOCKS = 13;
    static constexpr int KEY_FREE_COUNT = 14;
    static constexpr int KEY_START_BLOCK = 15;
    static constexpr int KEY_NUM_BLOCKS = 16;
    static constexpr int KEY_FREE_INFO = 17;
    static constexpr int KEY_LD_COUNT = 18;
    static constexpr int KEY_CONTROLLER_ID = 19;
    static constexpr int KEY_POOL_OID = 20;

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
