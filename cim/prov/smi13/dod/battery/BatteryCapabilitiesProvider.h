#ifndef CIM_PROV_SMI13_DOD_BATTERY_BATTERYCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BATTERY_BATTERYCAPABILITIESPROVIDER_H

// Provider of "QVK_BatteryCapabilities": one fixed record per controller-line controller, with or
// without a battery, InstanceID "<SAS address>_Capabilities for Battery": the battery's element
// name cannot be edited. A request by InstanceID looks the address up among every controller
// (the family is tested only when enumerating).
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

namespace cim::prov::smi13::dod::battery {

class BatteryCapabilitiesProvider : public base::ControllerRowProvider<base::ControllerSas> {
public:
    explicit BatteryCapabilitiesProvider(ProviderFacade* dispatcher);
    ~BatteryCapabilitiesProvider() override;

protected:
    // A key names the controllers whose SAS address is the InstanceID without the first
    // "_Capabilities for Battery" in it; an InstanceID without it names nothing (INFO trace).

    base::ControllerSas snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::battery

#endif // CIM_PROV_SMI13_DOD_BATTERY_BATTERYCAPABILITIESPROVIDER_H
