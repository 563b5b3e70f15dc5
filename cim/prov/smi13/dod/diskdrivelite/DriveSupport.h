#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVESUPPORT_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVESUPPORT_H

// What the drive providers (disk, tape and CD-ROM drives, extents, packages, firmware identities,
// operational capabilities) share: the drive attribute ids they read, owning query lists, the
// drive's controller and SAS address, the identity texts, the state value maps, the three
// object-path parsers with the drive look-ups behind them, and the kit's rows base of the classes
// with one instance per drive (DriveRowProvider). The parsers stay three: each key form (DeviceID,
// the package's Tag and firmware InstanceID, the capabilities' InstanceID) has always been read
// its own way, and clients' stored paths rely on exactly that reading.
//
// Threads: no state beyond the pools and arrays by pool OID kept until a commit
// (poolsOrArraysNamed, kit::KeptValues: safe for concurrent requests); the query results are the
// repository's objects, valid while the caller holds the repository read lock or runs on the
// committing thread.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace fwk::dtype {
class TopLevelSystem;
} // namespace fwk::dtype

namespace vxk::dtype {
class Controller;
class InternalController;
class PhysicalDrive;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::diskdrivelite {

// Attribute ids of vxk::dtype::PhysicalDrive read by the drive providers.
namespace pdattr = vxk::dtype::pdattr;

// Attribute ids of vxk::dtype::Controller read by the drive providers.
namespace ctrlattr = vxk::dtype::ctrlattr;

// SCSI peripheral device types that select the three drive classes.
constexpr long long DEVICE_TYPE_DISK = 0;
constexpr long long DEVICE_TYPE_TAPE = 1;
constexpr long long DEVICE_TYPE_CDROM = 5;

// Owning query answers: fwk/rep/ObjectLists.h.
using fwk::rep::ObjectList;
using fwk::rep::objectsWithInt;
using fwk::rep::objectsWithText;
using fwk::rep::ownedList;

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
// What the locate methods of drives and volumes take: "IndicatorOn", TRUE or FALSE.
inline constexpr cim::prov::kit::ParameterRow LOCATE_ARGUMENTS[] = {
    {"IndicatorOn", cim::adap::BOOLEAN, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::REQUIRED},
};
// The secure-erase arguments as the erase methods declare them (texts read by readEraseArguments);
// a volume's erase takes a "deleteVD" flag besides.
inline constexpr cim::prov::kit::ParameterRow ERASE_ARGUMENTS[] = {
    {"EraseType", cim::prov::kit::ANY_TYPE, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::REQUIRED},
    {"ErasePatternA", cim::prov::kit::ANY_TYPE, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::OPTIONAL},
    {"ErasePatternB", cim::prov::kit::ANY_TYPE, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::OPTIONAL},
};

// The Controller objects of the controller's id: those of its own system, where the card library
// files a controller's record, else (none there) those of every system. Only queries.
ObjectList controllerRecordsOf(vxk::dtype::InternalController* controller);
// The controller's SAS address text: that of the first of its Controller objects
// (controllerRecordsOf), empty when it has none. Resolved once per request and filed in the
// request's SLOT_SAS_ADDRESS of the controller, so every provider of the request reads the one
// answer (the reference stays valid until `request` ends); the first overload asks the calling
// thread's cim::prov::kit::Request. Only queries: safe under the read lock the instance templates
// hold.
std::string sasAddressOf(vxk::dtype::InternalController* controller);
const std::string& sasAddressOf(vxk::dtype::InternalController* controller, cim::prov::kit::Request& request);
// The controller objects whose own SAS address (sasAddressOf) is `sasAddress`, each once, in the
// order base::systemsBySasAddress gives them: the systems that can hold an element a key names by
// its controller's address. A system found by a record of that address whose own address is
// another's is left out before any of its indexes is asked. Only queries.
std::vector<vxk::dtype::InternalController*> systemsOwningSasAddress(const std::string& sasAddress);
// The first Controller object whose SAS address is `sas`; null when none (borrowed until the
// request ends). Found once per request, then looked up by its OID. A first object of another
// class fails the check "controller Object is NULL".
vxk::dtype::Controller* inventoryBySas(const std::string& sas, const char* context);
// Whether the controller supports drive-level caching (InternalController::isDLCEnabled), asked
// once per request and controller: every drive of the controller answers the same.
bool dlcEnabledOf(vxk::dtype::InternalController* controller);
// The word of the controller's system class (dod/base).
using base::systemClassWord;

// "<enclDeviceId>_<refDeviceId>" and "<sas>_<enclDeviceId>_<refDeviceId>".
std::string shortDriveId(fwk::dtype::RepositoryObject* drive);
std::string longDriveId(const std::string& sas, fwk::dtype::RepositoryObject* drive);

// A scalar of a stored object read if it is there, under the caller's hold of the object:
// textIfScalar gives the text of `key` (as getValueAttributeStr reads it), empty when `key` holds
// no scalar; integerIfScalar the integer (as getValueAttributeInt reads it), empty as well when
// the scalar is no integer. Neither fails for what the object holds: a caller that must have the
// value reads it again and fails there.
std::optional<std::string> textIfScalar(fwk::dtype::RepositoryObject::ScalarReads& reads, int key);
std::optional<long long> integerIfScalar(fwk::dtype::RepositoryObject::ScalarReads& reads, int key);

// Reads two signed numbers from one text stream: `first` is written and read (0 when no number
// begins it), then the stream's error state is cleared, `second` appended and read from where the
// first read stopped (0 when no number can be read there). So ("252", "4_7") gives 252 and 4 and
// ("252x", "4") gives 252 and 0.
void readTwoNumbers(const std::string& first, const std::string& second, long long& a, long long& b);

// DeviceID of the disk, tape and CD-ROM drives and extents: split at the first "_" (false when
// there is none), both numbers read by readTwoNumbers. "_4" gives 0 and 4.
bool parseDeviceIdKey(const std::string& text, long long& enclosure, long long& device);
// The drive a DeviceID ("<enclosure>_<device>", parseDeviceIdKey: the key's head) and its path's
// SystemName name: the first drive of that device id and enclosure whose system name `nameOf`
// gives (false: the drive has none, and is passed over) is the SystemName. An empty list when the
// DeviceID does not parse or no drive matches; an absent SystemName fails as an unchecked read
// does (it is read only for a DeviceID that parses). Checks fail with "PhysicalDrive Object is
// NULL" and "QuorvanHBA Object is NULL".
ObjectList driveByDeviceIdKey(const cim::prov::kit::ParsedKey& key, const char* context,
                              const std::function<bool(vxk::dtype::InternalController*, std::string&)>& nameOf);
// Tag of the drive package and InstanceID of the firmware identity: "<sas>_<encl>_<dev>", split
// at the last two "_" so that a SAS address text holding "_" stays whole (false unless there are
// two); the numbers read by readTwoNumbers.
bool parseLongDriveKey(const std::string& text, std::string& sas, long long& enclosure,
                       long long& device);
// The drive a package Tag or firmware InstanceID names: the drives of that device id whose
// enclosure matches, the first whose controller's SAS address equals the key's exactly; an empty
// list when none. The check fails with "PhysicalDrive Object is NULL".
std::unique_ptr<fwk::rep::RepositoryObjectList> driveByLongKey(const std::string& text, const char* context);
// The first drive of device id `device` in enclosure `enclosure` whose controller's SAS address is
// `sas` (a drive of a system systemsOwningSasAddress finds), as a list of one; an empty list when
// none. The check fails with "PhysicalDrive Object is NULL".
std::unique_ptr<fwk::rep::RepositoryObjectList> driveAt(const std::string& sas, long long enclosure, long long device,
                                                        const char* context);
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

// Every drive behind every controller, whatever its device type.
ObjectList allDrives();

// The drives of `system` that `values` name, each once and in the order named: Tags
// "<SAS>_<enclosure>_<device>" (parseLongDriveKey) when `tags`, else DeviceIDs
// "<enclosure>_<device>" (parseDeviceIdKey), found through the system's index of device ids;
// `keep` picks among the drives of the right enclosure and device (a class's own kind of drive).
ObjectList drivesNamedIn(fwk::dtype::TopLevelSystem* system, const std::vector<std::string>& values, bool tags,
                         const std::function<bool(fwk::dtype::RepositoryObject*)>& keep);

// The logical drives of `system` (of every system when it is null) whose target id reads `target`
// (in decimal, as the stored attribute's text reads), found through the index of target ids rather
// than by walking every logical drive; none for another text. Deleted ones are left out, as a
// listing of the type leaves them out.
ObjectList volumesWithTarget(fwk::dtype::TopLevelSystem* system, const std::string& target);

// The objects of `type` of `system` whose integer attribute `key` reads the number after the last
// "_" of one of `values` (decimal, no sign or leading zero, as the attribute's text reads), found
// through the system's index of that attribute: in the order a listing of the type gives (by
// OID), each once, deleted ones left out. An association's far ends whose paired text ends in an
// element's number are found so instead of by describing every element of the system.
ObjectList objectsNumberedAtEnd(fwk::dtype::TopLevelSystem* system, const std::set<std::string>& values, int key,
                                const std::type_info& type);

// The pool OIDs that StoragePool_InstanceIDs ("<SAS>_Storage Pool_<pool OID>") name, lower-cased
// as an association's pairing compares them; a text without the marker names none, and sets
// `allNamePools` (when given) false.
std::set<std::string> poolOidsNamedBy(const std::vector<std::string>& poolInstanceIds, bool* allNamePools = nullptr);

// For a far end found by the pools a root names: true when `property` (any case) is `pooled`, the
// repository holds the system of OID `system` (`owner`) and, when `allNamePools` is set, each of
// `values` names a pool; `pools` is then poolOidsNamedBy(values).
bool poolsNamedWithin(const std::string& property, const char* pooled, const std::vector<std::string>& values,
                      const fwk::dtype::OID& system, bool allNamePools, fwk::dtype::TopLevelSystem*& owner,
                      std::set<std::string>& pools);

// The pools of `system` (the arrays, when `arrays`) whose pool OID, lower-cased, is one of `pools`
// (poolOidsNamedBy), in the order a listing of the type gives, deleted ones left out: what the
// listing filtered by those pool OIDs answers. Found through the system's pools or arrays by pool
// OID, kept between requests until a commit (kit::KeptValues), instead of by reading the pool OID
// of every pool or array of the system: a pool's or a volume's association request reads only
// its own. A pool or array without a pool OID is never named.
ObjectList poolsOrArraysNamed(fwk::dtype::TopLevelSystem* system, const std::set<std::string>& pools, bool arrays);

// "<sas>_<enclosure>_<device>" of a drive (the package's Tag, the firmware's InstanceID); the
// checks fail with "PhysicalDrive Object is NULL" and "InternalController Object is NULL".
std::string driveTagOf(fwk::dtype::RepositoryObject* object, const char* context);

// The kit's rows over one instance per drive (the drive's package, its firmware identity, its
// operational capabilities), whose key member `Key` is the drive's driveTagOf(): an enumeration
// lists allDrives(); a key names the drive driveByLongKey() finds for its text, or nothing. A
// drive that cannot be filled is left out of an enumeration (ERROR trace); the others are listed.
template <typename Snapshot, std::string Snapshot::*Key>
class DriveRowProvider : public cim::prov::kit::RowProvider<Snapshot> {
public:
    using cim::prov::kit::RowProvider<Snapshot>::RowProvider;
    bool skipsUnfillableObjects() const override { return true; }

protected:
    ObjectList all() override { return allDrives(); }
    ObjectList byKey(const cim::prov::kit::ParsedKey& key) override {
        return driveByLongKey(key.head, stepOf("getMappedObjectList").c_str());
    }
    Snapshot keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request&) override {
        Snapshot keys{};
        keys.*Key = driveTagOf(object, stepOf("populateKeyAttributes").c_str());
        return keys;
    }
    // Every drive is listed: a key names only what the listing lists.
    bool keysNameListedObjectsOnly() const override { return true; }
    std::string stepOf(const char* operation) const {
        return cim::prov::kit::stepName(this->classRows().providerName, operation);
    }
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVESUPPORT_H
