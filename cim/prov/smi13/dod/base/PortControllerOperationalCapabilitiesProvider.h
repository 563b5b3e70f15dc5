#ifndef CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLEROPERATIONALCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLEROPERATIONALCAPABILITIESPROVIDER_H

// QVK_PortControllerOperationalCapabilities: per controller, the configuration operations it
// allows at this moment (asked live) and the kind of controller.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/OID.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::base {

// What an instance shows of its controller.
struct OperationalCapabilities {
    std::string sas;                      // of the controller's system object
    std::vector<std::string> operations;  // "0", then "1" and "2" as the controller allows
    std::string kind;                     // the kind of controller, "" when none is known
    fwk::dtype::OID controller;           // the controller object, asked once the read hold is released
};

// Every controller; with a key, the controller of the SAS address the InstanceID holds.
class PortControllerOperationalCapabilitiesProvider : public ControllerRowProvider<OperationalCapabilities> {
public:
    explicit PortControllerOperationalCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~PortControllerOperationalCapabilitiesProvider() override;

protected:
    OperationalCapabilities keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    OperationalCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // Asks the controller for the operations it allows now, with no repository lock held.
    bool readsCard() const override { return true; }
    void readCard(OperationalCapabilities& caps) override;
};

} // namespace cim::prov::smi13::dod::base

#endif
