#ifndef CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_COMPONENTEXTENTPROVIDER_H
#define CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_COMPONENTEXTENTPROVIDER_H

// Provider of "QVK_ComponentExtent": the space a pool takes on each of its member drives, one
// extent per drive that some pool lists and whose controller has a Controller object. It names
// its drive (DeviceID "<enclosure>_<device>", Tag "<sas>_<enclosure>_<device>" as the drive's
// disk extent), its pool (InstanceID, the pool's) and its array (ExtendedDeviceID, the composite
// extent's DeviceID), and carries the drive's raw and coerced sizes. Written on the provider kit:
// each instance is a made-up object drawn from the drive when the list is built; a drive that
// cannot be described is left out of an enumeration (ERROR trace).
//
// Threads: no state of its own beyond where one controller's drives sit among its pools and
// arrays, kept between requests until a commit (kit::KeptValues, safe for concurrent requests);
// runs under the template's read hold. Sets the request thread's block size (BLOCK_SIZE) from the
// drive it describes, as the size calculations of other providers do.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::extentcomposition {

// What one component extent shows; an empty text is a property left out.
struct ComponentExtent {
    std::string systemClassWord;  // "QuorvanHBA" or "IntegratedRAID"
    std::string sas;
    std::string deviceId;  // "<enclosure>_<device>"
    std::string tag;       // "<sas>_<enclosure>_<device>"
    std::string device;    // the drive's device id
    std::string numberOfBlocks;
    std::string consumableBlocks;
    std::string blockSize;  // "512" or "4096"
    std::string isEmulated;  // empty unless the controller supports emulated drives
    std::string operationalStatus;
    std::string extentStatus;
    std::string healthState;
    std::string poolOid;
    std::string arrayOid;  // empty when no array of its controller holds the drive
    std::string dataRedundancy;
    std::string packageRedundancy;
};

class ComponentExtentProvider : public cim::prov::kit::RowProvider<ComponentExtent> {
public:
    explicit ComponentExtentProvider(cim::prov::ProviderFacade* dispatcher);
    ~ComponentExtentProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // One per pooled drive, in the repository's order of drives.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The pooled drive a DeviceID "<enclosure>_<device>" names on the controller whose SAS
    // address is the path's SystemName exactly.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // Those of the drives of `system` whose pool an InstanceID of `values` names (each
    // "<sas>_Storage Pool_<pool OID>"): the drives of the named pools' lists, the pools found by
    // their pool OIDs (diskdrivelite::poolsOrArraysNamed), through the index of drive descriptors;
    // null for another property or a value that names no pool.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    ComponentExtent keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    ComponentExtent snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::extentcomposition

#endif // CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_COMPONENTEXTENTPROVIDER_H
