#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLPROVIDER_H

// Provider of "QVK_ParentStoragePool": the primordial pools of every controller, one per disk
// kind its drive-mixing rules distinguish ("Unassigned SAS Rotational Pool" ...), each counting
// the usable drives of that kind and those of them no concrete pool holds yet. The pools have no
// repository objects: each request builds ParentStoragePoolDetails records and frees them in
// do_cleanup. Methods: the free extents, the possible volume sizes and their range for a RAID
// level taken from an optional goal setting.
//
// Threads: no state of its own; instance operations on request threads under the template's read
// lock; methods take the read lock only around look-ups that do not take it themselves, and never
// across a controller call.

#include "cim/prov/InstanceProvider.h"
#include "fwk/dtype/Component.h"

#include <list>
#include <string>

namespace cim::prov::smi13::dod::blockservices {

class ParentStoragePoolProvider : public cim::prov::InstanceProvider {
public:
    // One primordial pool of one controller, built per request and never stored.
    class ParentStoragePoolDetails : public fwk::dtype::Component {
    public:
        ParentStoragePoolDetails() : fwk::dtype::Component(fwk::dtype::OID(), false, nullptr) {}
        ~ParentStoragePoolDetails() override = default;
        char const* getAttributeName(int) override { return nullptr; }
        fwk::dtype::Attribute* getAttributeByName(char const*) override { return nullptr; }

        std::string instanceId;
        std::string poolId;
        std::string computerSystemName;
        std::string totalManagedSpace;
        std::string remainingManagedSpace;
        std::string elementName;
        std::list<std::string> unassignedDrives;
    };

    explicit ParentStoragePoolProvider(cim::prov::ProviderFacade* facade);
    ~ParentStoragePoolProvider() override;

    // Return value as UINT32 text; every failure inside becomes "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    std::string getCreationClassName() override;
    // New records (freed by do_cleanup): all pools of the controller-line controllers, or the one
    // the InstanceID names.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    // The pools of the one controller of the system (an association's far ends): the other
    // controllers' pools are never made.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListOfSystem(const fwk::dtype::OID& system) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override;

    // Appends the pool of `kind` of one controller, or for an empty kind the pools its mixing
    // rules select.
    // The pools of `controllers` (of the kind `kind`, every kind when empty): a new list.
    std::unique_ptr<fwk::rep::RepositoryObjectList> poolsOf(const fwk::rep::RepositoryObjectList& controllers,
                                                             std::string& kind, const char* context);
    void populatePoolDetails(fwk::dtype::RepositoryObject* controller, std::list<fwk::dtype::RepositoryObject*>*& list,
                             std::string& kind);
    // What the records of one controller share: its drives and pools, listed once for every kind.
    struct ControllerScan;
    // One new record (owned by the caller) over the drives the flags select.
    ParentStoragePoolDetails* populatePoolDetails(fwk::dtype::RepositoryObject* controller, ControllerScan& scan,
                                                  const std::string& elementName, const std::string& kind, bool sas,
                                                  bool sata, bool ssd, bool rotational, bool media2);

    // The RAID level a goal setting stands for when the controller supports it; -1 otherwise.
    int getRaidLevelForGoal(const cim::adap::CimObjectPath& goal, const std::string& sas);
    // REF array of the free disk extents of `drives`; NUL when none or too few for the level.
    cim::adap::CimValue getAvailableExtents(const std::string& sas, const std::list<std::string>& drives,
                                            int raidLevel);
    // Ascending distinct sizes in bytes; NUL when fewer extents than `minDrives`.
    cim::adap::CimValue calculatePossibleSizes(const std::vector<std::string>& extents, int raidLevel, int minDrives);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLPROVIDER_H
