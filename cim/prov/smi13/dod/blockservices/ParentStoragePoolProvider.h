#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLPROVIDER_H

// Provider of "QVK_ParentStoragePool": the primordial pools of every controller, one per disk
// kind its drive-mixing rules distinguish ("Unassigned SAS Rotational Pool" ...), each counting
// the usable drives of that kind and those of them no concrete pool holds yet. No stored object
// stands for a pool: written on the provider kit as Details, each request makes them from the
// Controller objects (their values worked out once until a commit changes the repository) and
// frees them when it ends. Methods: the free extents, the possible volume
// sizes and their range for a RAID level taken from an optional goal setting.
//
// Threads: no state of its own beyond the pools' values, kept between requests until a commit
// (kit::KeptValues, safe for concurrent requests); instance operations on request threads under
// the template's read lock; methods take the read lock only around look-ups that do not take it
// themselves, and never across a controller call.

#include "cim/prov/ProviderKit.h"

#include <list>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

// One primordial pool of one controller.
struct ParentPoolValues {
    std::string instanceId;
    std::string poolId;
    std::string computerSystemName;
    std::string totalManagedSpace;
    std::string remainingManagedSpace;
    std::string elementName;
    std::list<std::string> unassignedDrives;  // descriptors of the usable drives no pool holds
};

class ParentStoragePoolProvider : public cim::prov::kit::DetailProvider<ParentPoolValues> {
public:
    explicit ParentStoragePoolProvider(cim::prov::ProviderFacade* facade);
    ~ParentStoragePoolProvider() override;

    // Return value as UINT32 text; every failure inside becomes "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // The RAID level a goal setting stands for when the controller supports it; -1 otherwise.
    int getRaidLevelForGoal(const cim::adap::CimObjectPath& goal, const std::string& sas);
    // REF array of the free disk extents of `drives`; NUL when none or too few for the level.
    cim::adap::CimValue getAvailableExtents(const std::string& sas, const std::list<std::string>& drives,
                                            int raidLevel);
    // Ascending distinct sizes in bytes; NUL when fewer extents than `minDrives`.
    cim::adap::CimValue calculatePossibleSizes(const std::vector<std::string>& extents, int raidLevel, int minDrives);

protected:
    // The pools of every controller-line controller.
    cim::prov::kit::ObjectList all() override;
    // The pools of the one controller of the system (an association's far ends): the other
    // controllers' pools are never made.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The pool of the kind after the first "_" of the controller whose SAS address is before it.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The pools of the system's controller-line controllers that an InstanceID of `values` names,
    // each made alone; null for another property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;

private:
    // What the pools of one controller share: its drives and pools, listed once for every kind.
    struct ControllerScan;
    // The pools of `controllers` (of the kind `kind`, every kind the rules select when empty).
    cim::prov::kit::ObjectList poolsOf(const fwk::rep::RepositoryObjectList& controllers, const std::string& kind,
                                       const char* context);
    // Appends the pool of `kind` of one controller, or for an empty kind the pools its mixing
    // rules select.
    void populatePoolDetails(fwk::dtype::RepositoryObject* controller, std::vector<ParentPoolValues>& list,
                             const std::string& kind);
    // The pool over the drives the flags select.
    ParentPoolValues populatePoolDetails(fwk::dtype::RepositoryObject* controller, ControllerScan& scan,
                                         const std::string& elementName, const std::string& kind, bool sas, bool sata,
                                         bool ssd, bool rotational, bool media2);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLPROVIDER_H
