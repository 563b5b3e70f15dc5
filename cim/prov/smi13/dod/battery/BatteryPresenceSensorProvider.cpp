#include "cim/prov/smi13/dod/battery/BatteryPresenceSensorProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/battery/BatterySupport.h"
#include "env/QelaException.h"

namespace cim::prov::smi13::dod::battery {

namespace {

using namespace cim::prov::kit::types;

constexpr char BATTERY_INSTALLED[] = "Battery Installed";
constexpr char BATTERY_NOT_INSTALLED[] = "Battery not Installed";
constexpr long long BATTERY_HARDWARE_PRESENT = 1;

const kit::KeyCodec PRESENCE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<PresenceReading> PRESENCE_KEYS[] = {
    {"SystemCreationClassName", STRING, [](const PresenceReading&) -> kit::Value { return kit::creationClassName("QuorvanHBA"); }},
    {"SystemName",              STRING, [](const PresenceReading& r) -> kit::Value { return r.sas; }},
    {"CreationClassName",       STRING, [](const PresenceReading&) -> kit::Value { return kit::creationClassName("BatteryPresenceSensor"); }},
    {"DeviceID",                STRING, kit::constant("1")},
};
const kit::PropertyRow<PresenceReading> PRESENCE_PROPERTIES[] = {
    {"PossibleStates",          STRING, kit::constantList({BATTERY_NOT_INSTALLED, BATTERY_INSTALLED})},
    {"SensorType",              UINT16, kit::constant("11")},
    {"CurrentState",            STRING, [](const PresenceReading& r) -> kit::Value {
                                            return r.installed ? BATTERY_INSTALLED : BATTERY_NOT_INSTALLED; }},
};
// clang-format on

const kit::ClassRows<PresenceReading> PRESENCE_ROWS{"BatteryPresenceSensorProvider", "BatteryPresenceSensor",
                                                    PRESENCE_KEY, kit::rows(PRESENCE_KEYS),
                                                    kit::rows(PRESENCE_PROPERTIES)};

} // namespace

BatteryPresenceSensorProvider::BatteryPresenceSensorProvider(ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, PRESENCE_ROWS, base::ctrlattr::HW_PRESENT_BBU, BATTERY_HARDWARE_PRESENT) {}

BatteryPresenceSensorProvider::~BatteryPresenceSensorProvider() = default;

PresenceReading BatteryPresenceSensorProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    base::asController(object, "BatteryPresenceSensorProvider::populateKeyAttributes", "controller Object is NULL");
    return PresenceReading{base::attrText(object, base::ctrlattr::SAS_ADDRESS), false};
}

PresenceReading BatteryPresenceSensorProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "BatteryPresenceSensorProvider::populateNonKeyAttributes";
    base::asController(object, step, "controller Object is NULL");
    PresenceReading r;
    // Only the controller's first battery object counts.
    ObjectList const batteries = storedBatteriesOf(object->getTopLevelSystem());
    if (!batteries->empty()) {
        vxk::dtype::BBU* first = asBattery(batteries->front(), step, "BBU Object is NULL");
        r.installed = first->getValueAttributeInt(bbuattr::PACK_MISSING) == 0;
    }
    return r;
}

} // namespace cim::prov::smi13::dod::battery
