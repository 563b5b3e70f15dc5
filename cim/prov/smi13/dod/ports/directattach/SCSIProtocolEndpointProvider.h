#ifndef CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_SCSIPROTOCOLENDPOINTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_SCSIPROTOCOLENDPOINTPROVIDER_H

// Provider of "QVK_SCSIProtocolEndpoint": the host endpoint of each controller card
// (DirectAttach.h), Name "<SAS>_Host Endpoint", the Name by which the protocol controller and the
// port of the same card pair with it.

#include "cim/prov/smi13/dod/ports/directattach/DirectAttach.h"

namespace cim::prov::smi13::dod::ports::directattach {

class SCSIProtocolEndpointProvider : public DirectAttachProvider {
public:
    explicit SCSIProtocolEndpointProvider(ProviderFacade* dispatcher);
    ~SCSIProtocolEndpointProvider() override;

protected:
    HostSide snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::ports::directattach

#endif // CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_SCSIPROTOCOLENDPOINTPROVIDER_H
