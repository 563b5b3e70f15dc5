#ifndef CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_STORAGEPOOLCOMPOSITEEXTENTPROVIDER_H
#define CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_STORAGEPOOLCOMPOSITEEXTENTPROVIDER_H

// Provider of "QVK_StoragePoolCompositeExtent": one composite extent per array of a
// controller-line controller, the space the array gives its pool. Its size is the array's blocks
// less the redundancy of the pool's RAID level; its operational status is rolled up from the
// volumes laid on the pool, its extent status and health from the pool's member drives. Written
// on the provider kit: each instance is a made-up object drawn from the array when the list is
// built; an array that cannot be described is left out of an enumeration (ERROR trace).
//
// Its DeviceID "<sas>_Array_<array OID>" is the ExtendedDeviceID of the component extents of the
// array, its StoragePool_InstanceID "<sas>_Storage Pool_<pool OID>" the pool's InstanceID and the
// free extents' StoragePool_InstanceID: the BasedOn association pairs them on these texts.
//
// Threads: no state of its own; runs under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <set>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::extentcomposition {

// What one composite extent shows. An array that reports no drives is described by its identity
// alone: every other text stays empty. An empty text is a property left out.
struct CompositeExtent {
    std::string sas;
    std::string poolOid;
    std::string arrayOid;
    std::string elementName;  // "Array_<array reference>"
    std::string blockSize;  // the user data block size of the last member drive found
    std::string numberOfBlocks;
    std::string consumableBlocks;
    std::string noSinglePointOfFailure;
    std::string dataRedundancy;
    std::string packageRedundancy;
    std::string operationalStatus;
    std::string extentStatus;
    std::string isConcatenated;
    std::string extentStripeLength;
    std::string healthState;
    std::string compositeInstanceId;  // "Pool_<pool OID>"
};

class StoragePoolCompositeExtentProvider : public cim::prov::kit::RowProvider<CompositeExtent> {
public:
    explicit StoragePoolCompositeExtentProvider(cim::prov::ProviderFacade* dispatcher);
    ~StoragePoolCompositeExtentProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // One per array of the controller-line controllers, in the repository's order.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // Those of the arrays of `system` whose pool a StoragePool_InstanceID of `values` names, the
    // arrays found by their pool OIDs (diskdrivelite::poolsOrArraysNamed); null for another property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    // The array a DeviceID "<sas>_Array_<array OID>" names, of any controller whose SAS address is
    // <sas> exactly.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    CompositeExtent snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The composite extents of the arrays of `system` (every system's when it is null), of the
    // arrays whose pool OID `pools` holds, lower-cased, when it is set (only with a system).
    cim::prov::kit::ObjectList compositesOf(fwk::dtype::TopLevelSystem* system, const std::set<std::string>* pools);
};

} // namespace cim::prov::smi13::dod::extentcomposition

#endif // CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_STORAGEPOOLCOMPOSITEEXTENTPROVIDER_H
