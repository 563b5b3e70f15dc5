#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDCONFIGURATIONCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDCONFIGURATIONCAPABILITIESPROVIDER_H

// Provider of "QVK_IntegratedConfigurationCapabilities": for every integrated-RAID controller, the
// fixed lists of what its integrated storage configuration service does (all synchronously). Keyed
// by the controller's SAS address alone; no methods.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"

namespace cim::prov::smi13::dod::blockservices {

class IntegratedConfigurationCapabilitiesProvider : public base::ControllerSasProvider {
public:
    explicit IntegratedConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~IntegratedConfigurationCapabilitiesProvider() override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDCONFIGURATIONCAPABILITIESPROVIDER_H
