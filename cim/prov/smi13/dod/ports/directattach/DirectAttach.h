#ifndef CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_DIRECTATTACH_H
#define CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_DIRECTATTACH_H

// The host side of each controller card, as the host's operating system sees it on its bus: the
// card as a SCSI protocol controller, its host endpoint and its host bus port. The three classes
// map the Controller objects one to one: an enumeration lists every controller, a request path
// names one by its SAS address (the SystemName key, the port's DeviceID). They share the scoping
// system's keys and the host endpoint's name, "<controller SAS>_Host Endpoint", by which the
// endpoint pairs with the other two.
//
// Threads: no state of their own; run under the template's read lock (indications on the
// committing thread).

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::ports::directattach {

namespace kit = cim::prov::kit;

// What the three classes show of a controller; each fills what its class reads.
struct HostSide {
    std::string sas;          // the controller's SAS address (attribute 153)
    std::string systemClass;  // "QVK_QuorvanHBA", "QVK_IntegratedRAID" or "QVK_InitiatorTargetController"
    std::string maxUnits;     // protocol controller: the drives (initiator-target) or logical drives it may hold
    std::string portType;     // port: "83" PCI-X, "82" PCI Express, "" neither
};

// "<sas>_Host Endpoint".
std::string hostEndpointName(const std::string& sas);

// The frame of the three classes: all() every controller, byKey() the controllers whose SAS
// address is the key's head.
class DirectAttachProvider : public base::ControllerRowProvider<HostSide> {
public:
    DirectAttachProvider(ProviderFacade* dispatcher, kit::ClassRows<HostSide> rows);
    ~DirectAttachProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:

    // The SAS address and system class of `object`, which must be a Controller ("Controller Object
    // is NULL") whose top-level system is a controller object (`systemMessage`); that system is
    // handed back in `system` when asked for. Checks name `step`.
    static HostSide common(fwk::dtype::RepositoryObject* object, const char* step, const char* systemMessage,
                           vxk::dtype::InternalController** system = nullptr);
};

} // namespace cim::prov::smi13::dod::ports::directattach

#endif // CIM_PROV_SMI13_DOD_PORTS_DIRECTATTACH_DIRECTATTACH_H
