// The elements inside enclosures (power supplies, fans, temperature sensors, alarms and the
// presence sensors of each) through the CIM host over the simulated card: the default card, then
// a card whose enclosure 8 has elements in every status, with a second controller whose enclosure
// has the same device id.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/EnvSandbox.h"
#include "env/Trace.h"
#include "vxk/dtype/ComponentUtil.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ctrltest::prop;

constexpr char SAS0[] = "500605B000000000";
constexpr char SAS1[] = "500605B000010000";

// Controller 0: enclosure 8 with power supplies noncritical, not available and critical, fans in
// every status the maps tell apart, three temperature sensors, two alarms (the second not
// available), two modules (the second not installed) and two current sensors; controller 1: an enclosure 8 with one
// element of each kind.
constexpr char ELEMENTS[] = R"({"controllers": [
  {"sasAddress": "0x500605B000000000",
   "enclosures": [{"deviceId": 8, "connector": 0, "slots": 4, "powerSupplies": [3, 7, 2],
                   "fans": [1, 1, 2, 3, 4, 7, 5, 0], "tempSensors": 3, "alarms": [1, 7], "sims": [1, 5],
                   "currentSensors": 2}],
   "drives": [{"deviceId": 0, "enclosure": 8, "slot": 0}]},
  {"sasAddress": "0x500605B000010000",
   "enclosures": [{"deviceId": 8, "connector": 0, "slots": 2, "powerSupplies": 1, "fans": 1, "tempSensors": 1,
                   "alarms": 1, "sims": 1}],
   "drives": [{"deviceId": 0, "enclosure": 8, "slot": 1}]}]})";

using Keys = std::vector<std::pair<std::string, std::string>>;

std::string pathOf(const std::string& className, const Keys& keys) {
    std::string text = "root/qvk:" + className;
    char separator = '.';
    for (auto const& key : keys) {
        text += separator + key.first + "=\"" + key.second + "\"";
        separator = ',';
    }
    return text;
}

// The card's thresholds of one temperature sensor: high critical, high warning, low warning, low
// critical (the enclosure's own encoding, degrees plus 20).
std::vector<int> cardThresholds(uint32_t ctrlId, uint16_t enclosure, uint32_t sensor) {
    auto fn = reinterpret_cast<int (*)(uint32_t, uint16_t, uint32_t, uint8_t*)>(
        dlsym(RTLD_DEFAULT, "DrovSimCmdGetThresholds"));
    uint8_t out[4] = {};
    if (fn == nullptr || fn(ctrlId, enclosure, sensor, out) != 0)
        return {};
    return {out[0], out[1], out[2], out[3]};
}

// Sets the status code of one element of the card's enclosure and logs the enclosure event.
int setElementStatus(uint32_t ctrlId, uint16_t enclosure, uint8_t type, uint32_t index, uint8_t code) {
    auto fn = reinterpret_cast<int (*)(uint32_t, uint16_t, uint8_t, uint32_t, uint8_t)>(
        dlsym(RTLD_DEFAULT, "DrovSimCmdSetElementStatus"));
    return fn != nullptr ? fn(ctrlId, enclosure, type, index, code) : -2;
}

class EnclosureElementProvidersTest : public ctrltest::ControllerProviderTest {
protected:
    // The instance a GetInstance answers (empty when it fails).
    std::string get(const std::string& className, const Keys& keys) {
        cimhost::Answer const a = m_Host->getInstance(pathOf(className, keys));
        return a.rc == 0 && a.items.size() == 1 ? a.items[0] : std::string();
    }
    // A logical device's keys on controller `sas`.
    static Keys device(const std::string& id, const std::string& sas = SAS0) {
        return {{"DeviceID", id}, {"SystemName", sas}};
    }
};

// Every class lists the default card's enclosure 252 (two power supplies, three fans, two
// temperature sensors, one alarm, one module), and each listed name gets its own instance back.
// (Each name gets its instance back in the conformance suite over every class.)
TEST_F(EnclosureElementProvidersTest, EveryClassListsItsInstancesOfTheCard) {
    struct Row {
        const char* className;
        std::size_t count;
    } const rows[] = {
        {"QVK_PowerSupply", 2},           {"QVK_PowerSupplyPackage", 2},     {"QVK_PowerSupplyPackageCapabilities", 1},
        {"QVK_PowerSupplyPresenceSensor", 2}, {"QVK_EnclosureFan", 3},       {"QVK_PhysicalFan", 3},
        {"QVK_FanSpeedSensor", 3},        {"QVK_FanPresenceSensor", 3},      {"QVK_EnclosureTemperatureSensor", 2},
        {"QVK_PhysicalTemperatureSensor", 2}, {"QVK_EnclosureSensorPresent", 2}, {"QVK_EnclosureAlarm", 1},
        {"QVK_EnclosureAlarmCapabilities", 1}, {"QVK_PhysicalAlarm", 1},     {"QVK_ESMPresenceSensor", 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        expectListed(row.className, row.count);
    }
}

TEST_F(EnclosureElementProvidersTest, DefaultCardShowsItsPowerSuppliesFansAndAlarm) {
    for (const char* index : {"0", "1"}) {
        std::string const id = std::string(SAS0) + "_252_PowerSupply_" + index;
        std::string const ps = get("QVK_PowerSupply", device(id));
        ASSERT_NE("", ps) << id;
        EXPECT_EQ("Enclosure Power Supply_" + id, prop(ps, "ElementName"));
        EXPECT_EQ(std::string(SAS0) + "_252", prop(ps, "ChassisTag"));
        EXPECT_EQ("{2}", prop(ps, "OperationalStatus"));
        EXPECT_EQ("5", prop(ps, "HealthState"));
        EXPECT_EQ("2", prop(ps, "EnabledState"));
        EXPECT_EQ("12", prop(ps, "RequestedState"));
        EXPECT_EQ("QVK_QuorvanHBA", prop(ps, "SystemCreationClassName"));
        EXPECT_EQ("PowerSupply", prop(ps, "RegisteredName"));
        // The package has the power supply's DeviceID as its Tag.
        std::string const package = get("QVK_PowerSupplyPackage", {{"CreationClassName", "QVK_PowerSupplyPackage"}, {"Tag", id}});
        EXPECT_EQ("6", prop(package, "PackageType"));
        EXPECT_EQ(prop(ps, "ChassisTag"), prop(package, "ChassisTag"));
    }
    EXPECT_EQ(6, m_Host->getInstance(pathOf("QVK_PowerSupply", device(std::string(SAS0) + "_252_PowerSupply_5"))).rc);

    for (const char* index : {"0", "1", "2"}) {
        std::string const fan = get("QVK_EnclosureFan", device(std::string("252_") + index));
        ASSERT_NE("", fan) << index;
        EXPECT_EQ("Cooling Device__Fan", prop(fan, "ElementName"));
        EXPECT_EQ(std::string(SAS0) + "_252_Fan_" + index, prop(fan, "Instance_ID"));
        EXPECT_EQ("{2}", prop(fan, "OperationalStatus"));
        EXPECT_EQ("100", prop(fan, "DesiredSpeed"));
        EXPECT_EQ("true", prop(fan, "VariableSpeed"));
        // The card's fans run at speed code 3.
        EXPECT_EQ("3", prop(get("QVK_FanSpeedSensor", device(std::string("252_") + index)), "CurrentReading"));
        // The physical fan's Tag is the fan's Instance_ID.
        EXPECT_NE("", get("QVK_PhysicalFan", {{"CreationClassName", "QVK_PhysicalFan"}, {"Tag", prop(fan, "Instance_ID")}}));
    }

    std::string const alarm = get("QVK_EnclosureAlarm", device("252_0"));
    EXPECT_EQ("Enclosure Alarm 0", prop(alarm, "ElementName"));
    EXPECT_EQ("3", prop(alarm, "Urgency"));
    EXPECT_EQ("{2}", prop(alarm, "OperationalStatus"));
    EXPECT_EQ("1", prop(alarm, "AlarmState"));
    EXPECT_EQ("false", prop(alarm, "AudioIndicatorIsDisabled"));
    std::string const caps = get("QVK_EnclosureAlarmCapabilities", {{"InstanceID", "252_0"}});
    EXPECT_EQ("Enclosure Alarm 0 Capabilities", prop(caps, "ElementName"));
    EXPECT_EQ("{0,1,2,3,4,5}", prop(caps, "RequestedAlarmStatesSupported"));
    // A device id that no enclosure has names no instance.
    EXPECT_EQ(6, m_Host->getInstance(pathOf("QVK_EnclosureAlarmCapabilities", {{"InstanceID", "9_0"}})).rc);
    std::string const physical = get("QVK_PhysicalAlarm", {{"CreationClassName", "QVK_PhysicalAlarm"}, {"Tag", std::string(SAS0) + "_252_0"}});
    EXPECT_EQ(prop(alarm, "DeviceID"), prop(physical, "AlarmID"));
}

// The temperature sensors show the card's reading and thresholds on one scale: degrees Celsius.
TEST_F(EnclosureElementProvidersTest, TemperatureSensorsShowReadingAndTheCardsThresholds) {
    std::vector<int> const card = cardThresholds(0, 252, 1);
    ASSERT_EQ(4u, card.size());
    std::string const sensor = get("QVK_EnclosureTemperatureSensor", device("252_1"));
    ASSERT_NE("", sensor);
    EXPECT_EQ("30", prop(sensor, "CurrentReading"));
    EXPECT_EQ(std::to_string(card[0] - 20), prop(sensor, "UpperThresholdCritical"));
    EXPECT_EQ(std::to_string(card[1] - 20), prop(sensor, "UpperThresholdWarning"));
    EXPECT_EQ(std::to_string(card[2] - 20), prop(sensor, "LowerThresholdWarning"));
    EXPECT_EQ(std::to_string(card[3] - 20), prop(sensor, "LowerThresholdCritical"));
    EXPECT_EQ("{0,1}", prop(sensor, "SettableThresholds"));
    EXPECT_EQ("2", prop(sensor, "BaseUnits"));
    EXPECT_EQ("2", prop(sensor, "SensorType"));
    std::string const physical = get("QVK_PhysicalTemperatureSensor",
                                     {{"CreationClassName", "QVK_PhysicalTemperatureSensor"}, {"Tag", std::string(SAS0) + "_252_1"}});
    EXPECT_EQ("1", prop(physical, "SensorId"));
    EXPECT_EQ(prop(sensor, "ChassisTag"), prop(physical, "ChassisTag"));
}

// The status codes of the card's elements as each class maps them.
TEST_F(EnclosureElementProvidersTest, StatusCodesMapAsEachClassSays) {
    restartOver(ELEMENTS);
    struct Case {
        const char* className;
        std::string id;
        const char* property;
        const char* expected;
    } const cases[] = {
        // Power supplies: asked of the card; noncritical is OK, only "not available" disables.
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_0", "OperationalStatus", "{2}"},
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_0", "HealthState", "5"},
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_1", "OperationalStatus", "{13}"},
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_1", "HealthState", "20"},
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_1", "EnabledState", "3"},
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_2", "OperationalStatus", "{6}"},
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_2", "HealthState", "25"},
        {"QVK_PowerSupply", std::string(SAS0) + "_8_PowerSupply_2", "EnabledState", "2"},
        // Fans [1, 1, 2, 3, 4, 7, 5, 0].
        {"QVK_EnclosureFan", "8_1", "OperationalStatus", "{2}"},
        {"QVK_EnclosureFan", "8_2", "OperationalStatus", "{6}"},
        {"QVK_EnclosureFan", "8_2", "HealthState", "25"},
        {"QVK_EnclosureFan", "8_3", "HealthState", "5"},
        {"QVK_EnclosureFan", "8_4", "OperationalStatus", "{7}"},
        {"QVK_EnclosureFan", "8_4", "HealthState", "30"},
        {"QVK_EnclosureFan", "8_5", "OperationalStatus", "{13}"},
        {"QVK_EnclosureFan", "8_5", "HealthState", "20"},
        {"QVK_EnclosureFan", "8_6", "OperationalStatus", "{0}"},
        {"QVK_EnclosureFan", "8_7", "HealthState", "0"},
        // Alarms [1, 7]: a not-available alarm is stopped and disabled, its state unknown.
        {"QVK_EnclosureAlarm", "8_0", "EnabledState", "2"},
        {"QVK_EnclosureAlarm", "8_1", "OperationalStatus", "{10}"},
        {"QVK_EnclosureAlarm", "8_1", "EnabledState", "3"},
        {"QVK_EnclosureAlarm", "8_1", "AlarmState", "0"},
        {"QVK_EnclosureAlarm", "8_1", "HealthState", "5"},
        // Presence sensors read the status code as it stands.
        {"QVK_PowerSupplyPresenceSensor", "8_1", "CurrentReading", "7"},
        {"QVK_FanPresenceSensor", "8_6", "CurrentReading", "5"},
        {"QVK_ESMPresenceSensor", "8_1", "CurrentReading", "5"},
        {"QVK_EnclosureSensorPresent", "8_2", "CurrentReading", "1"},
        {"QVK_EnclosureSensorPresent", "8_2", "PossibleStates", "{Not Present,Present,Unknown}"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.id + " " + c.property);
        std::string const instance = get(c.className, device(c.id));
        ASSERT_NE("", instance);
        EXPECT_EQ(c.expected, prop(instance, c.property));
    }
}

// Each class reads its key by its own rule: tables of paths and the instance they name. A look-up
// may read a key leniently (numbers from one stream, -1 as every element, a text ending early),
// but an instance answers only to its own key: a lenient text names none.
TEST_F(EnclosureElementProvidersTest, KeysAreReadByEachClasssOwnRule) {
    restartOver(ELEMENTS);
    std::string const s0 = SAS0;
    std::string const s1 = SAS1;
    std::string const lower = "500605b000000000";
    auto tag = [](const std::string& cls, const std::string& value) -> Keys {
        return {{"CreationClassName", cls}, {"Tag", value}};
    };
    struct Case {
        const char* className;
        Keys keys;
        const char* property;  // null: the path names no instance; empty: it names one
        std::string expected;  // a property the answer shows (its keys are those of the path)
    } const cases[] = {
        // Power supply: "<SAS>_<enclosure>_..PowerSupply_<index>", numbers read from one stream.
        {"QVK_PowerSupply", device(s0 + "_8_PowerSupply_1"), "ElementName", "Enclosure Power Supply_" + s0 + "_8_PowerSupply_1"},
        {"QVK_PowerSupply", device(s0 + "_8_PowerSupply_-1"), nullptr, ""},
        {"QVK_PowerSupply", device(s0 + "_8x_PowerSupply_2"), nullptr, ""},
        {"QVK_PowerSupply", device(s1 + "_8_PowerSupply_0"), nullptr, ""},
        {"QVK_PowerSupply", device(s0 + "_8_PowerSupply_5"), nullptr, ""},
        {"QVK_PowerSupply", device(s0 + "_8_Fan_1"), nullptr, ""},
        {"QVK_PowerSupply", device(s0 + "_8"), nullptr, ""},
        {"QVK_PowerSupply", device(lower + "_8_PowerSupply_0"), nullptr, ""},
        // Package: the enclosure read as a number.
        {"QVK_PowerSupplyPackage", tag("QVK_PowerSupplyPackage", s0 + "_08_PowerSupply_1"), nullptr, ""},
        {"QVK_PowerSupplyPackage", tag("QVK_PowerSupplyPackage", s0 + "_8_PowerSupply_-1"), nullptr, ""},
        {"QVK_PowerSupplyPackage", tag("QVK_PowerSupplyPackage", s0 + "_8_PowerSupply_9"), nullptr, ""},
        {"QVK_PowerSupplyPackage", tag("QVK_PowerSupplyPackage", s0 + "_8"), nullptr, ""},
        // Package capabilities: any power supply by path, the enclosure as text, no negative index.
        {"QVK_PowerSupplyPackageCapabilities", {{"InstanceID", s0 + "_8_2"}}, "ElementName", "Enclosure Power Supply 2 Capabilities"},
        {"QVK_PowerSupplyPackageCapabilities", {{"InstanceID", s0 + "_8_x"}}, nullptr, ""},
        {"QVK_PowerSupplyPackageCapabilities", {{"InstanceID", s0 + "_8_-1"}}, nullptr, ""},
        {"QVK_PowerSupplyPackageCapabilities", {{"InstanceID", s0 + "_08_0"}}, nullptr, ""},
        {"QVK_PowerSupplyPackageCapabilities", {{"InstanceID", s0 + "_8_3"}}, nullptr, ""},
        {"QVK_PowerSupplyPackageCapabilities", {{"InstanceID", "_8_0"}}, nullptr, ""},
        // Enclosure fan: "<enclosure>_<index>" from one stream, the enclosure as a number.
        {"QVK_EnclosureFan", device("8_1"), "Instance_ID", s0 + "_8_Fan_1"},
        {"QVK_EnclosureFan", device("8 _1"), nullptr, ""},
        {"QVK_EnclosureFan", device("8a_1"), nullptr, ""},
        {"QVK_EnclosureFan", device("8_1x"), nullptr, ""},
        {"QVK_EnclosureFan", device("8_-1"), nullptr, ""},
        {"QVK_EnclosureFan", device("8_0", s1), "Instance_ID", s1 + "_8_Fan_0"},
        {"QVK_EnclosureFan", device("8_1", s1), nullptr, ""},
        {"QVK_EnclosureFan", device("8_1", lower), nullptr, ""},
        {"QVK_EnclosureFan", device("_1"), nullptr, ""},
        {"QVK_EnclosureFan", device("8_9"), nullptr, ""},
        // Physical fan: "<SAS>_<enclosure>_Fan_<index>".
        {"QVK_PhysicalFan", tag("QVK_PhysicalFan", s0 + "_08_Fan_1"), nullptr, ""},
        {"QVK_PhysicalFan", tag("QVK_PhysicalFan", s0 + "_8_Fan_x"), nullptr, ""},
        {"QVK_PhysicalFan", tag("QVK_PhysicalFan", s0 + "_8_Fan_-1"), nullptr, ""},
        {"QVK_PhysicalFan", tag("QVK_PhysicalFan", s0 + "_8_fan_1"), nullptr, ""},
        {"QVK_PhysicalFan", tag("QVK_PhysicalFan", s0 + "_8_1"), nullptr, ""},
        {"QVK_PhysicalFan", tag("QVK_PhysicalFan", s0 + "_8_Fan_99"), nullptr, ""},
        // Fan speed sensor: the enclosure as text, no negative index.
        {"QVK_FanSpeedSensor", device("8_x"), nullptr, ""},
        {"QVK_FanSpeedSensor", device("8_-1"), nullptr, ""},
        {"QVK_FanSpeedSensor", device("08_1"), nullptr, ""},
        {"QVK_FanSpeedSensor", device("_1"), nullptr, ""},
        {"QVK_FanSpeedSensor", device("8"), nullptr, ""},
        // Alarm: the enclosure as text, the index up to its first non-digit.
        {"QVK_EnclosureAlarm", device("8_1_5"), nullptr, ""},
        {"QVK_EnclosureAlarm", device("8_x"), nullptr, ""},
        {"QVK_EnclosureAlarm", device("8_-1"), nullptr, ""},
        {"QVK_EnclosureAlarm", device("08_0"), nullptr, ""},
        {"QVK_EnclosureAlarm", device("8_99"), nullptr, ""},
        // Alarm capabilities: the first enclosure of the device id, whatever its controller.
        {"QVK_EnclosureAlarmCapabilities", {{"InstanceID", "08_1"}}, nullptr, ""},
        {"QVK_EnclosureAlarmCapabilities", {{"InstanceID", "8abc_0"}}, nullptr, ""},
        {"QVK_EnclosureAlarmCapabilities", {{"InstanceID", "8_-1"}}, nullptr, ""},
        {"QVK_EnclosureAlarmCapabilities", {{"InstanceID", "_0"}}, nullptr, ""},
        {"QVK_EnclosureAlarmCapabilities", {{"InstanceID", "9_0"}}, nullptr, ""},
        // Physical alarm: both texts non-empty and exact, -1 every alarm.
        {"QVK_PhysicalAlarm", tag("QVK_PhysicalAlarm", s0 + "_8_"), nullptr, ""},
        {"QVK_PhysicalAlarm", tag("QVK_PhysicalAlarm", s0 + "_8_-1"), nullptr, ""},
        {"QVK_PhysicalAlarm", tag("QVK_PhysicalAlarm", s0 + "_08_0"), nullptr, ""},
        {"QVK_PhysicalAlarm", tag("QVK_PhysicalAlarm", s0 + "__0"), nullptr, ""},
        {"QVK_PhysicalAlarm", tag("QVK_PhysicalAlarm", "_8_0"), nullptr, ""},
        // Temperature sensors.
        {"QVK_EnclosureTemperatureSensor", device("8_-1"), nullptr, ""},
        {"QVK_EnclosureTemperatureSensor", device("8_2"), "", ""},
        {"QVK_EnclosureTemperatureSensor", device("8_3"), nullptr, ""},
        {"QVK_PhysicalTemperatureSensor", tag("QVK_PhysicalTemperatureSensor", s0 + "_8_x"), nullptr, ""},
        {"QVK_PhysicalTemperatureSensor", tag("QVK_PhysicalTemperatureSensor", s0 + "_8_-1"), nullptr, ""},
        {"QVK_PhysicalTemperatureSensor", tag("QVK_PhysicalTemperatureSensor", s0 + "_08_0"), nullptr, ""},
        // Presence sensors: -1 every element, but the temperature sensors' refuses it and empty parts.
        {"QVK_FanPresenceSensor", device("8_-1"), nullptr, ""},
        {"QVK_PowerSupplyPresenceSensor", device("8_2"), "CurrentReading", "2"},
        {"QVK_ESMPresenceSensor", device("8_0", s1), "ChassisTag", s1 + "_8"},
        {"QVK_EnclosureSensorPresent", device("8_2"), "", ""},
        {"QVK_EnclosureSensorPresent", device("8_-1"), nullptr, ""},
        {"QVK_EnclosureSensorPresent", device("8_0", ""), nullptr, ""},
    };
    for (Case const& c : cases) {
        std::string const path = pathOf(c.className, c.keys);
        SCOPED_TRACE(path);
        cimhost::Answer const a = m_Host->getInstance(path);
        if (c.property == nullptr) {
            EXPECT_EQ(6, a.rc) << a.message;
            continue;
        }
        EXPECT_EQ(0, a.rc) << a.message;
        if (a.rc != 0)
            continue;
        ASSERT_EQ(1u, a.items.size());
        if (*c.property != '\0') {
            EXPECT_EQ(c.expected, prop(a.items[0], c.property));
        }
    }
}

// Two controllers with an enclosure 8 each: the elements differ only in the SAS address, and the
// classes without one in the key name both enclosures' alarms alike.
TEST_F(EnclosureElementProvidersTest, SameEnclosureIdBehindTwoControllers) {
    restartOver(ELEMENTS);
    cimhost::Answer const supplies = names("QVK_PowerSupply");
    ASSERT_EQ(0, supplies.rc);
    EXPECT_EQ(4u, supplies.items.size());
    EXPECT_TRUE(cimtest::contains(cimtest::itemWith(supplies.items, std::string(SAS1) + "_8_PowerSupply_0"), SAS1));
    cimhost::Answer const caps = instances("QVK_EnclosureAlarmCapabilities");
    ASSERT_EQ(0, caps.rc);
    ASSERT_EQ(3u, caps.items.size());
    std::size_t eightZero = 0;
    for (std::string const& item : caps.items)
        eightZero += prop(item, "InstanceID") == "8_0" ? 1 : 0;
    EXPECT_EQ(2u, eightZero);
    // One capabilities record per enclosure with power supplies: that of its first.
    cimhost::Answer const packageCaps = instances("QVK_PowerSupplyPackageCapabilities");
    ASSERT_EQ(0, packageCaps.rc);
    ASSERT_EQ(2u, packageCaps.items.size());
    for (std::string const& item : packageCaps.items)
        EXPECT_EQ("Enclosure Power Supply 0 Capabilities", prop(item, "ElementName"));
}

} // namespace

namespace {

// A modification writes the two warning thresholds in degrees; the card holds them with its
// 20-degree offset and the sensors show them back. Values the enclosure cannot hold are refused
// before the card is called; the card refuses a warning beyond a critical threshold.
TEST_F(EnclosureElementProvidersTest, WarningThresholdsAreWrittenToTheEnclosure) {
    std::string const sensor = pathOf("QVK_EnclosureTemperatureSensor",
                                      {{"CreationClassName", "QVK_EnclosureTemperatureSensor"},
                                       {"SystemCreationClassName", "QVK_QuorvanHBA"}, {"SystemName", SAS0},
                                       {"DeviceID", "252_1"}});
    std::vector<int> const before = cardThresholds(0, 252, 0);
    ASSERT_EQ(4u, before.size());
    cimhost::Answer const written =
        m_Host->modifyInstance(sensor, {"UpperThresholdWarning:sint32=45", "LowerThresholdWarning:sint32=12"});
    ASSERT_EQ(0, written.rc) << written.message;
    // The enclosure's overall thresholds are set: every sensor takes them; critical ones stay.
    for (uint32_t index : {0u, 1u}) {
        std::vector<int> const card = cardThresholds(0, 252, index);
        ASSERT_EQ(4u, card.size());
        EXPECT_EQ((std::vector<int>{before[0], 65, 32, before[3]}), card) << index;
    }
    std::string const shown = get("QVK_EnclosureTemperatureSensor", device("252_0"));
    EXPECT_EQ("45", prop(shown, "UpperThresholdWarning"));
    EXPECT_EQ("12", prop(shown, "LowerThresholdWarning"));

    // Each refusal says which it was.
    std::string const elsewhere = pathOf("QVK_EnclosureTemperatureSensor", {{"SystemName", SAS0}, {"DeviceID", "9_0"}});
    std::string const noUnderscore = pathOf("QVK_EnclosureTemperatureSensor", {{"SystemName", SAS0}, {"DeviceID", "2521"}});
    std::vector<std::string> const warm = {"UpperThresholdWarning:sint32=40", "LowerThresholdWarning:sint32=15"};
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> properties;
        int rc;
        const char* says;
    } const cases[] = {
        {"upper alone", sensor, {"UpperThresholdWarning:sint32=40"}, 1, "LOWER_THRESHOLD_WARNING is NULL"},
        {"lower alone", sensor, {"LowerThresholdWarning:sint32=15"}, 1, "UPPER_THRESHOLD_WARNING is NULL"},
        {"no number", sensor, {"UpperThresholdWarning=warm", "LowerThresholdWarning:sint32=15"}, 4, "UpperThresholdWarning is not"},
        {"digits then text", sensor, {"UpperThresholdWarning=40x", "LowerThresholdWarning:sint32=15"}, 4, "UpperThresholdWarning is not"},
        {"above what the byte holds", sensor, {"UpperThresholdWarning:sint32=236", "LowerThresholdWarning:sint32=15"}, 4, "UpperThresholdWarning is not"},
        {"wraps to a valid byte", sensor, {"UpperThresholdWarning:sint32=276", "LowerThresholdWarning:sint32=15"}, 4, "UpperThresholdWarning is not"},
        {"below what the byte holds", sensor, {"UpperThresholdWarning:sint32=40", "LowerThresholdWarning:sint32=-21"}, 4, "LowerThresholdWarning is not"},
        // Refused before the card is asked, which would take them.
        {"upper below lower", sensor, {"UpperThresholdWarning:sint32=20", "LowerThresholdWarning:sint32=30"}, 4,
         "UpperThresholdWarning is below LowerThresholdWarning"},
        {"upper warning at the critical", sensor, {"UpperThresholdWarning:sint32=60", "LowerThresholdWarning:sint32=15"}, 1, "the enclosure refused"},
        {"lower warning at the critical", sensor, {"UpperThresholdWarning:sint32=40", "LowerThresholdWarning:sint32=5"}, 1, "the enclosure refused"},
        // A path that names no sensor is not found before anything is written, one without a key
        // the look-up reads as well.
        {"a path that names no enclosure with temperature sensors", elsewhere, warm, 6, "Object Path could not be resolved"},
        {"a DeviceID without \"_\"", noUnderscore, warm, 6, "Object Path could not be resolved"},
        {"a path without SystemName", pathOf("QVK_EnclosureTemperatureSensor", {{"DeviceID", "252_0"}}), warm, 6,
         "Object Path could not be resolved"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        cimhost::Answer const a = m_Host->modifyInstance(c.path, c.properties);
        EXPECT_EQ(c.rc, a.rc);
        EXPECT_TRUE(cimtest::contains(a.message, c.says)) << a.message;
        EXPECT_EQ((std::vector<int>{before[0], 65, 32, before[3]}), cardThresholds(0, 252, 0));
    }
    // Equal warnings are no inversion.
    EXPECT_EQ(0, m_Host->modifyInstance(sensor, {"UpperThresholdWarning:sint32=30", "LowerThresholdWarning:sint32=30"}).rc);
    EXPECT_EQ((std::vector<int>{before[0], 50, 50, before[3]}), cardThresholds(0, 252, 0));
}

} // namespace

namespace {

// A power supply's thresholds are those of the current sensor of its index; a supply without one
// shows none, and a byte above 127 stays positive.
TEST_F(EnclosureElementProvidersTest, PowerSupplyThresholdsAreThoseOfTheCurrentSensorOfItsIndex) {
    restartOver(ELEMENTS);
    struct Case {
        const char* index;
        std::vector<std::string> thresholds;  // upper warning, lower warning, upper critical, lower critical
    } const cases[] = {{"0", {"150", "10", "200", "5"}}, {"1", {"151", "11", "201", "6"}},
                       {"2", {"<absent>", "<absent>", "<absent>", "<absent>"}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.index);
        std::string const ps = get("QVK_PowerSupply", device(std::string(SAS0) + "_8_PowerSupply_" + c.index));
        ASSERT_NE("", ps);
        EXPECT_EQ(c.thresholds[0], prop(ps, "UpperThresholdWarning"));
        EXPECT_EQ(c.thresholds[1], prop(ps, "LowerThresholdWarning"));
        EXPECT_EQ(c.thresholds[2], prop(ps, "UpperThresholdCritical"));
        EXPECT_EQ(c.thresholds[3], prop(ps, "LowerThresholdCritical"));
        EXPECT_NE("<absent>", prop(ps, "OperationalStatus"));  // the status is asked all the same
    }
}

// A status change of the enclosure's first power supply raises its modification, with the status
// the repository now holds; one of another supply or a fan raises none.
TEST_F(EnclosureElementProvidersTest, StatusChangeOfTheFirstPowerSupplyRaisesItsModification) {
    enableIndications();
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    ASSERT_EQ(0, setElementStatus(0, 252, 0x02, 0, 2));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::vector<std::string> const changed = indicationsOf(mark, "QVK_InstModification", "QVK_PowerSupply");
    ASSERT_EQ(1u, changed.size());
    EXPECT_TRUE(cimtest::contains(changed[0], std::string(SAS0) + "_252_PowerSupply_0")) << changed[0];
    EXPECT_TRUE(cimtest::contains(changed[0], "IndicationIdentifier = " + std::string(SAS0) + "_LifecycleIndication_"))
        << changed[0];
    // Before: OK; now: critical.
    std::string::size_type const previous = changed[0].find("PreviousInstance");
    std::string::size_type const source = changed[0].find("SourceInstance");
    ASSERT_LT(previous, source);
    EXPECT_EQ("{2}", prop(changed[0].substr(previous, source - previous), "OperationalStatus"));
    EXPECT_EQ("{6}", prop(changed[0].substr(source), "OperationalStatus"));
    EXPECT_EQ("25", prop(changed[0].substr(source), "HealthState"));
    // The instance asks the card: the supply is critical now.
    std::string const ps = get("QVK_PowerSupply", device(std::string(SAS0) + "_252_PowerSupply_0"));
    EXPECT_EQ("{6}", prop(ps, "OperationalStatus"));
    EXPECT_EQ("25", prop(ps, "HealthState"));

    std::size_t const later = cimtest::deliveredIndications(*m_Host).size();
    ASSERT_EQ(0, setElementStatus(0, 252, 0x02, 1, 7));
    ASSERT_EQ(0, setElementStatus(0, 252, 0x03, 2, 2));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_TRUE(indicationsOf(later, "QVK_InstModification", "QVK_PowerSupply").empty());
    EXPECT_EQ("{13}", prop(get("QVK_PowerSupply", device(std::string(SAS0) + "_252_PowerSupply_1")), "OperationalStatus"));
    std::string const fan = get("QVK_EnclosureFan", device("252_2"));
    EXPECT_EQ("{6}", prop(fan, "OperationalStatus"));
    EXPECT_EQ("25", prop(fan, "HealthState"));
    // Only the kinds whose changes the firmware reports are set.
    EXPECT_EQ(-1, setElementStatus(0, 252, 0x06, 0, 7));
    EXPECT_EQ(-1, setElementStatus(0, 252, 0x02, 2, 7));
}

} // namespace

namespace {

// Controller `controllerId` loses its Controller object (its controller object stays); false
// when it has none.
bool deleteControllerObject(long long controllerId) {
    vxk::dtype::Controller* record = nullptr;
    for (auto* c : cimtest::objectsOf<vxk::dtype::Controller>())
        if (c->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == controllerId)
            record = c;
    if (record == nullptr)
        return false;
    fwk::dtype::OID const oid = record->getOID();
    fwk::dtype::TopLevelSystem* system = record->getTopLevelSystem();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new vxk::dtype::Controller(oid, system));
    });
    return true;
}

// A controller without a Controller object: its power supplies are listed without an address and
// without the card's values (it cannot be asked), and the other controller's supplies are whole.
TEST_F(EnclosureElementProvidersTest, PowerSuppliesOfAControllerWithoutControllerObjectLoseOnlyTheirLiveValues) {
    restartOver(ELEMENTS);
    ASSERT_TRUE(deleteControllerObject(1));
    cimhost::Answer const supplies = instances("QVK_PowerSupply");
    ASSERT_EQ(0, supplies.rc) << supplies.message;
    ASSERT_EQ(4u, supplies.items.size());
    std::size_t live = 0;
    for (std::string const& ps : supplies.items) {
        bool const orphan = prop(ps, "SystemName") == "<absent>";
        EXPECT_EQ(orphan, prop(ps, "OperationalStatus") == "<absent>") << ps;
        EXPECT_EQ(orphan, prop(ps, "HealthState") == "<absent>") << ps;
        live += orphan ? 0 : 1;
    }
    EXPECT_EQ(3u, live);
}

// A controller without a Controller object: its fans are left out with an ERROR trace (their
// SystemCreationClassName needs it), and the other controllers' fans answer.
TEST_F(EnclosureElementProvidersTest, FansOfAControllerWithoutControllerObjectAreLeftOut) {
    restartOver(ELEMENTS);
    cimhost::Answer const all = instances("QVK_EnclosureFan");
    ASSERT_EQ(0, all.rc) << all.message;
    std::size_t ofSecond = 0;
    for (std::string const& fan : all.items)
        ofSecond += prop(fan, "SystemName") == SAS1 ? 1 : 0;
    ASSERT_GT(ofSecond, 0u);
    ASSERT_LT(ofSecond, all.items.size());
    ASSERT_TRUE(deleteControllerObject(1));
    std::size_t const logged = envtest::logLines().size();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    cimhost::Answer const left = instances("QVK_EnclosureFan");
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    ASSERT_EQ(0, left.rc) << left.message;
    EXPECT_EQ(all.items.size() - ofSecond, left.items.size());
    for (std::string const& fan : left.items)
        EXPECT_EQ(SAS0, prop(fan, "SystemName")) << fan;
    std::vector<std::string> const lines = envtest::logLines();
    bool traced = false;
    for (std::size_t i = logged; i < lines.size(); ++i)
        traced = traced || (cimtest::contains(lines[i], "ERROR") && cimtest::contains(lines[i], "fans of enclosure"));
    EXPECT_TRUE(traced);
}

} // namespace

namespace {

// A stored enclosure copied under a new OID and device id; `withSupplies` false empties its list
// of power supplies.
vxk::dtype::Enclosure* enclosureLike(vxk::dtype::Enclosure* stored, const char* oid, long long deviceId,
                                     bool withSupplies) {
    auto* made = new vxk::dtype::Enclosure(computl::Util::makeOid("", oid), false, stored->getTopLevelSystem());
    stored->forEachAttribute([made](int key, fwk::dtype::Attribute* attribute) {
        if (attribute != nullptr)
            made->addAttribute(key, attribute->deepCopy());
    });
    made->addAttribute(0, new fwk::dtype::IntegralValue(deviceId));
    if (!withSupplies)
        made->addAttribute(28, new fwk::dtype::CollectionAttribute());
    return made;
}

// A new enclosure raises the creation of its first power supply, named by the controller's SAS
// address; one without power supplies raises none.
TEST_F(EnclosureElementProvidersTest, ANewEnclosureRaisesTheCreationOfItsFirstPowerSupply) {
    std::vector<vxk::dtype::Enclosure*> const stored = cimtest::objectsOf<vxk::dtype::Enclosure>();
    ASSERT_FALSE(stored.empty());
    enableIndications();
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, enclosureLike(stored[0], "encl-99", 99, true));
    });
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, enclosureLike(stored[0], "encl-98", 98, false));
    });
    std::vector<std::string> const created = indicationsOf(mark, "QVK_InstCreation", "QVK_PowerSupply");
    ASSERT_EQ(1u, created.size());
    EXPECT_TRUE(cimtest::contains(created[0], "DeviceID=\"" + std::string(SAS0) + "_99_PowerSupply_0\"")) << created[0];
    EXPECT_TRUE(cimtest::contains(created[0], "IndicationIdentifier = " + std::string(SAS0) + "_LifecycleIndication_"))
        << created[0];
    EXPECT_EQ("{2}", prop(created[0], "OperationalStatus"));
}

} // namespace

namespace {

// The card is asked with one byte for the enclosure: an enclosure whose device id is above 255
// shows no value asked of the card and takes no threshold (its low byte names another enclosure),
// and its elements are listed all the same.
TEST_F(EnclosureElementProvidersTest, AnEnclosureAbove255IsNotAskedOfTheCard) {
    // The card lists no enclosure above 255: the stored enclosure 252 takes the device id 508, whose
    // low byte would name enclosure 252 to the card.
    std::vector<vxk::dtype::Enclosure*> const stored = cimtest::objectsOf<vxk::dtype::Enclosure>();
    ASSERT_EQ(1u, stored.size());
    cimtest::modifyInts(stored[0], {{0, 508}});
    std::string const ps = get("QVK_PowerSupply", device(std::string(SAS0) + "_508_PowerSupply_0"));
    ASSERT_NE("", ps);
    for (const char* absent : {"OperationalStatus", "HealthState", "EnabledState", "UpperThresholdWarning"})
        EXPECT_EQ("<absent>", prop(ps, absent)) << absent;
    EXPECT_EQ(std::string(SAS0) + "_508", prop(ps, "ChassisTag"));
    std::string const sensor = get("QVK_EnclosureTemperatureSensor", device("508_0"));
    ASSERT_NE("", sensor);
    EXPECT_EQ("30", prop(sensor, "CurrentReading"));
    EXPECT_EQ("<absent>", prop(sensor, "UpperThresholdWarning"));
    cimhost::Answer const refused = m_Host->modifyInstance(pathOf("QVK_EnclosureTemperatureSensor", device("508_0")),
                                                           {"UpperThresholdWarning:sint32=40", "LowerThresholdWarning:sint32=15"});
    EXPECT_EQ(1, refused.rc);
    EXPECT_TRUE(cimtest::contains(refused.message, "device id is above 255")) << refused.message;
}

} // namespace

namespace {

// The power supplies of a Balmoth enclosure take the SKUs of its string-in page by position: the
// third and fourth supply have none, and a get of the second shows the second SKU.
TEST_F(EnclosureElementProvidersTest, BalmothPowerSupplyPackagesTakeTheirSkuByPosition) {
    restartOver(R"({"controllers": [{"sasAddress": "0x500605B000000000",
      "enclosures": [{"deviceId": 10, "connector": 0, "slots": 2, "product": "BH-SIM-2U", "powerSupplies": 4,
                      "powerSupplySkus": ["PS-SKU-A", "PS-SKU-B"], "sims": 1}],
      "drives": [{"deviceId": 0, "enclosure": 10, "slot": 0}]}]})");
    std::vector<std::string> const expected = {"PS-SKU-A", "PS-SKU-B", "<absent>", "<absent>"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::string const tag = std::string(SAS0) + "_10_PowerSupply_" + std::to_string(i);
        SCOPED_TRACE(tag);
        std::string const package =
            get("QVK_PowerSupplyPackage", {{"CreationClassName", "QVK_PowerSupplyPackage"}, {"Tag", tag}});
        ASSERT_NE("", package);
        EXPECT_EQ(expected[i], prop(package, "SKU"));
    }
}

} // namespace
