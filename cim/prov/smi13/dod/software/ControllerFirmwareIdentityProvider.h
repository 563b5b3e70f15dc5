#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_CONTROLLERFIRMWAREIDENTITYPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_CONTROLLERFIRMWAREIDENTITYPROVIDER_H

// Provider of "QVK_ControllerFirmwareIdentity": the firmware of every controller of every family
// as a software identity, "<SAS>_CurrentFirmware", and "<SAS>_PendingFirmware" while the controller
// holds image components that wait for activation (the pending one carries no version of its own).
// A key that names no controller, no kind, or a pending firmware the controller does not hold is
// not found.
//
// Threads: no state of its own; runs on request threads under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace software {

// One firmware identity: the current or the pending firmware of one controller.
struct FirmwareIdentity {
    std::string instanceId;  // as built, or the client's key text when read by key
    std::string sas;
    bool pending = false;
    std::string version;
    std::string buildDate;
    std::string buildTime;
    std::string productName;
    std::string serial;
    bool quorvanFamily = false;
};

class ControllerFirmwareIdentityProvider : public cim::prov::kit::RowProvider<FirmwareIdentity> {
public:
    explicit ControllerFirmwareIdentityProvider(cim::prov::ProviderFacade* dispatcher);
    ~ControllerFirmwareIdentityProvider() override;

protected:
    // The current firmware of every controller, each followed by its pending firmware when it
    // holds pending image components.
    cim::prov::kit::ObjectList all() override;
    // The identity of the controller whose SAS address is the key's text before its first "_".
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    FirmwareIdentity snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace software
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_CONTROLLERFIRMWAREIDENTITYPROVIDER_H
