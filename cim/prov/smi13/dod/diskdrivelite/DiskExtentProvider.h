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
// Threads: no state of its own; instance operations on request threads under the template's read
// lock, indication operations on the committing thread.

#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderKit.h"

namespace vxk::dtype {
class PhysicalDrive;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::diskdrivelite {

class DiskExtentProvider : public cim::prov::InstanceProvider, public cim::prov::kit::LifecycleHooks {
public:
    explicit DiskExtentProvider(cim::prov::ProviderFacade* facade);
    ~DiskExtentProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    // The disks of the one system (an association's far ends), in the order the whole listing
    // gives them; the whole listing when the system is not stored.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListOfSystem(const fwk::dtype::OID& system) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    bool skipsUnfillableObjects() const override { return true; }

    // A spare's creation or deletion: the modification of its drive's extent (see above). Other
    // objects: the base's handling.
    void processCreationEvent(fwk::dtype::OID oid) override;
    void processDeletionEvent(fwk::dtype::OID oid) override;

private:
    // The drive of a drive or spare object; null for a spare whose drive its controller lacks.
    vxk::dtype::PhysicalDrive* driveOf(fwk::dtype::RepositoryObject* object, const char* context);
    // The non-key properties, the spare `ignoredSpare` (when set) counted as gone.
    void fillNonKeys(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object,
                     const fwk::dtype::OID* ignoredSpare);
    // True when `oid` is a spare and its event was handled here.
    bool handleSpareEvent(fwk::dtype::OID oid, bool created);
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKEXTENTPROVIDER_H
