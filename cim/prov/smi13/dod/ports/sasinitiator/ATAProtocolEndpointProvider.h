#ifndef CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_ATAPROTOCOLENDPOINTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_ATAPROTOCOLENDPOINTPROVIDER_H

// Provider of "QVK_ATAProtocolEndpoint": one initiator endpoint of the SATA connection type for
// each device-interface port of every controller whose SAS address is not zero, named by the
// port's address (Name) on the controller's SAS address (SystemName), which hosts it on the
// controller's system instance.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/smi13/dod/ports/ControllerPorts.h"

namespace cim::prov::smi13::dod::ports::sasinitiator {

class ATAProtocolEndpointProvider : public ControllerPortProvider {
public:
    explicit ATAProtocolEndpointProvider(ProviderFacade* dispatcher);
    ~ATAProtocolEndpointProvider() override;
};

} // namespace cim::prov::smi13::dod::ports::sasinitiator

#endif // CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_ATAPROTOCOLENDPOINTPROVIDER_H
