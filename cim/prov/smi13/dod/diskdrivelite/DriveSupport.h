#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVESUPPORT_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVESUPPORT_H

// What the drive providers (disk, tape and CD-ROM drives, extents, packages, firmware identities,
// operational capabilities) share: the drive attribute ids they read, owning query lists, the
// drive's controller and SAS address, the identity texts, the state value maps, and the three
// object-path parsers. The parsers stay three: each key form (DeviceID, the package's Tag and
// firmware InstanceID, the capabilities' InstanceID) has always been read its own way, and
// clients' stored paths rely on exactly that reading.
//
// Threads: stateless; the query results are the repository's objects, valid while the caller
// holds the repository read lock or runs on the committing thread.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace fwk {
namespace dtype {
class RepositoryObject;
class TopLevelSystem;
} // namespace dtype
} // namespace fwk

namespace vxk {
namespace dtype {
class Controller;
class InternalController;
class PhysicalDrive;
} // namespace dtype
} // namespace vxk

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace diskdrivelite {

// Attribute ids of vxk::dtype::PhysicalDrive read by the drive providers.
namespace pdattr {
constexpr int REF_DEVICE_ID = 0;
constexpr int REF = 2;
constexpr int SCSI_DEV_TYPE = 6;
constexpr int MEDIA_ERR_COUNT = 10;
constexpr int PRED_FAIL_COUNT = 12;
constexpr int FW_STATE = 14;
constexpr int STATE_DDF_IS_FOREIGN = 21;
constexpr int STATE_DDF_INTF = 22;
constexpr int RAW_SIZE = 28;
constexpr int COERCED_SIZE = 30;
constexpr int ENCL_DEVICE_ID = 31;
constexpr int ENCL_INDEX = 32;
constexpr int SLOT_NUMBER = 33;
constexpr int ENCL_POSITION = 47;
constexpr int DRIVE_DESCRIPTOR = 51;
constexpr int INQUIRY_VENDOR_ID = 52;
constexpr int INQUIRY_PRODUCT_ID = 53;
constexpr int INQUIRY_PRODUCT_VERSION = 54;
constexpr int INQUIRY_VENDOR_INFO = 55;
constexpr int ROTATIONAL_SPEED = 56;
constexpr int MEDIA_TYPE = 57;
constexpr int FDE_CAPABLE = 59;
constexpr int FDE_ENABLED = 60;
constexpr int SECURED = 61;
constexpr int LOCKED = 62;
constexpr int FOREIGN_LOCK = 63;
constexpr int TEMPERATURE = 64;
constexpr int YEAR = 65;  // 65 to 70: year, month, day, hour, minute, second
constexpr int DIAG_COUNTER = 71;
constexpr int OFFLINE_POOL_ID = 58;
constexpr int COMMISSIONED_SPARE = 73;
constexpr int PART_NUMBER = 74;
constexpr int VENDOR = 75;
constexpr int POWER_STATE = 76;
constexpr int RAW_BLOCK_SIZE = 77;
constexpr int PI_TYPE = 78;
constexpr int PI_FORMATTED = 79;
constexpr int PI_ELIGIBLE = 80;
constexpr int USER_DATA_BLOCK_SIZE = 81;
constexpr int EMULATED_BLOCK_SIZE = 82;
constexpr int INELIGIBLE_FOR_SSCD = 83;
constexpr int INELIGIBLE_FOR_LD = 84;
constexpr int SSD_FIRST = 85;  // 85 to 99, the flash-module attributes in table order
constexpr int SMART_SUPPORTED = 102;
constexpr int DLC_SUPPORTED = 104;
} // namespace pdattr

// Attribute ids of vxk::dtype::Controller read by the drive providers.
namespace ctrlattr {
constexpr int PRODUCT_NAME = 33;
constexpr int SERIAL_NO = 34;
constexpr int OPS_SUPPORT_ENCL_ENUMERATION = 90;
constexpr int ALLOW_MIX_IN_LD = 113;
constexpr int ALLOW_SSD_MIX_IN_LD = 115;
constexpr int ALLOW_SSD_HDD_MIX_IN_LD = 116;
constexpr int CONTROLLER_ID = 148;
constexpr int SAS_ADDRESS = 153;
constexpr int PD_OPS_SUPPORT_TEMPERATURE = 200;
constexpr int EMERGENCY_SPARE_FOR_HOT_SPARE = 205;
constexpr int EMERGENCY_SPARE_FOR_UNCONFIGURED = 206;
constexpr int SUPPORT_EMERGENCY_SPARES = 209;
constexpr int SUPPORT_POWER_STATE = 214;
constexpr int CLUSTER_ID = 236;
constexpr int SUPPORT_EMULATED_DRIVES = 269;
} // namespace ctrlattr

// SCSI peripheral device types that select the three drive classes.
constexpr long long DEVICE_TYPE_DISK = 0;
constexpr long long DEVICE_TYPE_TAPE = 1;
constexpr long long DEVICE_TYPE_CDROM = 5;

using ObjectList = std::unique_ptr<fwk::rep::RepositoryObjectList>;

// A query answer as an owning list that is never null.
ObjectList ownedList(fwk::rep::RepositoryObjectList* list);
// Objects of `type` whose attribute `key` holds the integer / the text, within `system` or over
// every system when it is null.
ObjectList objectsWithInt(fwk::dtype::TopLevelSystem* system, long long value, int key,
                          const std::type_info& type);
ObjectList objectsWithText(fwk::dtype::TopLevelSystem* system, const std::string& value, int key,
                           const std::type_info& type);

// The object as a drive; a null or other object fails the check `message` (code 1).
vxk::dtype::PhysicalDrive* asDrive(fwk::dtype::RepositoryObject* object, const char* context,
                                   const char* message);
// The object's top-level system as a controller object; fails the check `message` when none.
vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object,
                                             const char* context, const char* message);
// The secure-erase arguments drives and volumes share: "EraseType" (0, 1, 2 or 128, required) and
// the optional "ErasePatternA" / "ErasePatternB" (binary texts of at most 8 digits). False, with a
// DEBUG trace under `context`, for a missing, null or wrong argument; patterns not given stay 0.
bool readEraseArguments(const cim::adap::CimPropertyMap& inArgs, const char* context, std::uint32_t& type,
                        std::uint8_t (&patterns)[2]);

// The controller's SAS address text; empty when no Controller object has its controller id. Only
// queries: safe under the read lock the instance templates hold.
std::string sasAddressOf(vxk::dtype::InternalController* controller);
// The first Controller object whose SAS address is `sas`; null when none (borrowed). A first
// object of another class fails the check "controller Object is NULL".
vxk::dtype::Controller* inventoryBySas(const std::string& sas, const char* context);
// "QuorvanHBA", "InitiatorTargetController" or "IntegratedRAIDController" for the controller.
std::string systemClassWord(vxk::dtype::InternalController* controller);

// "<enclDeviceId>_<refDeviceId>" and "<sas>_<enclDeviceId>_<refDeviceId>".
std::string shortDriveId(fwk::dtype::RepositoryObject* drive);
std::string longDriveId(const std::string& sas, fwk::dtype::RepositoryObject* drive);

// Reads two signed numbers from one text stream: `first` is written and read (0 when no number
// begins it), then the stream's error state is cleared, `second` appended and read from where the
// first read stopped (0 when no number can be read there). So ("252", "4_7") gives 252 and 4 and
// ("252x", "4") gives 252 and 0.
void readTwoNumbers(const std::string& first, const std::string& second, long long& a, long long& b);

// DeviceID of the disk, tape and CD-ROM drives and extents: split at the first "_" (false when
// there is none), both numbers read by readTwoNumbers. "_4" gives 0 and 4.
bool parseDeviceIdKey(const std::string& text, long long& enclosure, long long& device);
// Tag of the drive package and InstanceID of the firmware identity: "<sas>_<encl>_<dev>", split
// at the last two "_" so that a SAS address text holding "_" stays whole (false unless there are
// two); the numbers read by readTwoNumbers.
bool parseLongDriveKey(const std::string& text, std::string& sas, long long& enclosure,
                       long long& device);
// The drive a package Tag or firmware InstanceID names: the drives of that device id whose
// enclosure matches, the first whose controller's SAS address equals the key's exactly; an empty
// list when none. Checks fail with "PhysicalDrive Object is NULL" and "InternalController Object
// is NULL".
std::unique_ptr<fwk::rep::RepositoryObjectList> driveByLongKey(const std::string& text, const char* context);
// InstanceID of the operational capabilities: split at the last two "_" (a missing "_" leaves the
// whole text on both sides of the split), the number texts converted by env::System::stringToInt.
void parseCapabilitiesKey(const std::string& text, std::string& sas, int& enclosure, int& device);

// Value maps by firmware drive state.
std::string operationalStatusOf(long long predFailCount, long long fwState);  // "2" "5" "6" "10"
std::string healthStateOf(long long fwState);                                 // "" for others
std::string availabilityOf(long long fwState);
// 512 for a userDataBlockSize text of "0" or "512", else 4096.
std::uint32_t blockSizeOf(const std::string& userDataBlockSize);
// rawSize times the block size, divided by 1000, in decimal.
std::string maxMediaSizeOf(long long rawSize, std::uint32_t blockSize);
// Capabilities and FDESecurity arrays of a drive.
cim::adap::CimValue capabilitiesOf(fwk::dtype::RepositoryObject* drive);
cim::adap::CimValue fdeSecurityOf(fwk::dtype::RepositoryObject* drive);
// One-element UINT16 array.
cim::adap::CimValue uint16Array(const std::string& value);

// Firmware states the life-cycle rating counts as good: 0, 2, 20 and 24.
bool isGoodDriveState(long long fwState);

} // namespace diskdrivelite
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVESUPPORT_H
