#ifndef CIM_PROV_SMI13_DOD_PORTS_TARGETSATAPROTOCOLENDPOINTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_TARGETSATAPROTOCOLENDPOINTPROVIDER_H

// Provider of "QVK_TargetSATAProtocolEndpoint": the target endpoint of every SATA drive
// (TargetProtocolEndpoints.h), connection type SATA, the port read from the drive's port
// numbers byte, as a bitmap, on every controller family.

#include "cim/prov/smi13/dod/ports/TargetProtocolEndpoints.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

class TargetSATAProtocolEndpointProvider : public TargetProtocolEndpointProvider {
public:
    explicit TargetSATAProtocolEndpointProvider(ProviderFacade* dispatcher);
    ~TargetSATAProtocolEndpointProvider() override;
};

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_PORTS_TARGETSATAPROTOCOLENDPOINTPROVIDER_H
