#ifndef VXK_DTYPE_PHYSICALDRIVE_H
#define VXK_DTYPE_PHYSICALDRIVE_H

// The repository object of one physical device (disk or flash module) behind a controller: about
// a hundred numbered attributes taken from the firmware's drive record, the descriptor text that
// names the drive in pools and requests, and, where the controller offers them, the drive's ATA
// identify texts, its flash-module record and its SMART summary. Its system is the controller's
// InternalController. Not persisted: rebuilt from the controller at every start.
//
// Besides the object, the class holds two services over drives: the roll-up of a controller's
// drive states into one operational status, and the test whether a drive may go into a pool.
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository; afterwards changed only by repository merges.

#include <string>

#include "cardlib/records/DriveRecords.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class PhysicalDrive : public StorageComponent<PhysicalDrive> {
public:
    // Attribute keys read by number elsewhere.
    static constexpr int KEY_DEVICE_ID = pdattr::REF_DEVICE_ID;
    static constexpr int KEY_REF = pdattr::REF;
    static constexpr int KEY_FW_STATE = pdattr::FW_STATE;
    static constexpr int KEY_IS_FOREIGN = pdattr::STATE_DDF_IS_FOREIGN;
    static constexpr int KEY_INTERFACE = pdattr::STATE_DDF_INTF;
    static constexpr int KEY_PATH_COUNT = pdattr::PATH_COUNT;
    static constexpr int KEY_PATH_SAS_ADDR = pdattr::PATH_SAS_ADDR;
    static constexpr int KEY_PHYSICAL_DRIVE_OID = pdattr::PHYSICAL_DRIVE_OID;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = pdattr::TOP_LEVEL_SYSTEM_OID;
    static constexpr int KEY_DRIVE_DESCRIPTOR = pdattr::DRIVE_DESCRIPTOR;
    static constexpr int KEY_INQUIRY_PRODUCT_ID = pdattr::INQUIRY_PRODUCT_ID;
    static constexpr int KEY_ROTATIONAL_SPEED = pdattr::ROTATIONAL_SPEED;
    static constexpr int KEY_MEDIA_TYPE = pdattr::MEDIA_TYPE;
    static constexpr int KEY_PART_NUMBER = pdattr::PART_NUMBER;
    static constexpr int KEY_VENDOR = pdattr::VENDOR;
    static constexpr int KEY_BLOCK_SIZE_RAW = pdattr::RAW_BLOCK_SIZE;
    static constexpr int KEY_PI_TYPE = pdattr::PI_TYPE;
    static constexpr int KEY_PI_CAPABLE = pdattr::PI_ELIGIBLE;
    static constexpr int KEY_USER_DATA_BLOCK_SIZE = pdattr::USER_DATA_BLOCK_SIZE;
    static constexpr int KEY_SSD_IS_ON_BOARD = pdattr::SSD_IS_ON_BOARD;
    static constexpr int KEY_BOOT_FLAG = pdattr::BOOT_FLAG;
    static constexpr int KEY_SMART_SUPPORTED = pdattr::SMART_SUPPORTED;

    // Interface nibble (key 22) of a SATA drive.
    static constexpr int INTERFACE_SATA = 3;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    static char const* const OPERATIONALSTATUS_OK;        // "2"
    static char const* const OPERATIONALSTATUS_DEGRADED;  // "3"
    static char const* const OPERATIONALSTATUS_ERROR;     // "6"

    // Bare form (component flag true): change sets and look-ups.
    PhysicalDrive(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    // Deep-copy form.
    PhysicalDrive(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // Filling form: the bare form, then initializePhysicalDrive. `system` must be the controller's
    // InternalController and the repository must hold the controller's inventory object. The
    // creator chooses the OID and adds key 56 afterwards. An exception from the filling destroys
    // the half-built object and passes on.
    PhysicalDrive(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_PD_INFO& info,
                  std::string descriptor);
    ~PhysicalDrive() override;

    // Adds every attribute from the record, the descriptor and the controller's drive reads.
    // Facade and library failures fall back per attribute; a missing controller object or
    // controller inventory object fails a check (env::QelaException code 1).
    void initializePhysicalDrive(_QV_PD_INFO& info, std::string descriptor);

    // Operational status of all drives of a controller, given its inventory object
    // (vxk::dtype::Controller): OPERATIONALSTATUS_OK, _DEGRADED or _ERROR as a new text.
    static std::string getPhysicalDriveStatus(fwk::dtype::RepositoryObject* controller);

    // Whether this drive may go into the pool whose OID text is `poolOid`, or into a new pool when
    // `poolOid` is empty: an unconfigured-good, non-foreign drive held by no other pool and
    // carrying no partition table with a used entry. Reads the drive's partition table through
    // the controller's facade: never call it under a repository read hold; a caller that looks
    // the drive up under one asks isFreeForPool there and partitionTableFree after the hold.
    bool isAvailableForPool(std::string poolOid);
    // The stored half: unconfigured good, not foreign, held by no other pool. Reads no card.
    bool isFreeForPool(std::string const& poolOid);
    // The card half: the drive's partition table, read through the controller's facade, shows no
    // used entry (true when the controller's drive list cannot be read). Reads no stored object.
    static bool partitionTableFree(uint32_t controllerId, long long deviceId);
};

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_PHYSICALDRIVE_H
