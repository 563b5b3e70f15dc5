#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCAPABILITIESPROVIDER_H

// Provider of "QVK_StorageConfigurationCapabilities": for every controller of the controller-line
// library family, the fixed lists of what its storage configuration service does synchronously
// or as a job, the element type it creates and the pool and element features it supports.
// Written on the provider kit; the kit's guide uses it as its example.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of its controller.
struct ConfigurationCapabilities {
    std::string sas;
};

class StorageConfigurationCapabilitiesProvider : public cim::prov::kit::RowProvider<ConfigurationCapabilities> {
public:
    explicit StorageConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~StorageConfigurationCapabilitiesProvider() override;

protected:
    // The controller-line controllers.
    cim::prov::kit::ObjectList all() override;
    // The controller whose SAS address heads the InstanceID (any family).
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ConfigurationCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCAPABILITIESPROVIDER_H
