#include "cim/prov/smi13/dod/alarm/AlarmDeviceCapabilitiesProvider.h"

namespace cim::prov::smi13::dod::alarm {

namespace {

namespace kit = cim::prov::kit;
using namespace cim::prov::kit::types;

constexpr char ALARM_CAPABILITIES_KEY_STEP[] = "AlarmDeviceCapabilitiesProvider::populateKeyAttributes";
constexpr char ALARM_CAPABILITIES_STEP[] = "AlarmDeviceCapabilitiesProvider::populateNonKeyAttributes";

const kit::KeyCodec ALARM_CAPABILITIES_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};

// clang-format off
const kit::PropertyRow<AlarmCapabilitiesView> ALARM_CAPABILITIES_KEYS[] = {
    {"InstanceID", STRING, [](const AlarmCapabilitiesView& v) -> kit::Value { return v.sas; }},
};
const kit::PropertyRow<AlarmCapabilitiesView> ALARM_CAPABILITIES_PROPERTIES[] = {
    {"ElementName",                     STRING, kit::constant("Controller Alarm Capabilities")},
    {"RequestedAlarmStatesSupported",   UINT16, kit::constantList({"1", "2"})},
    {"RequestedStatesSupported",        UINT16, [](const AlarmCapabilitiesView& v) {
                                                    return v.controllable == 1 ? kit::Value::list({"2", "3", "7", "9"}) : kit::Value(); }},
    {"AlarmIndicatorTypesConfigurable", UINT16, kit::constantList({"1"})},
};
// clang-format on

const kit::ClassRows<AlarmCapabilitiesView> ALARM_CAPABILITIES_ROWS{
    "AlarmDeviceCapabilitiesProvider", "AlarmDeviceCapabilities", ALARM_CAPABILITIES_KEY,
    kit::rows(ALARM_CAPABILITIES_KEYS), kit::rows(ALARM_CAPABILITIES_PROPERTIES)};

} // namespace

AlarmDeviceCapabilitiesProvider::AlarmDeviceCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : AlarmControllerProvider(dispatcher, ALARM_CAPABILITIES_ROWS) {}

AlarmDeviceCapabilitiesProvider::~AlarmDeviceCapabilitiesProvider() = default;

AlarmCapabilitiesView AlarmDeviceCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller = base::asController(object, ALARM_CAPABILITIES_KEY_STEP, "Controller Object is NULL");
    return AlarmCapabilitiesView{base::attrText(controller, base::ctrlattr::SAS_ADDRESS), 0};
}

AlarmCapabilitiesView AlarmDeviceCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller = base::asController(object, ALARM_CAPABILITIES_STEP, "Controller Object is NULL");
    return AlarmCapabilitiesView{base::attrText(controller, base::ctrlattr::SAS_ADDRESS),
                                 base::attrInt(controller, base::ctrlattr::OPS_ALARM_CONTROL)};
}

} // namespace cim::prov::smi13::dod::alarm
