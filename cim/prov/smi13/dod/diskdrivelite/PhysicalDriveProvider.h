#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_PHYSICALDRIVEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_PHYSICALDRIVEPROVIDER_H

// Provider of "QVK_PhysicalDrive": the physical package of every drive behind every controller,
// whatever its device type, keyed by CreationClassName and Tag ("<sas>_<enclosure>_<device>"),
// with its identification texts, place, protection-information capabilities, power state, SKU
// and FRU code. The SKU and FRU texts are asked of the drive through its controller per instance.
// Read-only: no methods, no indications. A drive that cannot be filled (an attribute missing, its
// controller gone) is left out of an enumeration with an ERROR trace; the others are listed.
//
// Threads: no state of its own; runs on request threads under the template's read lock.

#include "cim/prov/InstanceProvider.h"

namespace cim::prov::smi13::dod::diskdrivelite {

class PhysicalDriveProvider : public cim::prov::InstanceProvider {
public:
    explicit PhysicalDriveProvider(cim::prov::ProviderFacade* facade);
    ~PhysicalDriveProvider() override;

    std::string getCreationClassName() override;
    // Null path: every drive. A path: the drive its key names, or an empty list.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    // "SKU" and "FRUNumber", which the card answers: read once the read hold is released.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override;
    bool skipsUnfillableObjects() const override { return true; }
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_PHYSICALDRIVEPROVIDER_H
