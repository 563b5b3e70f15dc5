#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMESETTINGPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMESETTINGPROVIDER_H

// Provider of "QVK_StorageVolumeSetting": one read-only setting per logical drive, telling its RAID
// level by name, redundancy, stripe depth and length, cache policies and, on the card library's
// controllers, encryption, protection information and parity layout. Keys are built from, and
// resolved through, the storage volume provider of the same namespace.
//
// Threads: stateless; runs on request threads under the template's read lock.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

// What a setting shows of its logical drive, copied under the read hold.
struct VolumeSetting {
    std::string instanceId;  // "<volume DeviceID>_<RAID level name>"
    std::string levelName;   // the RAID level by name
    std::optional<std::string> encryption;  // card-library controllers only
    std::optional<std::string> piType;      // card-library and IR2/IR3 controllers only
    std::string dataRedundancy, packageRedundancy, stripeDepth, volumeDeviceId, stripeLength, currentCache;
    std::optional<CacheUsages> cacheUsages;  // card-library controllers only, with the fixed values of theirs
};

class StorageVolumeSettingProvider : public cim::prov::kit::RowProvider<VolumeSetting> {
public:
    explicit StorageVolumeSettingProvider(cim::prov::ProviderFacade* facade);
    ~StorageVolumeSettingProvider() override;

    // The volume's RAID level by name ("RAID 5", "Cache Rail RAID 1", "R1-EC", ...); a level
    // outside the table throws env::QelaException code 2 "Unknown RAID level".
    std::string getElementName(fwk::dtype::RepositoryObject* controller, fwk::dtype::RepositoryObject* volume);

protected:
    // Every logical drive; a key "<SystemName>_<target>_<level name>" names the volume the storage
    // volume provider finds for that SystemName and DeviceID "<SystemName>_<target>", or nothing.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The logical drives a StorageVolume_DeviceID of `values` names, as the storage volume
    // provider finds them by their keys; null for another property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    VolumeSetting keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    VolumeSetting snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMESETTINGPROVIDER_H
