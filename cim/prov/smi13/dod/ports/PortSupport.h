#ifndef CIM_PROV_SMI13_DOD_PORTS_PORTSUPPORT_H
#define CIM_PROV_SMI13_DOD_PORTS_PORTSUPPORT_H

// What the port and protocol endpoint providers share: the class name of a controller's system as
// these classes write it and the SAS address of a controller object's Controller.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::ports {

namespace kit = cim::prov::kit;

// "QVK_QuorvanHBA" for the card library's family, else "QVK_InitiatorTargetController" when
// `initiatorTarget`, else "QVK_IntegratedRAID" (not the integrated-RAID system's own class name).
std::string controllerClassName(bool controllerLine, bool initiatorTarget);

// The SAS address of the Controller object whose controller id is the system's; empty when none
// has it. Resolved once per request (diskdrivelite::sasAddressOf). Only queries: safe under the
// read lock.
std::string sasAddressOfSystem(vxk::dtype::InternalController* system);

} // namespace cim::prov::smi13::dod::ports

#endif // CIM_PROV_SMI13_DOD_PORTS_PORTSUPPORT_H
