/*
 * Turns one drive record read from a controller into the attribute set of a repository object, and
 * answers two questions from such objects: the combined status of a system's drives, and whether a
 * drive can join a pool. Constant row tables pair attribute keys with byte offsets;
 * initializePhysicalDrive runs through them in a fixed sequence and adds what boot flag, identify,
 * flash-module and SMART reads return. Later steps replace values of earlier ones and read
 * attributes already stored, so the sequence matters. The status and pool checks work from stored
 * attributes, and the pool check ends with live reads of the partition data.
 */
#include "vxk/dtype/PhysicalDrive.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/RecordFields.h"

namespace vxk::dtype {

// Rows in their fixed order; rows 5 and 6 swap keys 5 and 6, and rows 65 to 96 carry keys out of
// row order. Keys 71, 77 to 80, 102 and 103 are stored without a row.
AttributeNameEntry const PhysicalDrive::attributeNames[] = {
    {pdattr::REF_DEVICE_ID, "refDeviceId"},
    {pdattr::SEQ_NUM, "refSeqNum"},
    {pdattr::REF, "ref"},
    {pdattr::INQUIRY_DATA, "inquiryData"},
    {pdattr::VPD_PAGE83, "vpdPage83"},
    {pdattr::SCSI_DEV_TYPE, "scsiDevType"},
    {pdattr::NOT_SUPPORTED, "notSupported"},
    {pdattr::PORT_BITMAP, "connectedPortBitmap"},
    {pdattr::PORT_NUMBERS, "connectedPortNumbers"},
    {pdattr::DEVICE_SPEED, "deviceSpeed"},
    {pdattr::MEDIA_ERR_COUNT, "mediaErrCount"},
    {pdattr::OTHER_ERR_COUNT, "otherErrCount"},
    {pdattr::PRED_FAIL_COUNT, "predFailCount"},
    {pdattr::LAST_PRED_FAIL_EVENT_SEQ_NUM, "lastPredFailEventSeqNum"},
    {pdattr::FW_STATE, "fwState"},
    {pdattr::DISABLED_FOR_REMOVAL, "disabledForRemoval"},
    {pdattr::LINK_SPEED, "linkSpeed"},
    {pdattr::STATE_DDF_FORCED_PD_GUID, "stateDdfForcedPDGUID"},
    {pdattr::IN_VD, "stateDdfInVD"},
    {pdattr::GLOBAL_SPARE, "stateDdfIsGlobalSpare"},
    {pdattr::SPARE, "stateDdfIsSpare"},
    {pdattr::STATE_DDF_IS_FOREIGN, "stateDdfIsForeign"},
    {pdattr::STATE_DDF_INTF, "stateDdfIntf"},
    {pdattr::STATE_DDF_TYPE, "stateDdfType"},
    {pdattr::STATE_TYPE, "stateType"},
    {pdattr::PATH_COUNT, "pathInfoCount"},
    {pdattr::PATH_BROKEN, "pathInfoIsPathBroken"},
    {pdattr::PATH_SAS_ADDR, "pathInfoSasAddr"},
    {pdattr::RAW_SIZE, "rawSize"},
    {pdattr::NON_COERCED_SIZE, "nonCoercedSize"},
    {pdattr::COERCED_SIZE, "coercedSize"},
    {pdattr::ENCL_DEVICE_ID, "enclDeviceId"},
    {pdattr::ENCL_INDEX, "enclIndex"},
    {pdattr::SLOT_NUMBER, "slotNumber"},
    {pdattr::CONNECTOR, "enclConnectorIndex"},
    {pdattr::REBUILD_ACTIVE, "progInfoActiveRbld"},
    {pdattr::PATROL_ACTIVE, "progInfoActivePatrol"},
    {pdattr::CLEAR_ACTIVE, "progInfoActiveClear"},
    {pdattr::REBUILD_PROGRESS, "progInfoRbldProgress"},
    {pdattr::REBUILD_ELAPSED_SECS, "progInfoRbldElapsedSecs"},
    {pdattr::PATROL_PROGRESS, "progInfoPatrolProgress"},
    {pdattr::PATROL_ELAPSED_SECS, "progInfoPatrolElapsedSecs"},
    {pdattr::CLEAR_PROGRESS, "progInfoClearProgress"},
    {pdattr::CLEAR_ELAPSED_SECS, "progInfoClearElapsedSecs"},
    {pdattr::BAD_BLOCK_FULL, "badBlockTableFull"},
    {pdattr::UNUSABLE_IN_CURRENT_CONFIG, "unusableInCurrentConfig"},
    {pdattr::VPD_PAGE83_EXT, "vpdPage83Ext"},
    {pdattr::ENCL_POSITION, "enclPosition"},
    {pdattr::PHYSICAL_DRIVE_OID, "physicalDriveOid"},
    {pdattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
    {pdattr::EVENT_STRING, "eventString"},
    {pdattr::DRIVE_DESCRIPTOR, "driveDescriptor"},
    {pdattr::INQUIRY_VENDOR_ID, "inquiryVendorId"},
    {pdattr::INQUIRY_PRODUCT_ID, "inquiryProductId"},
    {pdattr::INQUIRY_PRODUCT_VERSION, "inquiryProductVersion"},
    {pdattr::INQUIRY_VENDOR_INFO, "inquiryVendorInfo"},
    {pdattr::ROTATIONAL_SPEED, "deviceRotationalSpeed"},
    {pdattr::MEDIA_TYPE, "pdMediaType"},
    {pdattr::OFFLINE_POOL_ID, "offlinePoolId"},
    {pdattr::FDE_CAPABLE, "fdeCapableDrive"},
    {pdattr::FDE_ENABLED, "fdeEnabledDrive"},
    {pdattr::SECURED, "securedDrive"},
    {pdattr::LOCKED, "lockedDrive"},
    {pdattr::FOREIGN_LOCK, "driveSecuredByForeignLock"},
    {pdattr::TEMPERATURE, "pdtemperature"},
    {pdattr::EMERGENCY_SPARE, "emergencySpare"},
    {pdattr::COMMISSIONED_SPARE, "commissionedSpare"},
    {pdattr::YEAR, "year"},
    {pdattr::MONTH, "month"},
    {pdattr::DAY, "day"},
    {pdattr::HOUR, "hour"},
    {pdattr::MINUTE, "minute"},
    {pdattr::SECOND, "second"},
    {pdattr::PART_NUMBER, "partnumber"},
    {pdattr::POWER_STATE, "powerstate"},
    {pdattr::VENDOR, "vendor"},
    {pdattr::USER_DATA_BLOCK_SIZE, "userDataBlockSize"},
    {pdattr::EMULATED_BLOCK_SIZE, "emulatedBlockSize"},
    {pdattr::INELIGIBLE_FOR_SSCD, "pdIneligibleForSSCD"},
    {pdattr::INELIGIBLE_FOR_LD, "pdIneligibleForLd"},
    {pdattr::SSD_IS_ON_BOARD, "SSDIsOnBoard"},
    {pdattr::SSD_CAGE, "SSDCage"},
    {pdattr::SSD_LOCATION, "SSDLocation"},
    {pdattr::SSD_TEMPERATURE, "SSDTemperature"},
    {pdattr::SSD_FLASH_TYPE, "SSDFlashType"},
    {pdattr::SSD_LIFE_CURVE_STATUS, "SSDLifeCurveStatus"},
    {pdattr::SSD_LIFE_LEFT, "SSDLifeLeft"},
    {pdattr::SSD_LIFE_LEFT_PRECISION, "SSDLifeLeftPrecision"},
    {pdattr::SSD_TEMP_WARNING_THRESHOLD, "SSDTempWarningThreshold"},
    {pdattr::SSD_TEMP_ERROR_THRESHOLD, "SSDTempErrorThreshold"},
    {pdattr::SSD_LIFE_LEFT_WARNING_THRESHOLD, "SSDLifeLeftWarningThreshold"},
    {pdattr::SSD_LIFE_LEFT_ERROR_THRESHOLD, "SSDLifeLeftErrorThreshold"},
    {pdattr::SSD_THERMAL_THROTTLE, "SSDThermalThrottle"},
    {pdattr::SSD_LOCKED_UP, "SSDLockedUp"},
    {pdattr::SSD_SERVICEABLE, "SSDServiceable"},
    {pdattr::BOOT_FLAG, "bootflag"},
    {pdattr::DLC_SUPPORTED, "DLCSupported"},
};
// Derived from the array itself, so it has to stand after the definition, where the number of rows
// is known.
int const PhysicalDrive::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
// Adding or removing a row stops the build until the 97 here is changed too, which makes a change
// to the table a deliberate one.
static_assert(sizeof(PhysicalDrive::attributeNames) / sizeof(AttributeNameEntry) == 97,
              "the drive table has 97 rows");

// Status codes are kept as text because getPhysicalDriveStatus returns them as a std::string.
char const* const PhysicalDrive::OPERATIONALSTATUS_OK = "2";
char const* const PhysicalDrive::OPERATIONALSTATUS_DEGRADED = "3";
char const* const PhysicalDrive::OPERATIONALSTATUS_ERROR = "6";

namespace {

// Offsets come from the struct layout, so moving a field in the record moves its rows along with
// it. The macro is undefined after the drive tables; the flash-module and SMART tables below
// describe other structs and write offsetof out.
#define PD_OFF(field) offsetof(_QV_PD_INFO, field)

// Byte offsets of record fields the struct does not name one by one.
constexpr size_t PD_STATE = PD_OFF(ddfState);            // 16-bit state word; a 32-bit word from here
// Three pairs of 16-bit values, progress first and seconds second, four bytes per pair. Patrol is
// the second pair, so its progress lies at +4 and its seconds at +6; clear ends the block with +8
// and +10.
constexpr size_t PD_PROGRESS = PD_OFF(progress);         // rebuild, patrol, clear: progress, seconds
// One byte shared by several attributes: bits 0 to 2 the type, bit 3 formatted, bit 4 eligible,
// and bit 7 the commissioned-spare flag. A byte of 0x1A gives type 2, formatted 1, eligible 1 and
// commissioned spare 0.
constexpr size_t PD_PI = PD_OFF(piBits);
// The rows take bits 0 to 3 and bit 7 of this byte. A value of 0x82 sets bits 1 and 7, so
// INELIGIBLE_FOR_SSCD and DLC_SUPPORTED read 1 and the emergency-spare, INELIGIBLE_FOR_LD and
// erase-type bits read 0.
constexpr size_t PD_CAPS = PD_OFF(capabilityBits);

// Step 1: identity and the fields read before the boot flag.
constexpr FieldRow PD_IDENTITY[] = {
    u8Field(pdattr::POWER_STATE, PD_OFF(powerState)),
    u16Field(pdattr::REF_DEVICE_ID, PD_OFF(deviceId)),
    u16Field(pdattr::SEQ_NUM, PD_OFF(seqNum)),
    u32Field(pdattr::REF, PD_OFF(deviceId)),
};
// These rows carry a length because they store a block of bytes, not a number. The inquiry block
// is kept whole here, and step 4 also cuts its text fields out of the same bytes.
constexpr BytesRow PD_IDENTITY_BYTES[] = {
    {pdattr::INQUIRY_DATA, PD_OFF(inquiryData), 96},
    {pdattr::VPD_PAGE83, PD_OFF(vpdPage83) + 8, 16},  // bytes 8-23 of the page copy
};
// A table of its own because a table is stored as a unit and this field follows the byte blocks.
constexpr FieldRow PD_NOT_SUPPORTED[] = {u8Field(pdattr::NOT_SUPPORTED, PD_OFF(notSupported))};

// Step 3: device, error counters, state word and paths.
constexpr FieldRow PD_DEVICE[] = {
    u8Field(pdattr::SCSI_DEV_TYPE, PD_OFF(scsiDevType)),
    u8Field(pdattr::PORT_BITMAP, PD_OFF(connectedPortBitmap)),
    u8Field(pdattr::PORT_NUMBERS, PD_OFF(connectedPortBitmap)),
    u8Field(pdattr::DEVICE_SPEED, PD_OFF(deviceSpeed)),
    u32Field(pdattr::MEDIA_ERR_COUNT, PD_OFF(mediaErrCount)),
    u32Field(pdattr::OTHER_ERR_COUNT, PD_OFF(otherErrCount)),
    u32Field(pdattr::PRED_FAIL_COUNT, PD_OFF(predFailCount)),
    u32Field(pdattr::LAST_PRED_FAIL_EVENT_SEQ_NUM, PD_OFF(lastPredFailEventSeqNum)),
    u16Field(pdattr::FW_STATE, PD_OFF(fwState)),
    u8Field(pdattr::DISABLED_FOR_REMOVAL, PD_OFF(disabledForRemoval)),
    u8Field(pdattr::LINK_SPEED, PD_OFF(linkSpeed)),
    bitField(pdattr::STATE_DDF_FORCED_PD_GUID, PD_STATE, 0),
    bitField(pdattr::IN_VD, PD_STATE, 1),
    bitField(pdattr::GLOBAL_SPARE, PD_STATE, 2),
    bitField(pdattr::SPARE, PD_STATE, 3),
    bitField(pdattr::STATE_DDF_IS_FOREIGN, PD_STATE, 4),
    bitsField(pdattr::STATE_DDF_INTF, PD_STATE, 12, 4),  // bits 12-15 of the state word: the interface
    u16Field(pdattr::STATE_DDF_TYPE, PD_STATE),
    u32Field(pdattr::STATE_TYPE, PD_STATE),
    u8Field(pdattr::PATH_COUNT, PD_OFF(pathCount)),
    bitsField(pdattr::PATH_BROKEN, PD_OFF(pathBrokenBits), 0, 4),
};

// Step 3: block sizes and protection information.
constexpr FieldRow PD_BLOCKS[] = {
    u16Field(pdattr::RAW_BLOCK_SIZE, PD_OFF(blockSize)),
    bitsField(pdattr::PI_TYPE, PD_PI, 0, 3),
    bitField(pdattr::PI_FORMATTED, PD_PI, 3),
    bitField(pdattr::PI_ELIGIBLE, PD_PI, 4),
    u8Field(pdattr::EMULATED_BLOCK_SIZE, PD_OFF(emulatedBlockSize)),
};

// Step 3, after the path list: sizes, enclosure placement, progress and media.
constexpr FieldRow PD_PLACEMENT[] = {
    u64Field(pdattr::RAW_SIZE, PD_OFF(rawSize)),
    u64Field(pdattr::NON_COERCED_SIZE, PD_OFF(nonCoercedSize)),
    u64Field(pdattr::COERCED_SIZE, PD_OFF(coercedSize)),
    u16Field(pdattr::ENCL_DEVICE_ID, PD_OFF(enclDeviceId)),
    u8Field(pdattr::ENCL_INDEX, PD_OFF(enclIndex)),
    u8Field(pdattr::SLOT_NUMBER, PD_OFF(slotNumber)),
    u8Field(pdattr::CONNECTOR, PD_OFF(slotNumber)),
    bitField(pdattr::REBUILD_ACTIVE, PD_OFF(progressActive), 0),
    bitField(pdattr::PATROL_ACTIVE, PD_OFF(progressActive), 1),
    bitField(pdattr::CLEAR_ACTIVE, PD_OFF(progressActive), 2),
    u16Field(pdattr::REBUILD_PROGRESS, PD_PROGRESS + 0),
    u16Field(pdattr::REBUILD_ELAPSED_SECS, PD_PROGRESS + 2),
    u16Field(pdattr::PATROL_PROGRESS, PD_PROGRESS + 4),
    u16Field(pdattr::PATROL_ELAPSED_SECS, PD_PROGRESS + 6),
    u16Field(pdattr::CLEAR_PROGRESS, PD_PROGRESS + 8),
    u16Field(pdattr::CLEAR_ELAPSED_SECS, PD_PROGRESS + 10),
    u8Field(pdattr::BAD_BLOCK_FULL, PD_OFF(badBlockTableFull)),
    u8Field(pdattr::UNUSABLE_IN_CURRENT_CONFIG, PD_OFF(unusableInCurrentConfig)),
};
// Splits the step 3 rows in two: this block is stored after the placement rows and before the
// media rows.
constexpr BytesRow PD_VPD_EXT[] = {{pdattr::VPD_PAGE83_EXT, PD_OFF(vpdPage83Ext), 64}};
constexpr FieldRow PD_MEDIA[] = {
    u8Field(pdattr::ENCL_POSITION, PD_OFF(enclPosition)),
    u8Field(pdattr::MEDIA_TYPE, PD_OFF(mediaType)),
    u8Field(pdattr::TEMPERATURE, PD_OFF(temperature)),
};

// Step 6: security, time stamp and capabilities.
constexpr FieldRow PD_SECURITY_STAMP[] = {
    bitField(pdattr::FDE_CAPABLE, PD_OFF(securityBits), 0),
    bitField(pdattr::FDE_ENABLED, PD_OFF(securityBits), 1),
    bitField(pdattr::SECURED, PD_OFF(securityBits), 2),
    bitField(pdattr::LOCKED, PD_OFF(securityBits), 3),
    bitField(pdattr::FOREIGN_LOCK, PD_OFF(securityBits), 4),
    u16Field(pdattr::YEAR, PD_OFF(year)),
    u8Field(pdattr::MONTH, PD_OFF(month)),
    u8Field(pdattr::DAY, PD_OFF(day)),
    u8Field(pdattr::HOUR, PD_OFF(hour)),
    u8Field(pdattr::MINUTE, PD_OFF(minute)),
    u8Field(pdattr::SECOND, PD_OFF(second)),
    u8Field(pdattr::DIAG_COUNTER, PD_OFF(stampExtra)),
    bitField(pdattr::EMERGENCY_SPARE, PD_CAPS, 0),
    bitField(pdattr::COMMISSIONED_SPARE, PD_PI, 7),
    bitField(pdattr::SECURE_ERASE_TYPE, PD_CAPS, 3),
    bitField(pdattr::INELIGIBLE_FOR_SSCD, PD_CAPS, 1),
    bitField(pdattr::INELIGIBLE_FOR_LD, PD_CAPS, 2),
};

// Step 9.
constexpr FieldRow PD_DLC[] = {bitField(pdattr::DLC_SUPPORTED, PD_CAPS, 7)};

#undef PD_OFF

// The flash-module record of a flash card; keys 85 (1) and 92 (0) are added beside it.
constexpr FieldRow SSD_MODULE[] = {
    u8Field(pdattr::SSD_CAGE, offsetof(_VK_ZH_SSD_INFO_T, cage)),
    u8Field(pdattr::SSD_LOCATION, offsetof(_VK_ZH_SSD_INFO_T, location)),
    u16Field(pdattr::SSD_TEMPERATURE, offsetof(_VK_ZH_SSD_INFO_T, temperature)),
    u16Field(pdattr::SSD_FLASH_TYPE, offsetof(_VK_ZH_SSD_INFO_T, flashType)),
    u16Field(pdattr::SSD_LIFE_CURVE_STATUS, offsetof(_VK_ZH_SSD_INFO_T, lifeCurveStatus)),
    u32Field(pdattr::SSD_LIFE_LEFT, offsetof(_VK_ZH_SSD_INFO_T, lifeLeft)),
    u16Field(pdattr::SSD_TEMP_WARNING_THRESHOLD, offsetof(_VK_ZH_SSD_INFO_T, tempWarningThreshold)),
    u16Field(pdattr::SSD_TEMP_ERROR_THRESHOLD, offsetof(_VK_ZH_SSD_INFO_T, tempErrorThreshold)),
    u8Field(pdattr::SSD_LIFE_LEFT_WARNING_THRESHOLD, offsetof(_VK_ZH_SSD_INFO_T, lifeLeftWarningThreshold)),
    u8Field(pdattr::SSD_LIFE_LEFT_ERROR_THRESHOLD, offsetof(_VK_ZH_SSD_INFO_T, lifeLeftErrorThreshold)),
};

// The SMART summary, in storing order; key 89 is then corrected (a flash type of 1 reads as 3).
constexpr FieldRow SMART_SUMMARY[] = {
    bitField(pdattr::SSD_IS_ON_BOARD, offsetof(_QV_PD_SMART_INFO, smartBits), 3),
    u8Field(pdattr::SSD_FLASH_TYPE, offsetof(_QV_PD_SMART_INFO, flashType)),
    u8Field(pdattr::SSD_LIFE_CURVE_STATUS, offsetof(_QV_PD_SMART_INFO, lifeCurveStatus)),
    u8Field(pdattr::SSD_LIFE_LEFT, offsetof(_QV_PD_SMART_INFO, lifeLeft)),
    u8Field(pdattr::SSD_LIFE_LEFT_PRECISION, offsetof(_QV_PD_SMART_INFO, lifeLeftPrecision)),
    u8Field(pdattr::SSD_TEMP_WARNING_THRESHOLD, offsetof(_QV_PD_SMART_INFO, tempWarningThreshold)),
    u8Field(pdattr::SSD_TEMP_ERROR_THRESHOLD, offsetof(_QV_PD_SMART_INFO, tempErrorThreshold)),
    u8Field(pdattr::SSD_LIFE_LEFT_WARNING_THRESHOLD, offsetof(_QV_PD_SMART_INFO, lifeLeftWarningThreshold)),
    u8Field(pdattr::SSD_LIFE_LEFT_ERROR_THRESHOLD, offsetof(_QV_PD_SMART_INFO, lifeLeftErrorThreshold)),
    bitField(pdattr::SSD_THERMAL_THROTTLE, offsetof(_QV_PD_SMART_INFO, smartBits), 0),
    bitField(pdattr::SSD_LOCKED_UP, offsetof(_QV_PD_SMART_INFO, smartBits), 1),
    bitField(pdattr::SSD_SERVICEABLE, offsetof(_QV_PD_SMART_INFO, smartBits), 2),
};

// Stands in for a zero block size in the user-data attribute alone. The boot-flag and identify
// reads are still given the value from the record, zero included.
constexpr long long DEFAULT_BLOCK_SIZE = 512;

// The replacement applies to the SMART summary. A flash type taken from the flash-module record in
// step 7 is stored as read.
constexpr long long SMART_FLASH_TYPE_ONE = 1;
constexpr long long SMART_FLASH_TYPE_STORED_FOR_ONE = 3;

// Bit 26 of the drive's allowed operations (bit 2 of their fourth byte): SMART supported.
constexpr uint32_t PD_OPS_SMART_SUPPORTED = 1u << 26;

// Inquiry text fields: offset inside the inquiry data and length.
struct InquiryText {
    int key;
    // Counted from the start of the inquiry data, not from the start of the drive record.
    size_t offset;
    size_t length;
};
// The four fields follow the standard SCSI INQUIRY layout and adjoin one another: 8 + 8 = 16, 16 +
// 16 = 32, 32 + 4 = 36, and the last ends at 36 + 20 = 56.
constexpr InquiryText INQ_VENDOR_ID{pdattr::INQUIRY_VENDOR_ID, 8, 8};
constexpr InquiryText INQ_PRODUCT_ID{pdattr::INQUIRY_PRODUCT_ID, 16, 16};
constexpr InquiryText INQ_PRODUCT_VERSION{pdattr::INQUIRY_PRODUCT_VERSION, 32, 4};
constexpr InquiryText INQ_VENDOR_INFO{pdattr::INQUIRY_VENDOR_INFO, 36, 20};
// Checking the last field is enough, since it ends at byte 56 and the other three end before it. A
// new field placed further back needs a check of its own.
static_assert(INQ_VENDOR_INFO.offset + INQ_VENDOR_INFO.length <= sizeof(_QV_PD_INFO::inquiryData),
              "inquiry texts lie inside the inquiry data");

// Hands the text back without trimming. Each caller trims for itself: the vendor, product and
// version texts on the right, the vendor information on both sides.
std::string inquiryText(_QV_PD_INFO const& info, InquiryText const& field) {
    return computl::Util::fieldText(reinterpret_cast<char const*>(info.inquiryData) + field.offset,
                                    static_cast<int>(field.length));
}

// The controller object that owns `system`, or a failed check with `message`.
InternalController* controllerObjectOf(fwk::dtype::TopLevelSystem* system, char const* context,
                                       char const* message) {
    // dynamic_cast gives null for a null system as well as for a system of another class, so both
    // cases end in the check below. The pointer returned is the system itself under another type;
    // the caller must not delete it.
    auto* controller = dynamic_cast<InternalController*>(system);
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

}  // namespace

// Creates the object without record attributes; of the three constructors, the one taking a drive
// record fills them in.
PhysicalDrive::PhysicalDrive(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, system) {}

PhysicalDrive::PhysicalDrive(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

// Filling runs in the body because it needs the OID and the system that the base class has just
// stored. An exception leaving it ends the construction, so no half-filled drive reaches the
// caller. The conditions of initializePhysicalDrive apply here too, among them that the repository
// already holds a Controller.
PhysicalDrive::PhysicalDrive(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_PD_INFO& info,
                             std::string descriptor)
    : StorageComponent(oid, system) {
    initializePhysicalDrive(info, descriptor);
}

PhysicalDrive::~PhysicalDrive() = default;

// Fills the attributes in nine steps. The system must be an InternalController and the repository
// must hold a Controller with the same id, or a check fails. The adapter reads are optional: one
// that returns nonzero leaves the earlier value or no value, and the steps go on. Where two steps
// store the same key, the later one is meant to win. The descriptor is taken by value because it
// is trimmed in place.
void PhysicalDrive::initializePhysicalDrive(_QV_PD_INFO& info, std::string descriptor) {
    env::FunctionLogger fl("PhysicalDrive::initializePhysicalDrive");
    InternalController* controller =
        controllerObjectOf(getTopLevelSystem(), fl.name(), "internalController object is NULL");
    uint32_t const controllerId = controller->getControllerId();
    uint16_t const deviceId = info.deviceId;
    // The identify, flash-module and SMART calls take the device id as one byte, and ids up to 255
    // pass through unchanged. The boot-flag and allowed-operations calls get the 16-bit id.
    uint8_t const deviceByte = static_cast<uint8_t>(deviceId & 0xFF);
    uint16_t const blockSize = info.blockSize;

    // 1. Identity.
    addAttribute(KEY_PHYSICAL_DRIVE_OID, computl::Util::makeOidStringValue(getOID()));
    addFields(*this, info, PD_IDENTITY);
    // getPhysicalDriveStatus finds the drives of a system by this attribute, so its text has to
    // match the one the controller object holds.
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, systemOidValue(*this));
    addBytes(*this, info, PD_IDENTITY_BYTES);
    addFields(*this, info, PD_NOT_SUPPORTED);
    addInt(*this, KEY_BOOT_FLAG, 0);

    // 2. Boot flag from the drive's first block; any failure keeps 0.
    int bootFlag = 0;
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    // Zero means success here, as with the other adapter and controller reads in this method.
    if (facade->getBootFlagData(controllerId, blockSize, deviceId, bootFlag) == 0)
        addInt(*this, KEY_BOOT_FLAG, bootFlag);

    // 3. Record fields, the path addresses, the descriptor.
    addFields(*this, info, PD_DEVICE);
    addFields(*this, info, PD_BLOCKS);
    // A block size the firmware leaves at 0 means 512 bytes; key 77 keeps the value as read.
    addInt(*this, KEY_USER_DATA_BLOCK_SIZE, blockSize == 0 ? DEFAULT_BLOCK_SIZE : blockSize);
    {
        // The record has room for four path addresses: a larger count lists those four.
        std::unique_ptr<fwk::dtype::CollectionAttribute> paths(new fwk::dtype::CollectionAttribute());
        // The stored path count stays as the record gives it, so it can exceed the length of the
        // list: a count of 6 is stored as 6 beside a list of 4 addresses. Readers should go by the
        // list's own length when they walk it.
        uint32_t const count = clampedCount(info.pathCount, sizeof(info.pathSasAddr) / sizeof(info.pathSasAddr[0]));
        for (uint32_t i = 0; i < count; ++i)
            paths->addElement(new fwk::dtype::IntegralValue(static_cast<long long>(info.pathSasAddr[i])));
        // Until this point the unique_ptr frees the list if creating an element throws. release()
        // gives up that ownership as the list is handed to the object.
        addAttribute(KEY_PATH_SAS_ADDR, paths.release());
    }
    addFields(*this, info, PD_PLACEMENT);
    addBytes(*this, info, PD_VPD_EXT);
    addFields(*this, info, PD_MEDIA);
    addText(*this, pdattr::EVENT_STRING, "");
    // Trimmed before it is stored, because step 5 compares this text with the descriptor of the
    // stored drive. An untrimmed text on either side would make a known drive look new.
    env::System::trim(descriptor);
    addText(*this, KEY_DRIVE_DESCRIPTOR, descriptor);

    // 4. Inquiry texts.
    std::string vendorId = inquiryText(info, INQ_VENDOR_ID);
    // SCSI inquiry texts are padded with blanks on the right to their full field length.
    env::System::rTrim(vendorId);
    addText(*this, INQ_VENDOR_ID.key, vendorId);
    std::string productId = inquiryText(info, INQ_PRODUCT_ID);
    env::System::rTrim(productId);
    addText(*this, KEY_INQUIRY_PRODUCT_ID, productId);
    // The product text doubles as part number and the vendor starts out empty. Drives with another
    // interface than SATA keep these values, and so does a SATA drive for each text its identify
    // data does not deliver.
    addText(*this, KEY_PART_NUMBER, productId);
    addText(*this, KEY_VENDOR, "");

    // 5. SATA drives: model, part number and vendor from the ATA identify data. The facade takes
    // the identify read's size from the stored drive object, so the read fails on a drive's
    // first reading (its discovery, before it is stored) and works on every later one: a refresh
    // would replace the texts a start reads with others. A drive already stored (the same OID
    // and descriptor) keeps the texts its first reading gave it, as a start reads them again.
    fwk::dtype::RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(getOID(), false);
    // The order of the tests matters: the object must exist and be a drive, and the descriptor
    // must be present, before its text is read. A drive with the same OID but another descriptor
    // counts as new, so texts of a drive that was there before are not carried over.
    bool const known = stored != nullptr && dynamic_cast<PhysicalDrive*>(stored) != nullptr &&
                       stored->getValueAttributePermissive(KEY_DRIVE_DESCRIPTOR) != nullptr &&
                       stored->getValueAttributeStr(KEY_DRIVE_DESCRIPTOR) == descriptor;
    // The interface comes from bits 12 to 15 of the state word, stored with the device rows in
    // step 3, so this step cannot move ahead of that one.
    if (known && getValueAttributeInt(KEY_INTERFACE) == INTERFACE_SATA) {
        // A key the stored drive lacks is passed over, which leaves the inquiry-based text from
        // step 4 in place.
        for (int const key : {KEY_INQUIRY_PRODUCT_ID, KEY_PART_NUMBER, KEY_VENDOR})
            if (stored->getValueAttributePermissive(key) != nullptr)
                addText(*this, key, stored->getValueAttributeStr(key));
    } else if (getValueAttributeInt(KEY_INTERFACE) == INTERFACE_SATA) {
        // Pairs an attribute key with the controller method that reads its text, so the three
        // reads share one loop and one way of handling failure.
        struct IdentifyRead {
            int key;
            uint32_t (InternalController::*read)(uint8_t, std::string&, uint16_t);
        };
        IdentifyRead const reads[] = {
            {KEY_INQUIRY_PRODUCT_ID, &InternalController::getDriveModelNumber},
            {KEY_PART_NUMBER, &InternalController::getDrivePartNumber},
            {KEY_VENDOR, &InternalController::getDriveVendorName},
        };
        // The reads are independent. If the model number is read and the part number fails, the
        // model is replaced while the part number keeps its inquiry text.
        for (IdentifyRead const& r : reads) {
            // Declared inside the loop so that each read starts with an empty string and nothing
            // is left over from the one before.
            std::string text;
            if ((controller->*r.read)(deviceByte, text, blockSize) == 0) {
                env::System::trim(text);
                addText(*this, r.key, text);
            }
        }
    }

    // 6. Remaining texts and the security, time-stamp and capability bits.
    std::string version = inquiryText(info, INQ_PRODUCT_VERSION);
    env::System::rTrim(version);
    addText(*this, INQ_PRODUCT_VERSION.key, version);
    std::string vendorInfo = inquiryText(info, INQ_VENDOR_INFO);
    env::System::trim(vendorInfo);
    // These bytes are vendor specific and need not be text, hence the extra pass for non-printable
    // characters. Passing c_str() also ends the text at the first zero byte.
    addText(*this, INQ_VENDOR_INFO.key, env::System::truncateNonPrintableChars(vendorInfo.c_str()));
    addText(*this, pdattr::OFFLINE_POOL_ID, "");
    addFields(*this, info, PD_SECURITY_STAMP);

    // 7. Flash cards: the flash-module record.
    bool isFlashCard = false;
    {
        // Two objects stand for the controller: the InternalController carries out the reads,
        // while the Controller in the repository knows whether it is a flash card. The controller
        // id links them.
        fwk::dtype::ValueAttribute const wanted(static_cast<long long>(controllerId));
        std::unique_ptr<fwk::rep::RepositoryObjectList> controllers(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            wanted, Controller::KEY_CONTROLLER_ID, typeid(Controller)));
        // An empty result fails the check as well, so a Controller with this id has to be in the
        // repository before any drive is built from a record.
        QVK_VERIFY(controllers != nullptr && !controllers->empty(), fl.name(),
                   "Controller List is NULL");
        for (fwk::dtype::RepositoryObject* object : *controllers) {
            auto* inventory = dynamic_cast<Controller*>(object);
            QVK_VERIFY(inventory != nullptr, fl.name(), "dynamic cast on controller failed");
            long long const listedId = inventory->getValueAttributeInt(Controller::KEY_CONTROLLER_ID);
            env::Trace::traceDebugFormat("%s ControllerId from TLS : %d, ControllerId from Controller Object : %d",
                                         fl.name(), static_cast<int>(controllerId), static_cast<int>(listedId));
            // The id is compared again on each object returned, and the first match decides.
            // Without a match the flag stays false and the flash-module read is skipped.
            if (listedId == static_cast<long long>(controllerId)) {
                isFlashCard = inventory->isTidelane();
                env::Trace::traceDebugFormat("%s isTJ : %d", fl.name(), isFlashCard ? 1 : 0);
                break;
            }
        }
    }
    env::Trace::traceDebugFormat("%s -  isTJ %d", fl.name(), isFlashCard ? 1 : 0);
    if (isFlashCard) {
        // Zero-initialized, so a field the call leaves untouched is stored as 0 and not as stack
        // garbage.
        _VK_ZH_SSD_INFO_T module{};
        if (controller->getTJSSDInfo(deviceByte, module) == 0) {
            addInt(*this, KEY_SSD_IS_ON_BOARD, 1);
            addFields(*this, module, SSD_MODULE);
            addInt(*this, pdattr::SSD_LIFE_LEFT_PRECISION, 0);
        } else {
            // After a failed read, this step stores just the on-board flag. The other flash
            // attributes stay absent unless the SMART summary supplies them, and on controllers
            // that are not flash cards this step stores nothing.
            addInt(*this, KEY_SSD_IS_ON_BOARD, 0);
        }
    }

    // 8. SMART summary, where the drive reports SMART support.
    uint32_t allowedOps = 0;
    if (controller->getAllowedOperationsonPD(allowedOps, deviceId) == 0) {
        // Reduces the mask to 0 or 1: allowed operations of 0x04000000 give 1, and 0x03FFFFFF,
        // with the 26 lower bits set, gives 0.
        int const smartSupported = (allowedOps & PD_OPS_SMART_SUPPORTED) != 0 ? 1 : 0;
        env::Trace::traceDebugFormat("%s - devId %d SMARTSupported %d", fl.name(), deviceId, smartSupported);
        // Stored only when the query succeeded. A missing attribute therefore means the support is
        // unknown, while 0 means the drive reported none.
        addInt(*this, KEY_SMART_SUPPORTED, smartSupported);
        if (smartSupported != 0) {
            _QV_PD_SMART_INFO smart{};
            if (controller->getVqvPDSmartInfo(deviceByte, smart) == 0) {
                // Shares keys with the flash-module rows, among them the on-board flag, flash
                // type, life left and the thresholds. On a flash card whose drive reports SMART,
                // these values replace those of step 7.
                addFields(*this, smart, SMART_SUMMARY);
                // Tests the record, not the stored attribute, and must follow the rows above,
                // which would otherwise put the 1 back.
                if (smart.flashType == SMART_FLASH_TYPE_ONE)
                    addInt(*this, pdattr::SSD_FLASH_TYPE, SMART_FLASH_TYPE_STORED_FOR_ONE);
            }
        }
    } else {
        env::Trace::traceDebugFormat("%s - devId %d SMART Attrbs are not supported", fl.name(), deviceId);
    }

    // 9.
    addFields(*this, info, PD_DLC);
}

// Walks the drives that share the controller's system OID and condenses their firmware states into
// one code. The result depends on the list order: good, good gives "2"; good, bad gives "3"; bad,
// good gives "6". Here bad means unconfigured bad; any other state counts as working. An empty
// list gives "2".
std::string PhysicalDrive::getPhysicalDriveStatus(fwk::dtype::RepositoryObject* controller) {
    env::FunctionLogger fl("PhysicalDrive::getPhysicalDriveStatus");
    std::string const systemOid = controller->getValueAttributeStr(Controller::KEY_TOP_LEVEL_SYSTEM_OID);
    fwk::dtype::ValueAttribute const wanted(systemOid.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        wanted, KEY_TOP_LEVEL_SYSTEM_OID, typeid(PhysicalDrive)));
    QVK_VERIFY(drives != nullptr, fl.name(), "physical drive list is NULL");

    std::string result = OPERATIONALSTATUS_OK;
    bool unconfiguredBadSeen = false;
    for (fwk::dtype::RepositoryObject* object : *drives) {
        auto* drive = dynamic_cast<PhysicalDrive*>(object);
        QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
        bool const bad = drive->getValueAttributeInt(KEY_FW_STATE) == QV_PD_STATE_UNCONFIGURED_BAD;
        if (bad) {
            unconfiguredBadSeen = true;
        } else if (!unconfiguredBadSeen) {
            result = OPERATIONALSTATUS_OK;
        } else {
            // A working drive after an unconfigured-bad one.
            result = OPERATIONALSTATUS_ERROR;
            // Cleared so that the test after the loop does not replace the error code with the
            // degraded one.
            unconfiguredBadSeen = false;
            break;
        }
    }
    // Still set when no working drive followed the first unconfigured-bad one, as with a single
    // bad drive at the end of the list or a list of bad drives.
    if (unconfiguredBadSeen) result = OPERATIONALSTATUS_DEGRADED;
    return result;
}

namespace {

// Whether a partition record read for a drive shows data that a new configuration would destroy.
// `status` is the read's status; `record` holds VK_PARTITION_INFO_SIZE bytes.
bool partitionRecordShowsData(uint32_t status, std::vector<uint8_t> const& record, char const* context) {
    using namespace __QVK_VELTOLIB__;
    // Style and entry count are the first two little-endian 32-bit words of the record. They are
    // read before the status is examined because a failed read can still carry a meaningful style.
    // The record must hold at least these eight bytes.
    uint32_t const style = qvLe32(record.data());
    uint32_t const count = qvLe32(record.data() + 4);
    if (status != 0) {
        // The library marks the record GPT before it reads the header that the protective MBR
        // points to: a failed read of a GPT disk means its partitions could not be listed, not
        // that there are none.
        if (style == VK_PARTITION_STYLE_GPT) {
            env::Trace::traceDebugFormat("%s -  GPT header unreadable, can not be used for new configuration", context);
            return true;
        }
        // A failed read with any other style gives no sign of partitions, so it does not keep the
        // drive from being used.
        return false;
    }
    if (style == VK_PARTITION_STYLE_MBR) {
        if (count != 0) {
            env::Trace::traceDebugFormat("%s -  MBR found on the disk, can not be used for new configuration", context);
            return true;
        }
        // An MBR without entries counts as an empty disk.
        return false;
    }
    if (style == VK_PARTITION_STYLE_GPT) {
        // The number of whole entries that fit behind the head. The subtraction is unsigned, so
        // the record must not be smaller than the head.
        uint32_t const room = (static_cast<uint32_t>(record.size()) - VK_PARTITION_INFO_HEAD_SIZE) / VK_PARTITION_ENTRY_SIZE;
        // Entries the record had no room for were counted as used by the library.
        bool used = count > room;
        // The clamp keeps the index inside the record, and the loop ends at the first entry in
        // use. If the count already exceeded the room, the answer is known and no entry is read.
        for (uint32_t k = 0; k < clampedCount(count, room) && !used; ++k) {
            // Entry k starts k entry sizes behind the head; for k = 2 the type GUID is found at
            // head + 2 entries + the GUID offset.
            size_t const guid = VK_PARTITION_INFO_HEAD_SIZE + size_t{VK_PARTITION_ENTRY_SIZE} * k + VK_PART_TYPE_GUID_OFF;
            // In GPT a type GUID of sixteen zero bytes marks an unused entry, so one nonzero byte
            // is enough to count the entry as used.
            for (size_t b = 0; b < 16 && !used; ++b) used = record[guid + b] != 0;
        }
        if (used)
            env::Trace::traceDebugFormat("%s -  GPT found on the disk, can not be used for new configuration", context);
        return used;
    }
    // Any other style means that no partition table was recognized on the disk.
    return false;
}

}  // namespace

namespace {
// The two halves of the check trace under the name of the whole.
constexpr char AVAILABLE_FOR_POOL[] = "PhysicalDrive::isAvailableForPool";
}  // namespace

// Joins two halves: isFreeForPool looks at stored objects, and partitionTableFree reads from the
// controller. The stored half comes first, so a drive it refuses costs no device access. Both must
// agree for a true result.
bool PhysicalDrive::isAvailableForPool(std::string poolOid) {
    env::FunctionLogger fl("PhysicalDrive::isAvailableForPool");
    if (!isFreeForPool(poolOid))
        return false;
    InternalController* controller =
        controllerObjectOf(getTopLevelSystem(), fl.name(), "internalController object is NULL");
    return partitionTableFree(controller->getControllerId(), getValueAttributeInt(KEY_DEVICE_ID));
}

// Requires three things of the stored data: the unconfigured-good state, no foreign configuration,
// and no pool of this controller holding the drive, other than the one named by poolOid.
bool PhysicalDrive::isFreeForPool(std::string const& poolOid) {
    long long const deviceId = getValueAttributeInt(KEY_DEVICE_ID);
    env::Trace::traceDebugFormat("%s -  Device ID: %u", AVAILABLE_FOR_POOL, static_cast<unsigned>(deviceId));

    long long const state = getValueAttributeInt(KEY_FW_STATE);
    if (state != QV_PD_STATE_UNCONFIGURED_GOOD) {
        env::Trace::traceDebugFormat("%s -  Disk is not in Unconfigured state, the state: %d", AVAILABLE_FOR_POOL,
                                     static_cast<int>(state));
        return false;
    }
    if (getValueAttributeInt(KEY_IS_FOREIGN) != 0) {
        env::Trace::traceDebugFormat("%s -  Disk is part of Foreign Config", AVAILABLE_FOR_POOL);
        return false;
    }
    // Descriptors name drives per controller: only this controller's pools can hold this drive.
    if (Pool* holder = Pool::getPoolForDrive(getValueAttributeStr(KEY_DRIVE_DESCRIPTOR), getTopLevelSystem())) {
        // An empty poolOid accepts no holder at all. With a drive held by pool A, asking for A
        // passes, while asking for B or with an empty text is refused.
        if (poolOid.empty() || holder->getValueAttributeStr(Pool::KEY_POOL_OID) != poolOid) {
            env::Trace::traceDebugFormat("%s -  Disk is part of another StoragePool", AVAILABLE_FOR_POOL);
            return false;
        }
    }
    return true;
}

// Looks up the operating system's entries for the drive and refuses it if one of them shows
// partition data. It takes both ids as arguments and reads no attributes.
bool PhysicalDrive::partitionTableFree(uint32_t controllerId, long long deviceId) {
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    // Held on the heap since it has room for VK_MAX_OS_DRIVES entries. make_unique also zeroes
    // this plain struct, so the count starts at 0.
    auto distribution = std::make_unique<_VK_DRIVE_DISTRIBUTION_T>();
    // Without the distribution there are no entries to examine, and the result is true. The same
    // holds when the list has no entry for this drive.
    if (facade->getPDDistribution(controllerId, *distribution) != 0) return true;

    // Bounds the reported count by the size of the array, so the loop cannot run past its end.
    uint32_t const entries = clampedCount(distribution->count, VK_MAX_OS_DRIVES);
    for (uint32_t i = 0; i < entries; ++i) {
        _VK_OS_DRIVE_T const& entry = distribution->drives[i];
        env::Trace::traceDebugFormat("%s -  Drive dristibution, Device ID: %u", AVAILABLE_FOR_POOL, entry.number);
        // The number identifies the physical drive, while osDriveNumber goes to the partition read
        // below. The loop continues after a match, so a drive listed more than once has each of
        // its entries examined until one shows data.
        if (static_cast<long long>(entry.number) != deviceId) continue;
        // A new zeroed record for each entry keeps the data of an earlier one from being taken for
        // this one's. The call below receives a bare pointer without a length, so the buffer must
        // have the full VK_PARTITION_INFO_SIZE.
        std::vector<uint8_t> record(adap::VK_PARTITION_INFO_SIZE, 0);
        uint8_t* buffer = record.data();
        uint32_t const status = facade->getPartitionInfo(controllerId, static_cast<uint8_t>(entry.osDriveNumber & 0xFF),
                                                         static_cast<uint8_t>(deviceId & 0xFF), buffer);
        // The status is passed along instead of being tested here, because a failed read of a GPT
        // disk also has to refuse the drive.
        if (partitionRecordShowsData(status, record, AVAILABLE_FOR_POOL)) return false;
    }
    return true;
}

}  // namespace vxk::dtype
