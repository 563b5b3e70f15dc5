#ifndef CIM_PROV_SMI13_DOD_ERASURE_ERASURECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_ERASURE_ERASURECAPABILITIESPROVIDER_H

// QVK_ErasureCapabilities: what the erasure service of each controller-line controller offers,
// keyed "<SAS>_Capabilities for the Erasure Service": the one method "write zeros" (also the
// default), element types 1 and 2, no erasure on return to a pool. Fixed apart from the
// controller's address; a key lists the controller of its address whatever its family.
//
// Threads: no state of its own; instance operations under the template's read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

namespace cim::prov::smi13::dod::erasure {

class ErasureCapabilitiesProvider : public base::ControllerRowProvider<base::ControllerSas> {
public:
    explicit ErasureCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~ErasureCapabilitiesProvider() override;

protected:
    base::ControllerSas snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::erasure

#endif // CIM_PROV_SMI13_DOD_ERASURE_ERASURECAPABILITIESPROVIDER_H
