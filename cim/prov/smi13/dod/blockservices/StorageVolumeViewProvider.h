#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEVIEWPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEVIEWPROVIDER_H

// Provider of "QVK_StorageVolumeView": every volume of every controller as one flat instance of
// the volume (SV) and its storage setting (SS): identity and sizes, RAID geometry, redundancy,
// status and extent status, SSD-cache and caching flags, the setting's goals and element name
// ("RAID_5", "RAID_10", "Cache Rail RAID 1", "R1-EC" ...), and on the controller line the cache
// usages. Read-only, written on the provider kit. A volume whose controller has no Controller
// object shows its keys and the first thirteen properties only. A volume that cannot be described
// (an attribute it lacks, a RAID level without a name) is left out of an enumeration with an ERROR
// trace, and fails a get.
//
// Off the controller line the status also looks at the volume's drives, which only the card
// lists: that one command per volume is sent after the read hold is released (readCard), over
// what the snapshot copied under it.
//
// Threads: no state of its own; the snapshot is taken under the template's read hold.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of one volume.
struct VolumeViewValues {
    // Keys.
    std::string systemClass;  // empty for an initiator-target controller
    std::string sas;
    std::string targetId;
    // The first thirteen properties.
    std::string foregroundJob;
    std::string pool;
    std::string stripeDepth;
    std::string drives;
    std::string elementName;
    std::string blockSize;
    // The others; only when the Controller object was found.
    bool inventoryFound = false;
    bool controllerLine = false;
    long long level = 0;  // PRL
    long long state = 0;
    std::string size;
    std::string parityBlocks;
    std::vector<std::string> status;
    std::vector<std::string> descriptions;
    std::vector<std::string> extentStatus;
    cim::prov::kit::AttributeTexts attributes;  // the attributes the attribute rows show
    std::string settingName;
    std::string settingPIType;  // empty when the family has none
    // Off the controller line: the controller the drive list is asked of, and the device ids of
    // its drives whose bad-block table is full (",<id>,..."); null on the controller line.
    vxk::dtype::InternalController* controller = nullptr;
    std::string fullBadBlockTables;
};

// Blocks spent on mirror copies or parity of a volume of `size` blocks with `drives` drives per
// span at primary RAID level `level`; empty for a level without, or without data drives.
std::string mirrorOrParityBlocks(long long level, long long size, long long drives);
// Write-cache, read-cache and cached-I/O usage of a cache-policy byte, as the volume view shows them.
std::string writeCacheUsage(long long policy);
std::string readCacheUsage(long long policy);
std::string cacheUsage(long long policy);

class StorageVolumeViewProvider : public cim::prov::kit::RowProvider<VolumeViewValues> {
public:
    static const char* const STORAGEVOLUME;    // "StorageVolume"
    static const char* const SHARED_PROPERTY;  // "SharedProperty"

    explicit StorageVolumeViewProvider(cim::prov::ProviderFacade* dispatcher);
    ~StorageVolumeViewProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

    // The element name of the volume's setting; env::QelaException code 2 "Unknown RAID level"
    // for a level it does not name.
    static std::string getElementName(fwk::dtype::RepositoryObject* controller, fwk::dtype::RepositoryObject* volume);

protected:
    cim::prov::kit::ObjectList all() override;
    // The volume "<SAS>_<target id>" of the controller "SVSystemName" names.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    VolumeViewValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    VolumeViewValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    bool readsCard() const override { return true; }
    void readCard(VolumeViewValues& view) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEVIEWPROVIDER_H
