#ifndef CIM_PROV_SMI13_DOD_PORTS_CONNECTIVITYCOLLECTIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_CONNECTIVITYCOLLECTIONPROVIDER_H

// Provider of "QVK_ConnectivityCollection": one collection for each device-interface port of every
// controller whose SAS address is not zero, InstanceID "<controller SAS>_PortCollection_<port>".
// Its "ComputerSystem_Name" hosts it on the controller's system instance; its
// "InitiatorProtocolEndpoint_Name" gathers the initiator endpoint of the port and the target
// endpoints of the drives behind it.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/smi13/dod/ports/ControllerPorts.h"

namespace cim::prov::smi13::dod::ports {

class ConnectivityCollectionProvider : public ControllerPortProvider {
public:
    explicit ConnectivityCollectionProvider(ProviderFacade* dispatcher);
    ~ConnectivityCollectionProvider() override;

protected:
    // The InstanceID split at its first "_" (the controller's SAS address) and after the first
    // "PortCollection_" behind it (the port's address; what stands between is not read).
    kit::ObjectList byKey(const kit::ParsedKey& key) override;
};

} // namespace cim::prov::smi13::dod::ports

#endif // CIM_PROV_SMI13_DOD_PORTS_CONNECTIVITYCOLLECTIONPROVIDER_H
