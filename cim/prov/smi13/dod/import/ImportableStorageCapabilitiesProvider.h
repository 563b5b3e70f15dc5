#ifndef CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLESTORAGECAPABILITIESPROVIDER_H

// QVK_ImportableStorageCapabilities: per controller, the fixed capabilities of the importable
// storage service (manual import; import all, clear all).
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

namespace cim::prov::smi13::dod::import {

// Every controller; with a key, the controller of the SAS address the InstanceID holds.
class ImportableStorageCapabilitiesProvider : public base::ControllerSasProvider {
public:
    explicit ImportableStorageCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~ImportableStorageCapabilitiesProvider() override;
};

} // namespace cim::prov::smi13::dod::import

#endif
