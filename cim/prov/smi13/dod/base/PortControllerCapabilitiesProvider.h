#ifndef CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLERCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLERCAPABILITIESPROVIDER_H

// QVK_PortControllerCapabilities: per controller, which features it offers (drive encryption
// kind, rates, alarm, clustering, multipathing, SAS/SATA mixing, bad-block management), read from
// its Controller object and, for encryption and bad-block management, its controller object.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/OID.h"

#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::base {

// What an instance shows of its controller: copied under the read hold, completed from the card.
struct PortCapabilities {
    std::string sas;
    std::string elementName;
    std::optional<std::string> encryptionKind;  // controller-line controllers only
    std::vector<bool> features;                 // one per feature row, in row order
    fwk::dtype::OID root;                       // the controller object
    std::optional<bool> badBlockManagement;     // from the card; nothing when the controller is gone
};

// Every controller; with a key, the controller of the SAS address the InstanceID holds.
class PortControllerCapabilitiesProvider : public ControllerRowProvider<PortCapabilities> {
public:
    explicit PortControllerCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~PortControllerCapabilitiesProvider() override;

protected:
    PortCapabilities keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    PortCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // "BadBlockManagementSupported", read from the card's manufacturing defaults once the read
    // hold is released.
    bool readsCard() const override { return true; }
    void readCard(PortCapabilities& caps) override;
};

} // namespace cim::prov::smi13::dod::base

#endif
