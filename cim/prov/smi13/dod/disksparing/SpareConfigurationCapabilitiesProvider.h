#ifndef CIM_PROV_SMI13_DOD_DISKSPARING_SPARECONFIGURATIONCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKSPARING_SPARECONFIGURATIONCAPABILITIESPROVIDER_H

// Provider of "QVK_SpareConfigurationCapabilities": one read-only instance per controller of every
// family ("<SAS>_Spare Configuration Capabilities") telling which sparing actions its service
// offers and how many extents a spare may be built from.
//
// Threads: no state of its own; the kit's instance templates hold the read lock.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::disksparing {

struct SpareCapabilities {
    std::string sas;
    bool controllerLine = false;
    bool copybackDisabled = false;
};

class SpareConfigurationCapabilitiesProvider : public base::ControllerRowProvider<SpareCapabilities> {
public:
    explicit SpareConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~SpareConfigurationCapabilitiesProvider() override;

protected:
    SpareCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    SpareCapabilities keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::disksparing

#endif // CIM_PROV_SMI13_DOD_DISKSPARING_SPARECONFIGURATIONCAPABILITIESPROVIDER_H
