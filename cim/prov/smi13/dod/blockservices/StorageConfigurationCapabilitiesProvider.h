#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCAPABILITIESPROVIDER_H

// Provider of "QVK_StorageConfigurationCapabilities": for every controller of the controller-line
// library family, the fixed lists of what its storage configuration service does synchronously
// or as a job, the element type it creates and the pool and element features it supports.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

class StorageConfigurationCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    explicit StorageConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~StorageConfigurationCapabilitiesProvider() override;

    std::string getCreationClassName() override;
    // Controller objects (the repository's): controller-line ones without a path, the one whose
    // SAS address the InstanceID names (any family) with one.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
};

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCAPABILITIESPROVIDER_H
