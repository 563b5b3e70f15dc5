#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_ENABLEDLOGICALELEMENTCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_ENABLEDLOGICALELEMENTCAPABILITIESPROVIDER_H

// Provider of "QVK_EnabledLogicalElementCapabilities": per controller three read-only instances,
// for its storage configuration service, its pools and its volumes, telling whether and within
// which limits an element name may be edited. No repository object stands behind an instance:
// each request builds its instances as details, freed when the request ends.
//
// Threads: stateless; the details objects belong to the request that made them.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::blockservices {

// One instance's texts, made up per request.
struct LogicalElementCapabilities {
    std::string description;
    std::string systemName;
    std::string nameEditSupported;
    std::string maxNameLength;
};

class EnabledLogicalElementCapabilitiesProvider
    : public cim::prov::kit::DetailProvider<LogicalElementCapabilities> {
public:
    explicit EnabledLogicalElementCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~EnabledLogicalElementCapabilitiesProvider() override;

protected:
    // The three instances of every controller; with a key "<SAS>_<description>", the one of that
    // description (the service's for any description of neither pools nor volumes) of the
    // controller of that SAS address.
    cim::prov::kit::ObjectList all() override;
    // The three instances of the controller of `system` only: an association of one element finds
    // its capabilities among its own controller's, not among every controller's.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    // The three instances of each of `controllers` (Controller records), in their order.
    cim::prov::kit::ObjectList capabilitiesOf(const fwk::rep::RepositoryObjectList& controllers);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_ENABLEDLOGICALELEMENTCAPABILITIESPROVIDER_H
