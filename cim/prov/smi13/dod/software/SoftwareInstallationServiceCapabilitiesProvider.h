#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICECAPABILITIESPROVIDER_H

// Provider of "QVK_SoftwareInstallationServiceCapabilities": one fixed record per controller, of
// every family, naming the installation actions its software installation service offers.
//
// Threads: no state of its own; runs on request threads under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace software {

struct InstallationCapabilities {
    std::string sas;
};

class SoftwareInstallationServiceCapabilitiesProvider
    : public cim::prov::kit::RowProvider<InstallationCapabilities> {
public:
    explicit SoftwareInstallationServiceCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~SoftwareInstallationServiceCapabilitiesProvider() override;

protected:
    // Every controller.
    cim::prov::kit::ObjectList all() override;
    // The controllers whose SAS address is the key without its first capabilities marker.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    InstallationCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace software
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREINSTALLATIONSERVICECAPABILITIESPROVIDER_H
