#ifndef CIM_PROV_SMI13_DOD_ASSOCIATION_EXTERNALNAMESPACEPROVIDER_H
#define CIM_PROV_SMI13_DOD_ASSOCIATION_EXTERNALNAMESPACEPROVIDER_H

// The association provider of the OEM's host computer system (class RODAZU_ComputerSystem, which
// the CIM server's OEM namespace serves). This library holds so far only the held host computer
// system and the operation that stores it (used by cim::prov::initializeNonQelaData); the
// provider's request side is not built yet, so its dispatcher rows are skipped.
//
// Threads: the held instance is written only on the start-up path, before requests are served.

#include "cim/adap/CimInstance.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace association {

class ExternalNamespaceProvider {
public:
    // Replaces the held host computer system by a copy of `instance` (the caller keeps it), with
    // the local host name in its path and the property RegisteredProfile_InstanceID
    // ("<vendor>:Host Hardware RAID_1.2.0") set. Failures pass to the caller.
    static void addHostComputerSystem(cim::adap::CimInstance& instance);

    // Empty until addHostComputerSystem is called.
    static cim::adap::CimInstance m_HostComputerSystem;
};

} // namespace association
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_ASSOCIATION_EXTERNALNAMESPACEPROVIDER_H
