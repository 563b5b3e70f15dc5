#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVEFIRMWAREIDENTITYPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVEFIRMWAREIDENTITYPROVIDER_H

// Provider of "QVK_DriveFirmwareIdentity": the firmware of every drive behind every controller as a
// software identity, keyed by InstanceID ("<sas>_<enclosure>_<device>", the package's Tag), with
// the drive vendor, the firmware revision and the controller's product name.
// Read-only: no methods, no indications. A drive that cannot be filled (an attribute missing, its
// controller gone) is left out of an enumeration with an ERROR trace; the others are listed.
//
// Threads: no state of its own; runs on request threads under the template's read lock.

#include "cim/prov/InstanceProvider.h"

namespace cim::prov::smi13::dod::diskdrivelite {

class DriveFirmwareIdentityProvider : public cim::prov::InstanceProvider {
public:
    explicit DriveFirmwareIdentityProvider(cim::prov::ProviderFacade* facade);
    ~DriveFirmwareIdentityProvider() override;

    std::string getCreationClassName() override;
    // Null path: every drive. A path: the drive its key names, or an empty list.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    bool skipsUnfillableObjects() const override { return true; }
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVEFIRMWAREIDENTITYPROVIDER_H
