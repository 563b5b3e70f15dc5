#ifndef CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_FREEEXTENTPROVIDER_H
#define CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_FREEEXTENTPROVIDER_H

// Provider of "QVK_FreeExtent": the unallocated space of each storage pool, one free extent per
// hole of the pool's first array (scaled to the pool's usable blocks), or one for a pool without
// arrays (its whole capacity). DeviceID "StoragePool_<pool OID>_<index>"; StoragePool_InstanceID
// the pool's InstanceID; StartingAddress the hole's first block, which the BasedOn association
// matches. The holes are read through the one free-region reader (FreeRegions.h). Written on the
// provider kit: each instance is a made-up object drawn from its pool when the list is built; a
// pool that cannot be described is left out of an enumeration (ERROR trace).
//
// Threads: no state of its own; runs under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <set>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::extentcomposition {

// What one free extent shows; an empty text is a property left out.
struct FreeExtent {
    std::string systemClassWord;  // "QuorvanHBA" or "IntegratedRAID"
    std::string sas;
    std::string poolOid;
    std::string index;  // the hole's index in its array, "0" for a pool without arrays
    std::string numberOfBlocks;
    std::string blockSize;  // "512" or "4096", from the pool's drives
    std::string extentStatus;
    std::string healthState;
    std::string startingAddress;  // empty for a pool without arrays
};

class FreeExtentProvider : public cim::prov::kit::RowProvider<FreeExtent> {
public:
    explicit FreeExtentProvider(cim::prov::ProviderFacade* dispatcher);
    ~FreeExtentProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // The free extents of every pool, pool by pool in the repository's order.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The hole a DeviceID "StoragePool_<pool OID>_<index>" names of the pool whose controller's
    // SAS address is the path's SystemName exactly; index -1 names every hole of the pool.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The holes of those pools of `system` that a StoragePool_InstanceID of `values` names, the
    // pools found by their pool OIDs (diskdrivelite::poolsOrArraysNamed); null for another property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    FreeExtent keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    FreeExtent snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The holes of the pools of `system` (every system's when it is null), of the pools whose OID
    // `named` holds, lower-cased, when it is set (only with a system).
    cim::prov::kit::ObjectList holesOfPools(fwk::dtype::TopLevelSystem* system, const std::set<std::string>* named);
};

} // namespace cim::prov::smi13::dod::extentcomposition

#endif // CIM_PROV_SMI13_DOD_EXTENTCOMPOSITION_FREEEXTENTPROVIDER_H
