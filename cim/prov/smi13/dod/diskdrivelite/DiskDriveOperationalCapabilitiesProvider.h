#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEOPERATIONALCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEOPERATIONALCAPABILITIESPROVIDER_H

// Provider of "QVK_DiskDriveOperationalCapabilities": per drive, the operations the controller
// firmware allows on it at the time of the request (asked of the controller each time), keyed by
// InstanceID ("<sas>_<enclosure>_<device>").
// Read-only: no methods, no indications. A drive that cannot be filled (an attribute missing, its
// controller gone) is left out of an enumeration with an ERROR trace; the others are listed.
//
// Threads: no state of its own; runs on request threads under the template's read lock.

#include "cim/prov/InstanceProvider.h"

namespace cim::prov::smi13::dod::diskdrivelite {

class DiskDriveOperationalCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    static const std::string DISK_DRIVE_OPERATIONAL_CAPABILITIES;

    explicit DiskDriveOperationalCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~DiskDriveOperationalCapabilitiesProvider() override;

    std::string getCreationClassName() override;
    // Null path: every drive. A path: the drive its key names, or an empty list.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    // The drive's currently supported operations and copyback/rebuild flags, which the card
    // answers: read once the read hold is released.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override;
    bool skipsUnfillableObjects() const override { return true; }
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEOPERATIONALCAPABILITIESPROVIDER_H
