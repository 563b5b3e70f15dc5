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
#include "vxk/dtype/VirtualDiskAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class VirtualDisk : public StorageComponent<VirtualDisk> {
public:
    static constexpr int KEY_TARGET_ID = vdattr::TARGET_ID;
    static constexpr int KEY_NAME = vdattr::NAME;
    static constexpr int KEY_PRL = vdattr::PRL;
    static constexpr int KEY_NUM_DRIVES = vdattr::NUM_DRIVES;
    static constexpr int KEY_SPAN_DEPTH = vdattr::SPAN_DEPTH;
    static constexpr int KEY_STATE = vdattr::STATE;
    static constexpr int KEY_SPAN_START_BLOCK = vdattr::SPAN_START_BLOCK;
    static constexpr int KEY_SPAN_NUM_BLOCKS = vdattr::SPAN_NUM_BLOCKS;
    static constexpr int KEY_SPAN_ARRAY_REF = vdattr::SPAN_ARRAY_REF;
    static constexpr int KEY_SPAN = vdattr::SPAN;
    static constexpr int KEY_VIRTUAL_DISK_OID = vdattr::VIRTUAL_DISK_OID;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = vdattr::TOP_LEVEL_SYSTEM_OID;
    static constexpr int KEY_SPAN_ARRAY_OID = vdattr::SPAN_ARRAY_OID;
    static constexpr int KEY_IS_SSCD = vdattr::IS_SSCD;
    static constexpr int KEY_IS_SSCDEC = vdattr::IS_SSCDEC;
    static constexpr int KEY_CACHE_ENABLED = vdattr::CACHE_ENABLED;
    static constexpr int KEY_IS_LD_CACHED = vdattr::IS_LD_CACHED;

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

    // What tells this logical drive from another one made later on the same target id, as a card
    // tells them: the target id, then the first identifier of the drive's VPD page 0x83 (16 bytes,
    // whose bytes 8 to 11 are its creation time) when the card gives one, else, on a controller
    // that gives none (the integrated-RAID family), the sequence number of the drive's reference,
    // which such a controller hands out anew to each drive it makes. A card of the controller line
    // moves its sequence numbers on with other changes too, which is why the identifier comes
    // first. The same text for a record and for the stored volume made from it; empty for a
    // stored object that lacks the attributes.
    static std::string identityOf(_QV_LD_INFO const& info);
    static std::string identityOf(fwk::dtype::RepositoryObject& volume);

    // Operational status of all logical drives of a controller, given its inventory object
    // (vxk::dtype::Controller): any offline drive "6", else any degraded one "3", else "2".
    static std::string getVirtualDriveStatus(fwk::dtype::RepositoryObject* controller);
};

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_VIRTUALDISK_H
