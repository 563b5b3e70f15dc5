#ifndef CIM_PROV_SMI13_DOD_VENDOR_SUPPORTSERVICECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_VENDOR_SUPPORTSERVICECAPABILITIESPROVIDER_H

// QVK_SupportServiceCapabilities: one instance per controller, keyed by its SAS address, that
// tells what the support service can do for it: the checkpoint always; reading and clearing the
// support profile on the controller line (true), not on an integrated-RAID controller (false),
// and nothing said for an initiator-target controller. The values follow from the controller's
// family alone; no card command is sent.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::vendor {

struct SupportCapabilitiesView {
    enum class Profile { AVAILABLE, UNAVAILABLE, UNSAID };
    std::string sas;
    std::string elementName;
    Profile profile = Profile::UNSAID;
};

// Every controller; with a key, the controller of the InstanceID's SAS address.
class SupportServiceCapabilitiesProvider : public base::ControllerRowProvider<SupportCapabilitiesView> {
public:
    explicit SupportServiceCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~SupportServiceCapabilitiesProvider() override;

protected:
    SupportCapabilitiesView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::vendor

#endif // CIM_PROV_SMI13_DOD_VENDOR_SUPPORTSERVICECAPABILITIESPROVIDER_H
