#ifndef CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_DAPORTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_DAPORTPROVIDER_H

// Provider of "QVK_DAPort": the host bus port of each controller card (DirectAttach.h), DeviceID
// the controller's SAS address, PCI-X (83) or PCI Express (82) by the controller's host interface,
// front end only, always OK. A request names the port by DeviceID alone. A change of a Controller
// object becomes a lifecycle indication of its port; file it as a listening provider
// (ListeningProvider).

#include "cim/prov/smi13/dod/ports/directattach/DirectAttach.h"

namespace cim::prov::smi13::dod::ports::directattach {

class DAPortProvider : public DirectAttachProvider, public kit::LifecycleHooks {
public:
    explicit DAPortProvider(ProviderFacade* dispatcher);
    ~DAPortProvider() override;

protected:
    HostSide snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::ports::directattach

#endif // CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_DAPORTPROVIDER_H
