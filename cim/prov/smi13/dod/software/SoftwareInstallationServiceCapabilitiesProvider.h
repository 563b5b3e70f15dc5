#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICECAPABILITIESPROVIDER_H

// Provider of "QVK_SoftwareInstallationServiceCapabilities": one fixed record per controller, of
// every family, naming the installation actions its software installation service offers.
//
// Threads: no state of its own; runs on request threads under the template's read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::software {

struct InstallationCapabilities {
    std::string sas;
};

class SoftwareInstallationServiceCapabilitiesProvider
    : public base::ControllerRowProvider<InstallationCapabilities> {
public:
    explicit SoftwareInstallationServiceCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~SoftwareInstallationServiceCapabilitiesProvider() override;

protected:
    // Lists every controller; a key names the controllers whose SAS address is the key without its
    // first capabilities marker.

    InstallationCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::software

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICECAPABILITIESPROVIDER_H
