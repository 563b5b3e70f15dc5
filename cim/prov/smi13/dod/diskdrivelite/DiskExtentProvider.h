#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKEXTENTPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKEXTENTPROVIDER_H

// Provider of "QVK_DiskExtent": one primordial extent per disk drive (SCSI device type 0) behind
// every controller, with the drive's identity, block counts, state and the pairing properties
// that name its pools, redundancy sets and collections. Keys and properties accept a drive or a
// hot spare (the indication side reaches them with either).
//
// Indications: drive creation, deletion and modification of disk drives raise the extent's
// creation, deletion and modification. Assigning or removing a hot spare only changes the
// extent of its drive, so a spare's creation or deletion raises a modification of that extent,
// and nothing when the extent reads the same with and without the spare.
//
// Written on the kit's rows over one extent snapshot; nothing is asked of the card.
//
// Threads: no state of its own beyond where each controller's drives sit among its arrays and
// pools, kept between requests until a commit (kit::KeptValues, safe for concurrent requests);
// instance operations on request threads under the template's read lock, indication operations
// on the committing thread.

#include "cim/prov/ProviderKit.h"

#include <optional>
#include <string>

namespace vxk::dtype {
class PhysicalDrive;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::diskdrivelite {

// What an instance shows of its drive's extent, copied under the read hold. An empty pairing text
// leaves its property out (an empty key value would pair the extent with anything).
struct ExtentView {
    // The keys; none for a spare whose drive its controller lacks.
    bool hasDrive = false;
    std::string systemClass, deviceId, sas;
    std::string blockSize;  // with Access, shown even when the controller has no inventory object
    // The rest; none when the controller has no inventory object.
    bool described = false;
    std::optional<std::string> emulated;
    std::string elementName, name, numberOfBlocks, consumableBlocks, extentStatus, operationalStatus, tag,
        affectedComponent, healthState;
    std::string parentPool, storageRedundancySet, spareRedundancySet, pool, offlinePoolId;
    std::optional<std::string> onlinePoolId, failoverCollection, foreignCollection, driveRef;
};

class DiskExtentProvider : public cim::prov::kit::RowProvider<ExtentView>, public cim::prov::kit::LifecycleHooks {
public:
    explicit DiskExtentProvider(cim::prov::ProviderFacade* facade);
    ~DiskExtentProvider() override;

    bool skipsUnfillableObjects() const override { return true; }
    // Every key and property is a stored value of the drive, its spares, the arrays and pools
    // holding it, its controller or the controller's inventory object: an enumeration's answer is
    // kept until a commit.
    bool keepsInstances() const override { return true; }

    // A spare's creation or deletion: the modification of its drive's extent (see above). Other
    // objects: the base's handling.
    void processCreationEvent(fwk::dtype::OID oid) override;
    void processDeletionEvent(fwk::dtype::OID oid) override;

protected:
    // The disks of every controller.
    cim::prov::kit::ObjectList all() override;
    // The disks of the one system (an association's far ends), in the order the whole listing
    // gives them.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The disk a DeviceID ("<enclosure>_<device>") of the path's SystemName (the SAS address) names.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The disks of `system` that a Tag ("<SAS>_<enclosure>_<device>") of `values` names, through the
    // system's index of device ids; for StoragePool_InstanceIDs that each name a pool, the disks of
    // those pools and of their arrays (found by their pool OIDs, poolsOrArraysNamed; the disks
    // through the indexes of descriptors and device ids); null for another property or another
    // value.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    // Keys and values accept a drive or a hot spare (the indication side reaches them with either).
    ExtentView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    ExtentView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The drive of a drive or spare object; null for a spare whose drive its controller lacks.
    vxk::dtype::PhysicalDrive* driveOf(fwk::dtype::RepositoryObject* object, const char* context);
    // The values of the extent, the spare `ignoredSpare` (when set) counted as gone; what it shows
    // of the controller is worked out once per `request`.
    ExtentView extentOf(fwk::dtype::RepositoryObject* object, const fwk::dtype::OID* ignoredSpare,
                        cim::prov::kit::Request& request);
    // True when `oid` is a spare and its event was handled here.
    bool handleSpareEvent(fwk::dtype::OID oid, bool created);
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKEXTENTPROVIDER_H
