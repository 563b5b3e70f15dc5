#ifndef CIM_PROV_SMI13_DOD_ALARM_ALARMDEVICECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_ALARM_ALARMDEVICECAPABILITIESPROVIDER_H

// QVK_AlarmDeviceCapabilities: what the alarm of QVK_AlarmDevice can do, one instance for each
// controller that has an alarm device (the same controllers, AlarmControllers.h), keyed by the
// controller's SAS address. The requested states are offered only when the controller reports
// that its alarm can be controlled; otherwise the property is absent. Read-only.
//
// Threads: no state of its own; instance operations under the template's read hold.

#include "cim/prov/smi13/dod/alarm/AlarmControllers.h"

#include <string>

namespace cim::prov::smi13::dod::alarm {

struct AlarmCapabilitiesView {
    std::string sas;
    long long controllable = 0;  // adapterOperationsAlarmControl
};

class AlarmDeviceCapabilitiesProvider : public AlarmControllerProvider<AlarmCapabilitiesView> {
public:
    explicit AlarmDeviceCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~AlarmDeviceCapabilitiesProvider() override;

protected:
    AlarmCapabilitiesView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    AlarmCapabilitiesView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::alarm

#endif // CIM_PROV_SMI13_DOD_ALARM_ALARMDEVICECAPABILITIESPROVIDER_H
