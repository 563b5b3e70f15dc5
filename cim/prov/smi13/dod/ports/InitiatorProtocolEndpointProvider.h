#ifndef CIM_PROV_SMI13_DOD_PORTS_INITIATORPROTOCOLENDPOINTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_INITIATORPROTOCOLENDPOINTPROVIDER_H

// Provider of "QVK_InitiatorProtocolEndpoint": one SAS initiator endpoint for each device-interface
// phy of every controller whose SAS address is not zero, named by the phy's address (Name) on the
// controller's SAS address (SystemName), with the phy's number from the controller's phy table
// (PhyIndex; 0 when the table lacks the address or no Controller object has the controller's id).
// Its Name and Tag are those of the SAS/SATA port of the same phy; connectivity collections and
// target endpoints carry its Name as "InitiatorProtocolEndpoint_Name".
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/smi13/dod/ports/ControllerPorts.h"

namespace cim::prov::smi13::dod::ports {

class InitiatorProtocolEndpointProvider : public ControllerPortProvider {
public:
    explicit InitiatorProtocolEndpointProvider(ProviderFacade* dispatcher);
    ~InitiatorProtocolEndpointProvider() override;
};

} // namespace cim::prov::smi13::dod::ports

#endif // CIM_PROV_SMI13_DOD_PORTS_INITIATORPROTOCOLENDPOINTPROVIDER_H
