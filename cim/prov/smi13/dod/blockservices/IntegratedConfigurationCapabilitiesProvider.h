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

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

class IntegratedConfigurationCapabilitiesProvider : public base::ControllerSasProvider {
public:
    explicit IntegratedConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~IntegratedConfigurationCapabilitiesProvider() override;
};

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDCONFIGURATIONCAPABILITIESPROVIDER_H
