#ifndef CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_SASSATAPORTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_SASSATAPORTPROVIDER_H

// Provider of "QVK_SASSATAPort": the back-end initiator ports of every controller, one for each
// device-interface phy with a non-zero SAS address, named by the phy's address (DeviceID) on the
// controller's SAS address (SystemName). Its Tag is the one of the initiator endpoint of the same
// phy. A change of a Controller object becomes a lifecycle indication of the controller's first
// port. File it as a listening provider (ListeningProvider): it registers once built.
//
// Threads: no state of its own; requests run under the template's read lock, indications on the
// committing thread.

#include "cim/prov/smi13/dod/ports/ControllerPorts.h"

namespace cim::prov::smi13::dod::ports::sasinitiator {

class SASSATAPortProvider : public ControllerPortProvider, public kit::LifecycleHooks {
public:
    explicit SASSATAPortProvider(ProviderFacade* dispatcher);
    ~SASSATAPortProvider() override;

protected:
    // A Controller object stands for its first port of attribute 15 (its indications' instance).
    ControllerPort describe(fwk::dtype::RepositoryObject* stored, kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::ports::sasinitiator

#endif // CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_SASSATAPORTPROVIDER_H
