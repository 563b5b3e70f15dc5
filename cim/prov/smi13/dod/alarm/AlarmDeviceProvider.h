#ifndef CIM_PROV_SMI13_DOD_ALARM_ALARMDEVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_ALARM_ALARMDEVICEPROVIDER_H

// QVK_AlarmDevice: the audible alarm of each controller-line controller with alarm hardware
// (AlarmControllers.h), its state taken from the stored alarm setting. SetAlarmState and
// SetAlarmIndicator silence, enable or disable it through the controller object; they change
// nothing stored: the controller reports the new setting as an event, the event handler stores
// it, and the stored change raises one "_InstModification" of the alarm (none when the setting
// is what it was). Creation and deletion of a controller-line Controller object raise the alarm's
// creation and deletion, with or without alarm hardware.
//
// Threads: no state of its own. Instance operations on request threads under the template's read
// hold; a method copies the controller object's pointer under the hold and sends the alarm command
// after releasing it; the indication hooks run on the committing thread.

#include "cim/prov/smi13/dod/alarm/AlarmControllers.h"

#include <optional>
#include <string>

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::alarm {

// What an instance shows of one Controller object.
struct AlarmView {
    std::string sas;
    long long enabled = 0;                // propertiesAlarmEnable
    std::optional<long long> requested;  // alarmRequestedState, when stored
};

// What a method needs: the controller object (lives as long as the controller), null when none.
struct AlarmTarget {
    vxk::dtype::InternalController* root;
};

class AlarmDeviceProvider : public AlarmControllerProvider<AlarmView>, public cim::prov::kit::LifecycleHooks {
public:
    explicit AlarmDeviceProvider(cim::prov::ProviderFacade* dispatcher);
    ~AlarmDeviceProvider() override;

    // "SetAlarmState" and "SetAlarmIndicator", in any case.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    AlarmTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request);
    using Call = cim::prov::kit::MethodCall<AlarmTarget>;
    cim::adap::CimValue setAlarmState(Call& call);
    cim::adap::CimValue setAlarmIndicator(Call& call);

protected:
    AlarmView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    AlarmView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::alarm

#endif // CIM_PROV_SMI13_DOD_ALARM_ALARMDEVICEPROVIDER_H
