#ifndef CIM_PROV_SMI13_DOD_PORTS_TARGETSASPORTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_TARGETSASPORTPROVIDER_H

// Provider of "QVK_TargetSASPort": every path of every SAS drive (TargetPorts.h): port type 94 (SAS), speeds
// 3, 6 or 12 Gbit/s, usage restriction 2 and the address as PermanentAddress. An empty DeviceID
// answers the first port of all.

#include "cim/prov/smi13/dod/ports/TargetPorts.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

class TargetSASPortProvider : public TargetPortProvider {
public:
    explicit TargetSASPortProvider(ProviderFacade* dispatcher);
    ~TargetSASPortProvider() override;
};

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_PORTS_TARGETSASPORTPROVIDER_H
