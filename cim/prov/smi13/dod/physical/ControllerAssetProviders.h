#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_CONTROLLERASSETPROVIDERS_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_CONTROLLERASSETPROVIDERS_H

// What each controller's board carries beside itself: its cache memory ("QVK_PhysicalMemory",
// keyed "Tag") and whether field-replaceable-unit information is offered for it
// ("QVK_PhysicalAssetCapabilities", keyed "InstanceID"). Both show every Controller object,
// whatever its family, under its SAS address, the same text as the card's or chip's "Tag"; a get
// finds the controller by that address. A controller that cannot be described is left out of an
// enumeration (ERROR trace) instead of ending it.
//
// Threads: no state of their own; instance operations may run on several request threads at once.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::physical {

struct Memory {
    std::string sas;
    long long libtype = 0;
    unsigned long long mebibytes = 0;
};

class PhysicalMemoryProvider : public base::ControllerRowProvider<Memory> {
public:
    explicit PhysicalMemoryProvider(ProviderFacade* dispatcher);
    ~PhysicalMemoryProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    Memory snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    Memory keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

struct AssetCapabilities {
    std::string sas;
    std::string elementName;
    bool fruInfo = false;
};

class PhysicalAssetCapabilitiesProvider : public base::ControllerRowProvider<AssetCapabilities> {
public:
    explicit PhysicalAssetCapabilitiesProvider(ProviderFacade* dispatcher);
    ~PhysicalAssetCapabilitiesProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // The family asked of the controller object: the card line, else initiator-target or
    // integrated RAID.
    AssetCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    AssetCapabilities keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_CONTROLLERASSETPROVIDERS_H
