#ifndef CIM_PROV_SMI13_DOD_BATTERY_BATTERYPRESENCESENSORPROVIDER_H
#define CIM_PROV_SMI13_DOD_BATTERY_BATTERYPRESENCESENSORPROVIDER_H

// Provider of "QVK_BatteryPresenceSensor": one discrete sensor per controller whose Controller
// object records battery hardware, of any family, DeviceID "1", telling whether the battery is
// installed. The state is that of the controller's first stored battery object as last read (the
// sensor never asks the battery to read the card again): installed exactly when its pack is not
// missing; no battery object is not installed. A request by SystemName reaches the controller of
// that SAS address whether or not it records battery hardware.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::battery {

// What an instance shows of one Controller object.
struct PresenceReading {
    std::string sas;
    bool installed = false;
};

class BatteryPresenceSensorProvider : public base::ControllerRowProvider<PresenceReading> {
public:
    explicit BatteryPresenceSensorProvider(ProviderFacade* dispatcher);
    ~BatteryPresenceSensorProvider() override;

protected:
    PresenceReading keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    PresenceReading snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::battery

#endif // CIM_PROV_SMI13_DOD_BATTERY_BATTERYPRESENCESENSORPROVIDER_H
