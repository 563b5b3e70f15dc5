#ifndef CIM_PROV_SMI13_DOD_PORTS_TARGETSATAPORTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_TARGETSATAPORTPROVIDER_H

// Provider of "QVK_TargetSATAPort": every path of every SATA drive (TargetPorts.h): speeds from 1.5 to 12
// Gbit/s, port type 92 (SATA) or 93 (SATA II and later) by link speed. A request answers the port
// whose address is its DeviceID.

#include "cim/prov/smi13/dod/ports/TargetPorts.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

class TargetSATAPortProvider : public TargetPortProvider {
public:
    explicit TargetSATAPortProvider(ProviderFacade* dispatcher);
    ~TargetSATAPortProvider() override;
};

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_PORTS_TARGETSATAPORTPROVIDER_H
