#ifndef CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_SCSIPROTOCOLCONTROLLERPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_SCSIPROTOCOLCONTROLLERPROVIDER_H

// Provider of "QVK_SCSIProtocolController": each controller card as the SCSI protocol controller
// the host sees (DirectAttach.h), DeviceID "Host SCSI Controller", Name "ISCSI Controller_<SAS>",
// and as many units as the controller may hold (its drives for an initiator-target controller,
// else its logical drives). Its SystemName presents the controller's volumes. A change of a
// Controller object becomes a lifecycle indication of its instance; file it as a listening
// provider (ListeningProvider).

#include "cim/prov/smi13/dod/ports/directattach/DirectAttach.h"

namespace cim::prov::smi13::dod::ports::directattach {

class SCSIProtocolControllerProvider : public DirectAttachProvider, public kit::LifecycleHooks {
public:
    explicit SCSIProtocolControllerProvider(ProviderFacade* dispatcher);
    ~SCSIProtocolControllerProvider() override;

protected:
    HostSide snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::ports::directattach

#endif // CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_SCSIPROTOCOLCONTROLLERPROVIDER_H
