#ifndef CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGECAPABILITIESPROVIDER_H

// QVK_ImportableStorageCapabilities: per controller, the fixed capabilities of the importable
// storage service (manual import; import all, clear all).
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace import {

class ImportableStorageCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    explicit ImportableStorageCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~ImportableStorageCapabilitiesProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
};

} // namespace import
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif
