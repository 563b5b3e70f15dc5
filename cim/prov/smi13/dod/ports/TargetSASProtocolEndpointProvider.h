#ifndef CIM_PROV_SMI13_DOD_PORTS_TARGETSASPROTOCOLENDPOINTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_TARGETSASPROTOCOLENDPOINTPROVIDER_H

// Provider of "QVK_TargetSASProtocolEndpoint": the target endpoint of every SAS drive
// (TargetProtocolEndpoints.h), connection type SAS, "SCSI", the port read from the drive's port
// bitmap on every controller family.

#include "cim/prov/smi13/dod/ports/TargetProtocolEndpoints.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

class TargetSASProtocolEndpointProvider : public TargetProtocolEndpointProvider {
public:
    explicit TargetSASProtocolEndpointProvider(ProviderFacade* dispatcher);
    ~TargetSASProtocolEndpointProvider() override;
};

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_PORTS_TARGETSASPROTOCOLENDPOINTPROVIDER_H
