#ifndef VXK_DTYPE_VIRTUALDISK_H
#define VXK_DTYPE_VIRTUALDISK_H

// The repository object of one logical drive (volume) of a controller: filled from the firmware's
// logical drive information (whose first 32 bytes are the drive's properties), from the array
// objects its spans lie on, from the controller's inventory object and from the drive's allowed
// operations. Its system is the controller's InternalController. Not persisted.
//
// The class also rolls the states of a controller's logical drives up into one operational status.
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository.

#include <string>

#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk {
namespace dtype {

class VirtualDisk : public StorageComponent<VirtualDisk> {
public:
    static constexpr int KEY_TARGET_ID = 0;
    static constexpr int KEY_NAME = 3;
    static constexpr int KEY_PRL = 9;
    static constexpr int KEY_NUM_DRIVES = 13;
    static constexpr int KEY_SPAN_DEPTH = 14;
    static constexpr int KEY_STATE = 15;
    static constexpr int KEY_SPAN_START_BLOCK = 20;
    static constexpr int KEY_SPAN_NUM_BLOCKS = 21;
    static constexpr int KEY_SPAN_ARRAY_REF = 22;
    static constexpr int KEY_SPAN = 23;
    static constexpr int KEY_VIRTUAL_DISK_OID = 40;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = 41;
    static constexpr int KEY_SPAN_ARRAY_OID = 43;
    static constexpr int KEY_IS_SSCD = 46;
    static constexpr int KEY_IS_SSCDEC = 52;
    static constexpr int KEY_CACHE_ENABLED = 54;
    static constexpr int KEY_IS_LD_CACHED = 55;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    static char const* const OPERATIONALSTATUS_OK;        // "2"
    static char const* const OPERATIONALSTATUS_DEGRADED;  // "3"
    static char const* const OPERATIONALSTATUS_ERROR;     // "6"
    // Logical drive states as decimal texts: offline, partially degraded, degraded, optimal.
    static char const* const ZERO;
    static char const* const ONE;
    static char const* const TWO;
    static char const* const THREE;

    // Name stored for a logical drive whose name is empty.
    static char const* const DEFAULT_NAME;  // "StorageVolume"

    // Bare form (component flag true).
    VirtualDisk(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    // Deep-copy form.
    VirtualDisk(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // Filling form: the bare form, then initializeVirtualDisk. `system` must be the controller's
    // InternalController and the repository must hold the controller's inventory object. An
    // exception from the filling destroys the half-built object and passes on.
    VirtualDisk(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_LD_INFO& info);
    ~VirtualDisk() override;

    // Adds the attributes from the record, the arrays and the controller. Spans are read as far as
    // the span depth says, at most the record's eight. When the allowed operations cannot be read
    // it ends without keys 54 and 55 (the object keeps what it has).
    void initializeVirtualDisk(_QV_LD_INFO& info);
    // Adds keys 3 to 8, 49, 57 and 58 from the properties; alone on a bare object it builds the
    // change set of a properties refresh.
    void initializeVirtualDiskProperties(_QV_LD_PROPERTIES& properties);

    // Operational status of all logical drives of a controller, given its inventory object
    // (vxk::dtype::Controller): any offline drive "6", else any degraded one "3", else "2".
    static std::string getVirtualDriveStatus(fwk::dtype::RepositoryObject* controller);
};

}  // namespace dtype
}  // namespace vxk

#endif  // VXK_DTYPE_VIRTUALDISK_H
