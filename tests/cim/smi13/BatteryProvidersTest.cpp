// The battery providers through the CIM host stand-in over the simulated card: the battery, its
// package, the battery capabilities, the presence sensor and the three numeric sensors; the status
// rules over batteries the card reports with given firmware status words and type codes; the
// look-ups by each class's own keys; the controller reads the sensors cost; and the battery's
// lifecycle indications.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "tests/cim/DeliveredIndications.h"

#include "cim/prov/smi13/dod/battery/BatteryPackageProvider.h"
#include "env/System.h"
#include "fwk/dtype/IntegralValue.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace batterytest {
namespace {

using ctrltest::prop;
using cimtest::contains;
using cimtest::pathOf;
using vxk::dtype::BBU;

// The firmware's battery status command (its requests counted by the simulated card).
constexpr uint32_t BATTERY_STATUS_KEY = 0x05010000;

// The round trip over the default card runs through this list and stops at a class without
// instances, so a class added here must have at least one instance on that card.
constexpr const char* BATTERY_CLASSES[] = {
    "QVK_Battery",          "QVK_BatteryPackage",       "QVK_BatteryCapabilities",   "QVK_BatteryPresenceSensor",
    "QVK_BatteryTemperatureSensor", "QVK_BatteryCurrentSensor", "QVK_BatteryVoltageSensor"};

// Time in milliseconds that testClock hands to the batteries. It is a global because the clock is
// installed as a plain function pointer, which cannot reach a fixture member; being atomic, it may
// also be read from a thread other than the test's. A test sets it before it installs the clock,
// since a value left by an earlier test would otherwise be read.
std::atomic<unsigned long long> g_Now{0};
unsigned long long testClock() { return g_Now.load(); }

// Look-ups over the instances of one class, shared by the tests below. They work on the text the
// host returns: all() enumerates, allWith() filters by a piece of the object path, and oneWith()
// insists on exactly one match.
class BatteryProvidersTest : public ctrltest::ControllerProviderTest {
protected:
    // The clock is set on the BBU class and not on one object, so a test that installed testClock
    // must not leave it to the next one. Passing null takes it out again, for tests that never
    // installed it too.
    void TearDown() override {
        BBU::setClockForTesting(nullptr);
        ControllerProviderTest::TearDown();
    }
    // A failed enumeration is recorded with EXPECT, so the caller goes on with whatever items came
    // back; a caller that indexes the result has to check its size first.
    std::vector<std::string> all(const std::string& className) {
        cimhost::Answer const a = instances(className);
        EXPECT_EQ(0, a.rc) << className << ": " << a.message;
        return a.items;
    }
    // The instances of `className` whose path holds `part`.
    std::vector<std::string> allWith(const std::string& className, const std::string& part) {
        // Only the path is searched, so a property value that is no key cannot match. The match is
        // a plain substring: a part given with its closing quote, such as Tag="7", does not also
        // pick up a Tag of 71.
        std::vector<std::string> found;
        for (auto const& item : all(className))
            if (contains(pathOf(item), part))
                found.push_back(item);
        return found;
    }
    // The one instance of `className` whose path holds `part`; "" (and a failure) otherwise.
    std::string oneWith(const std::string& className, const std::string& part) {
        // Two matches are as much a failure as none, which guards against a part that is not
        // specific enough. The failure does not end the test; the caller then compares against an
        // empty instance text.
        std::vector<std::string> const found = allWith(className, part);
        EXPECT_EQ(1u, found.size()) << className << " " << part;
        return found.size() == 1 ? found[0] : std::string();
    }
    // Takes a path without its namespace, for paths the tests spell out by hand. The results of
    // pathOf() go to the host as they are and must not pass through here.
    cimhost::Answer get(const std::string& path) { return m_Host->getInstance("root/qvk:" + path); }
    static std::string systemName(uint32_t ctrlId) { return "SystemName=\"" + sasOf(ctrlId) + "\""; }
};

// A topology of controllers with the given battery objects ("" for a controller without one).
std::string topologyOf(const std::vector<std::string>& batteries) {
    // Builds the JSON by joining one object per controller, and the position in the vector becomes
    // the controller's index. For the two entries {"type": 1} and "" the result is {"controllers":
    // [{"battery": {"type": 1}},{}]}.
    std::string text = "{\"controllers\": [";
    for (std::size_t i = 0; i < batteries.size(); ++i) {
        text += i == 0 ? "" : ",";
        // A controller without a battery still gets an empty object; leaving it out would shift
        // the index of each controller after it.
        text += batteries[i].empty() ? "{}" : "{\"battery\": " + batteries[i] + "}";
    }
    return text + "]}";
}

// One expected property of one class. The value is compared with the text the host prints, so
// numbers, booleans and arrays are written as text, an array in braces as in {3,11}.
struct Expected {
    const char* className;
    const char* property;
    const char* value;  // "<absent>": the instance has no such property
};

// ---- the default card ----

TEST_F(BatteryProvidersTest, DefaultCardShowsEveryClassAndGetsEachInstanceBack) {
    // Fixes how addresses follow from the controller index, here in the fifth digit from the
    // right. A look-up case further down spells controller 1's address in lower case and would no
    // longer test the letter case if the addresses changed.
    ASSERT_EQ("500605B000000000", sasOf(0));
    ASSERT_EQ("500605B000010000", sasOf(1));
    std::string const battery = oneWith("QVK_Battery", systemName(0));
    // The card has two controllers and only controller 0 has a battery, so the count also shows
    // that controller 1 adds no instance.
    EXPECT_EQ(1u, all("QVK_Battery").size());
    EXPECT_TRUE(contains(pathOf(battery), "DeviceID=\"4711\"")) << battery;
    EXPECT_TRUE(contains(pathOf(battery), "SystemCreationClassName=\"QVK_QuorvanHBA\"")) << battery;
    EXPECT_TRUE(contains(pathOf(battery), "CreationClassName=\"QVK_Battery\"")) << battery;
    // A package has no SystemName to be found by; its Tag carries the battery's serial number, the
    // same 4711 as the battery's DeviceID.
    EXPECT_EQ(1u, allWith("QVK_BatteryPackage", "Tag=\"4711\"").size());
    EXPECT_EQ(1u, all("QVK_BatteryPresenceSensor").size()) << "controller 1 records no battery hardware";
    std::vector<std::string> const capabilities = all("QVK_BatteryCapabilities");
    // Capabilities belong to the controller and not to the battery, hence two of them beside a
    // single battery. The InstanceID is the controller's address followed by a fixed text.
    EXPECT_EQ(2u, capabilities.size()) << "one per controller-line controller, battery or not";
    for (uint32_t ctrl : {0u, 1u}) {
        std::string const caps =
            oneWith("QVK_BatteryCapabilities", "InstanceID=\"" + sasOf(ctrl) + "_Capabilities for Battery\"");
        EXPECT_EQ("64", prop(caps, "MaxElementNameLen"));
        EXPECT_EQ(sasOf(ctrl), prop(caps, "ComputerSystem_Name"));
        EXPECT_EQ("false", prop(caps, "ElementNameEditSupported"));
    }

    std::string const sensorOf0 = systemName(0);
    // Readings are scaled by a power of ten: a voltage of 4050 with UnitModifier -3 is 4050 x
    // 0.001 = 4.05 in the sensor's base unit. The temperature of 28 is in whole units, and there
    // the property is absent rather than 0.
    Expected const expected[] = {
        {"QVK_Battery", "ElementName", "Controller Battery"},
        {"QVK_Battery", "Chemistry", "6"},
        {"QVK_Battery", "OperationalStatus", "{2}"},
        {"QVK_Battery", "BatteryStatus", "3"},
        {"QVK_Battery", "HealthState", "5"},
        {"QVK_Battery", "RequestedState", "12"},
        {"QVK_Battery", "EnabledState", "2"},
        {"QVK_Battery", "BatteryOperationalStatus", "Enabled"},
        {"QVK_Battery", "EstimatedChargeRemaining", "97"},
        {"QVK_Battery", "RetentionTime", "48"},
        {"QVK_Battery", "RemainingCapacity", "1150"},
        {"QVK_Battery", "FullChargeCapacity", "1180"},
        {"QVK_Battery", "DesignCapacity", "1215"},
        {"QVK_Battery", "DesignVoltage", "3700"},
        {"QVK_Battery", "PackEnergy", "0"},
        {"QVK_Battery", "Capacitance", "0"},
        {"QVK_Battery", "BatteryType", "1"},
        {"QVK_BatteryVoltageSensor", "DeviceID", "1"},
        {"QVK_BatteryVoltageSensor", "CurrentReading", "4050"},
        {"QVK_BatteryVoltageSensor", "UnitModifier", "-3"},
        {"QVK_BatteryVoltageSensor", "SensorType", "3"},
        {"QVK_BatteryVoltageSensor", "BaseUnits", "5"},
        {"QVK_BatteryCurrentSensor", "CurrentReading", "0"},
        {"QVK_BatteryCurrentSensor", "UnitModifier", "-3"},
        {"QVK_BatteryCurrentSensor", "SensorType", "4"},
        {"QVK_BatteryCurrentSensor", "BaseUnits", "6"},
        {"QVK_BatteryTemperatureSensor", "CurrentReading", "28"},
        {"QVK_BatteryTemperatureSensor", "UnitModifier", "<absent>"},
        {"QVK_BatteryTemperatureSensor", "SensorType", "2"},
        {"QVK_BatteryTemperatureSensor", "BaseUnits", "2"},
        {"QVK_BatteryPresenceSensor", "CurrentState", "Battery Installed"},
        {"QVK_BatteryPresenceSensor", "SensorType", "11"},
        {"QVK_BatteryPresenceSensor", "DeviceID", "1"},
        {"QVK_BatteryPackage", "ManufactureDate", "20240110000000.000000+000"},
        {"QVK_BatteryPackage", "Manufacturer", "SIMPOWER"},
        {"QVK_BatteryPackage", "Model", "SIMBBU"},
    };
    for (Expected const& e : expected) {
        SCOPED_TRACE(std::string(e.className) + "." + e.property);
        // Packages are selected by Tag, the other classes by the controller's address, because the
        // package's path does not name a controller.
        std::string const part = std::string(e.className) == "QVK_BatteryPackage" ? "Tag=\"4711\"" : sensorOf0;
        EXPECT_EQ(e.value, prop(oneWith(e.className, part), e.property));
    }
    std::string const presence = oneWith("QVK_BatteryPresenceSensor", sensorOf0);
    // CurrentState was found to be "Battery Installed" above, so this text has to come from
    // another property of the instance.
    EXPECT_TRUE(contains(presence, "Battery not Installed")) << presence;

    // Every instance of every class comes back whole by its own path, and the names are the
    // instances' paths.
    for (const char* className : BATTERY_CLASSES) {
        SCOPED_TRACE(className);
        std::vector<std::string> const items = all(className);
        // An empty enumeration would let the loop below pass without checking anything.
        ASSERT_FALSE(items.empty());
        cimhost::Answer const names = m_Host->enumerateInstanceNames(std::string("root/qvk:") + className);
        ASSERT_EQ(0, names.rc) << names.message;
        // The sizes must agree before the two lists are walked by one index. The comparison inside
        // the loop then also requires that both enumerations list the instances in the same order.
        ASSERT_EQ(items.size(), names.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(pathOf(items[i]), names.items[i]);
            cimhost::Answer const back = m_Host->getInstance(pathOf(items[i]));
            ASSERT_EQ(0, back.rc) << back.message;
            // Compares the whole text, so a property that is filled in by the enumeration but not
            // by the single request, or the other way round, shows up here.
            EXPECT_EQ(items[i], back.items.at(0));
        }
    }
}

// A provider process's first answers carry each battery's FRU text: discovery reads it, so it
// does not wait for the battery's first refresh. The battery's clock is held still, so no refresh
// comes before these answers.
TEST_F(BatteryProvidersTest, TheFirstAnswersOfAProcessCarryTheBatteryFru) {
    // The value itself does not matter, only that it stands still. It is set and the clock
    // installed before the restart, so that discovery already runs on the held time and no later
    // answer finds the battery out of date.
    g_Now = 1000000000000ull;
    BBU::setClockForTesting(&testClock);
    // Types 1 and 6 are the two kinds the status rules treat differently, and both must have their
    // FRU text at discovery. The macro is needed because a fatal failure inside a helper ends only
    // the helper, not the test.
    ASSERT_NO_FATAL_FAILURE(restartOver(topologyOf({R"({"type": 1})", R"({"type": 6})"})));
    for (uint32_t ctrl : {0u, 1u}) {
        SCOPED_TRACE(ctrl);
        EXPECT_EQ("SIMBBU-FRU-0001", prop(oneWith("QVK_Battery", systemName(ctrl)), "BatteryFRU"));
    }
    // The same text is asked for once more through a single request, which reaches the provider by
    // another operation than the enumeration.
    cimhost::Answer const asked = m_Host->getInstance(pathOf(oneWith("QVK_Battery", systemName(0))));
    ASSERT_EQ(0, asked.rc) << asked.message;
    EXPECT_EQ("SIMBBU-FRU-0001", prop(asked.items.at(0), "BatteryFRU"));
}

// Two controllers' batteries, their serial numbers left to the card: each pack has its own, so
// each package has a Tag of its own and QVK_Realizes pairs each package with its battery once.
TEST_F(BatteryProvidersTest, EachControllersBatteryHasItsOwnSerialTagAndRealizesPair) {
    // Neither battery names a serialNo, so the card hands out the numbers itself: 4711 for
    // controller 0 and 4712 for controller 1.
    ASSERT_NO_FATAL_FAILURE(restartOver(topologyOf({R"({"type": 1})", R"({"type": 1})"})));
    std::vector<std::string> const batteries = all("QVK_Battery");
    ASSERT_EQ(2u, batteries.size());
    // Keyed by controller address so that the check does not depend on the order of the
    // enumeration. An address that is absent yields an empty text from operator[], which then
    // fails the comparison.
    std::map<std::string, std::string> serialOf;  // SystemName -> DeviceID
    for (auto const& battery : batteries)
        serialOf[prop(battery, "SystemName")] = prop(battery, "DeviceID");
    EXPECT_EQ("4711", serialOf[sasOf(0)]);
    EXPECT_EQ("4712", serialOf[sasOf(1)]);
    std::vector<std::string> packages = all("QVK_BatteryPackage");
    std::vector<std::string> tags;
    for (auto const& package : packages)
        tags.push_back(prop(package, "Tag"));
    // Sorted because the order of the packages is not part of what is tested. Two equal Tags would
    // show here as a repeated number.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ((std::vector<std::string>{"4711", "4712"}), tags);
    for (auto const& battery : batteries) {
        SCOPED_TRACE(pathOf(battery));
        // Asks from the battery's side: the pairs of QVK_Realizes that have this battery at one
        // end.
        cimhost::Answer const pairs = m_Host->referenceNames(pathOf(battery), "QVK_Realizes", nullptr);
        ASSERT_EQ(0, pairs.rc) << pairs.message;
        ASSERT_EQ(1u, pairs.items.size());
        // The pair's path holds the two object paths as quoted key values, so the quotes inside
        // them are escaped. The text searched for therefore has a backslash before each inner
        // quote: Tag=\"4711\".
        EXPECT_TRUE(contains(pairs.items[0], "Tag=\\\"" + prop(battery, "DeviceID") + "\\\"")) << pairs.items[0];
    }
    // The association's own listing: one pair per battery, none twice.
    cimhost::Answer const listed = m_Host->enumerateInstanceNames("root/qvk:QVK_Realizes");
    ASSERT_EQ(0, listed.rc) << listed.message;
    std::vector<std::string> pairs;
    // QVK_Realizes may pair other kinds of objects too; only the pairs that name a battery package
    // are counted.
    for (auto const& name : listed.items)
        if (contains(name, "QVK_BatteryPackage"))
            pairs.push_back(name);
    // adjacent_find sees only neighbours, so duplicates are found only after sorting.
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(batteries.size(), pairs.size());
    EXPECT_TRUE(std::adjacent_find(pairs.begin(), pairs.end()) == pairs.end()) << "a pair listed twice";
    for (auto const& battery : batteries) {
        std::string const serial = prop(battery, "DeviceID");
        // The counts above would also pass if the packages were paired crosswise, 4711 with
        // battery 4712. This requires exactly one pair whose Tag, DeviceID and controller address
        // belong together. The search text runs over three keys in a row, so it depends on the
        // order in which the path prints them.
        EXPECT_EQ(1, std::count_if(pairs.begin(), pairs.end(), [&](const std::string& pair) {
                      return contains(pair, "Tag=\\\"" + serial + "\\\"") &&
                             contains(pair, "DeviceID=\\\"" + serial + "\\\",SystemCreationClassName=\\\"QVK_QuorvanHBA\\\",SystemName=\\\"" +
                                                prop(battery, "SystemName"));
                  })) << serial;
    }
}

// ---- the rules ----

// One battery per controller, each with its own serial number (100 + its position), so that its
// package is found by Tag and its other instances by SystemName.
TEST_F(BatteryProvidersTest, StatusRulesFollowTheStatusWordTheTypeAndTheBatterysRecords) {
    // A case is one battery on one controller. The cases show which condition wins where several
    // are set: a fully charged type 1 pack stays at BatteryStatus 3 while charging, a pack to
    // replace outranks charging on a type 6 module (5 instead of 6), and predictive failure
    // outranks replacement in HealthState (25 instead of 20).
    struct Case {
        const char* name;
        // fwStatus is a sum of single bits, and the cases name them: 3 is 1 + 2 (pack missing,
        // voltage low), 10 is 8 + 2 (charging, voltage low), 132 is 128 + 4, 33792 is 32768 + 1024
        // and 8256 is 8192 + 64. A case without the key shows no status condition. The type
        // matters as well: the word 2 disables a type 1 battery but leaves type 2 enabled.
        std::string battery;  // the topology's battery keys, serial number left out
        // Only the properties listed are compared; a property left out of a case is not checked
        // there. "<absent>" stands for a property the instance lacks, as the module's charge
        // percentage and recharge count do.
        std::vector<std::pair<const char*, const char*>> shows;      // QVK_Battery property, value
        // For rules that show outside QVK_Battery: the presence sensor's state, the signed current
        // reading and the package's date.
        std::vector<Expected> others;                                   // other classes
    };
    // relativeCharge 97 sets the gas gauge's fully-charged bit, 50 none of its bits.
    std::vector<Case> const cases = {
        {"idle and fully charged", R"("type": 1, "relativeCharge": 97)",
         {{"OperationalStatus", "{2}"}, {"BatteryStatus", "3"}, {"HealthState", "5"}, {"EnabledState", "2"},
          {"BatteryOperationalStatus", "Enabled"}},
         {{"QVK_BatteryPresenceSensor", "CurrentState", "Battery Installed"}}},
        {"pack missing, voltage low", R"("type": 1, "relativeCharge": 50, "fwStatus": 3)",
         {{"OperationalStatus", "{12}"}, {"BatteryStatus", "2"}, {"HealthState", "0"}, {"EnabledState", "3"},
          {"BatteryOperationalStatus", "Disabled"}},
         {{"QVK_BatteryPresenceSensor", "CurrentState", "Battery not Installed"}}},
        {"charging with low voltage", R"("type": 1, "relativeCharge": 50, "fwStatus": 10)",
         {{"OperationalStatus", "{3,11}"}, {"BatteryStatus", "6"}, {"HealthState", "5"}, {"EnabledState", "2"},
          {"BatteryOperationalStatus", "Disabled"}},
         {}},
        {"fully charged while charging", R"("type": 1, "relativeCharge": 97, "fwStatus": 8)",
         {{"OperationalStatus", "{11}"}, {"BatteryStatus", "3"}, {"HealthState", "5"}},
         {}},
        {"learn cycle failed, temperature high", R"("type": 1, "relativeCharge": 50, "fwStatus": 132)",
         {{"OperationalStatus", "{4,6}"}, {"BatteryStatus", "2"}, {"HealthState", "0"},
          {"BatteryOperationalStatus", "Enabled"}},
         {}},
        {"learn cycle active", R"("type": 1, "relativeCharge": 50, "fwStatus": 64)",
         {{"OperationalStatus", "{11}"}, {"EnabledState", "3"}, {"BatteryOperationalStatus", "Disabled"}},
         {}},
        {"replace pack", R"("type": 1, "relativeCharge": 50, "fwStatus": 1024)",
         {{"OperationalStatus", "{2}"}, {"BatteryStatus", "5"}, {"HealthState", "20"}, {"ReplacePack", "1"},
          {"BatteryOperationalStatus", "Disabled"}},
         {}},
        {"replace pack, predictive failure", R"("type": 1, "relativeCharge": 50, "fwStatus": 33792)",
         {{"BatteryStatus", "5"}, {"HealthState", "25"}, {"PredictiveFailure", "1"}},
         {}},
        {"type 2, voltage low", R"("type": 2, "fwStatus": 2)",
         {{"OperationalStatus", "{3}"}, {"BatteryOperationalStatus", "Enabled"}},
         {}},
        {"type 1, voltage low", R"("type": 1, "fwStatus": 2)",
         {{"BatteryOperationalStatus", "Disabled"}},
         {}},
        {"type 3, nothing set", R"("type": 3)",
         {{"OperationalStatus", "{2}"}, {"BatteryOperationalStatus", "Disabled"}},
         {}},
        {"module idle",
         R"("type": 6, "packEnergy": 530, "capacitance": 68, "designCapacity": 900, "chemistry": "EDLC")",
         {{"BatteryStatus", "3"}, {"HealthState", "5"}, {"EnabledState", "2"}, {"BatteryOperationalStatus", "Enabled"},
          {"PackEnergy", "530"}, {"RemainingCapacity", "530"}, {"Capacitance", "68"}, {"FullChargeCapacity", "900"},
          {"Chemistry", "32768"}, {"EstimatedChargeRemaining", "<absent>"}, {"EstimatedRunTime", "<absent>"},
          {"RechargeCount", "<absent>"}, {"RetentionTime", "<absent>"}, {"TimeToFullCharge", "<absent>"}},
         {}},
        {"module charging", R"("type": 6, "fwStatus": 8)",
         {{"OperationalStatus", "{11}"}, {"BatteryStatus", "6"}, {"HealthState", "5"}, {"EnabledState", "2"}},
         {}},
        {"module discharging", R"("type": 6, "fwStatus": 16)",
         {{"BatteryStatus", "5"}, {"HealthState", "10"}, {"EnabledState", "3"}},
         {}},
        {"module learning", R"("type": 6, "fwStatus": 64)",
         {{"BatteryStatus", "12"}, {"HealthState", "5"}, {"EnabledState", "3"}, {"BatteryOperationalStatus", "Disabled"}},
         {}},
        {"module learning transparently", R"("type": 6, "fwStatus": 8256)",
         {{"BatteryStatus", "3"}, {"HealthState", "5"}},
         {}},
        {"module charging, pack to replace", R"("type": 6, "fwStatus": 1032)",
         {{"BatteryStatus", "5"}, {"HealthState", "20"}},
         {}},
        {"module discharging, predictive failure", R"("type": 6, "fwStatus": 32784)",
         {{"BatteryStatus", "5"}, {"HealthState", "25"}},
         {}},
        {"chemistry in lower case", R"("chemistry": "lion")", {{"Chemistry", "1"}}, {}},
        {"no chemistry text", R"("chemistry": "")", {{"Chemistry", "1"}}, {}},
        {"retention of 49 hours", R"("retentionTime": 49)", {{"RetentionTime", "48hours+"}}, {}},
        {"discharging current", R"("current": -120)", {},
         {{"QVK_BatteryCurrentSensor", "CurrentReading", "-120"}, {"QVK_BatteryCurrentSensor", "UnitModifier", "-3"}}},
        {"three-digit year", R"("mfgDate": {"year": 105, "month": 3, "day": 7})", {},
         {{"QVK_BatteryPackage", "ManufactureDate", "<absent>"}}},
        {"two-digit year", R"("mfgDate": {"year": 14, "month": 3, "day": 7})", {},
         {{"QVK_BatteryPackage", "ManufactureDate", "20140307000000.000000+000"}}},
        {"month 13", R"("mfgDate": {"year": 2014, "month": 13, "day": 7})", {},
         {{"QVK_BatteryPackage", "ManufactureDate", "<absent>"}}},
    };
    // All cases share one restart, with case i on controller i under serial number 100 + i. The
    // second case becomes {"serialNo": 101, "type": 1, "relativeCharge": 50, "fwStatus": 3}.
    // Inserting a case moves the controller and serial of those after it, which is harmless
    // because both are worked out from the position again below.
    std::vector<std::string> batteries;
    for (std::size_t i = 0; i < cases.size(); ++i)
        batteries.push_back("{\"serialNo\": " + std::to_string(100 + i) +
                            (cases[i].battery.empty() ? "" : ", " + cases[i].battery) + "}");
    ASSERT_NO_FATAL_FAILURE(restartOver(topologyOf(batteries)));
    // If a battery were missing, the look-ups below would fail case after case; stopping here
    // names the cause once.
    ASSERT_EQ(cases.size(), all("QVK_Battery").size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Case const& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string const battery = oneWith("QVK_Battery", systemName(static_cast<uint32_t>(i)));
        // Confirms that the battery found by its controller is the one this case described, before
        // its properties are compared.
        EXPECT_TRUE(contains(pathOf(battery), "DeviceID=\"" + std::to_string(100 + i) + "\"")) << battery;
        for (auto const& e : c.shows)
            EXPECT_EQ(e.second, prop(battery, e.first)) << e.first;
        for (Expected const& e : c.others) {
            // The serial selects the package and the position selects the controller; both come
            // from the same i, so they lead to the same battery.
            std::string const part = std::string(e.className) == "QVK_BatteryPackage"
                                         ? "Tag=\"" + std::to_string(100 + i) + "\""
                                         : systemName(static_cast<uint32_t>(i));
            EXPECT_EQ(e.value, prop(oneWith(e.className, part), e.property)) << e.className << "." << e.property;
        }
    }
}

// Calls the date function directly, with no fixture and no card. Month and day are checked only
// against 1 to 12 and 1 to 31, not against the calendar, so 31 February passes. A short year is
// placed in the 2000s and padded: 14 gives 2014 and 9 gives 2009.
TEST(BatteryManufactureDateTest, PartsMakeACimDateOrNone) {
    struct Case {
        const char* name;
        int year, month, day;
        // An empty text means that the parts make no date. The rules test above shows the same
        // inputs at the provider, where a year of 105 or a month of 13 leaves ManufactureDate
        // absent.
        const char* date;
    } const cases[] = {
        {"two-digit year", 14, 3, 7, "20140307000000.000000+000"},
        {"one-digit year", 9, 12, 31, "20091231000000.000000+000"},
        {"four-digit year", 2014, 10, 1, "20141001000000.000000+000"},
        {"day 31 of month 2 passes", 2014, 2, 31, "20140231000000.000000+000"},
        {"three-digit year: five year digits are no CIM date", 105, 3, 7, ""},
        {"year 0", 0, 3, 7, ""},
        {"year 10000", 10000, 3, 7, ""},
        {"month 0", 2014, 0, 7, ""},
        {"month 13", 2014, 13, 7, ""},
        {"day 0", 2014, 3, 0, ""},
        {"day 32", 2014, 3, 32, ""},
        {"negative day", 2014, 3, -1, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.date, cim::prov::smi13::dod::battery::batteryManufactureDate(c.year, c.month, c.day));
    }
}

// ---- look-ups ----

// Controllers 0 and 1 have batteries of one serial number, controller 2 none.
TEST_F(BatteryProvidersTest, EachClassResolvesByItsOwnKeys) {
    // The shared serial makes the DeviceID ambiguous on purpose: only the SystemName can tell the
    // two batteries apart. Controller 2 serves the look-ups where the controller exists but its
    // battery does not.
    ASSERT_NO_FATAL_FAILURE(restartOver(topologyOf({R"({"serialNo": 7})", R"({"serialNo": 7, "voltage": 3900})", ""})));
    std::string const sas0 = sasOf(0);
    std::string const sas1 = sasOf(1);
    std::string const sas2 = sasOf(2);
    ASSERT_EQ(2u, allWith("QVK_Battery", "DeviceID=\"7\"").size());
    // Tag is the package's own key and comes from the serial alone, so equal serials give equal
    // paths.
    EXPECT_EQ(2u, allWith("QVK_BatteryPackage", "Tag=\"7\"").size()) << "two packages of one serial share a Tag";
    EXPECT_EQ(3u, all("QVK_BatteryCapabilities").size());
    // Controller 2 records no battery hardware and is not listed here, yet a direct request for
    // its presence sensor succeeds below and answers "Battery not Installed".
    EXPECT_EQ(2u, all("QVK_BatteryPresenceSensor").size());

    // Spells out all four keys, so that a case varies only the address or the id. Cases that leave
    // a key out or change a class name write their path by hand.
    auto battery = [](const std::string& sas, const std::string& id) {
        return "QVK_Battery.CreationClassName=\"QVK_Battery\",DeviceID=\"" + id + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
    };
    auto sensor = [](const char* className, const std::string& sas, const char* id) {
        return std::string(className) + ".CreationClassName=\"" + className + "\",DeviceID=\"" + id +
               "\",SystemName=\"" + sas + "\"";
    };
    // A look-up passes two gates: a controller or battery has to be found from the keys, and the
    // instance built for it must then carry the very keys that were asked for. A voltage sensor
    // asked for as DeviceID 42 passes the first, since its controller has a battery, and fails the
    // second because its own DeviceID is 1.
    struct Case {
        const char* name;
        std::string path;
        // CIM status codes: 0 is success and 6 is not found. A malformed or incomplete key is
        // expected to end as not found, like an unknown one, and not as a failure of the provider.
        int rc;
        std::string shows;  // a text the instance holds
    } const cases[] = {
        {"battery of controller 1 by serial and address", battery(sas1, "7"), 0, "SystemName=\"" + sas1 + "\""},
        {"battery of controller 0 by serial and address", battery(sas0, "7"), 0, "SystemName=\"" + sas0 + "\""},
        // The look-ups read the serial at the start of the text; an instance answers only to its own.
        {"DeviceID begins with the serial", battery(sas1, "7abc"), 6, ""},
        {"DeviceID after blanks", battery(sas1, "  7"), 6, ""},
        {"another SystemCreationClassName",
         "QVK_Battery.DeviceID=\"7\",SystemCreationClassName=\"QVK_Foo\",SystemName=\"" + sas1 + "\"", 6, ""},
        {"DeviceID begins with a letter", battery(sas1, "x7"), 6, ""},
        {"empty DeviceID", battery(sas1, ""), 6, ""},
        {"serial of another controller's battery", battery(sas2, "7"), 6, ""},
        {"SystemName in another letter case", battery("500605b000010000", "7"), 6, ""},
        {"battery without DeviceID", "QVK_Battery.SystemName=\"" + sas1 + "\"", 6, ""},
        {"battery without SystemName", "QVK_Battery.DeviceID=\"7\"", 6, ""},
        {"package by its serial", "QVK_BatteryPackage.CreationClassName=\"QVK_BatteryPackage\",Tag=\"7\"", 0,
         "ManufactureDate"},
        {"package by its serial, another class named", "QVK_BatteryPackage.CreationClassName=\"x\",Tag=\"7\"", 6, ""},
        {"package Tag with characters after the serial", "QVK_BatteryPackage.Tag=\"7 pack\"", 6, ""},
        {"package Tag beginning with a letter", "QVK_BatteryPackage.Tag=\"P7\"", 6, ""},
        {"package of no battery", "QVK_BatteryPackage.Tag=\"8\"", 6, ""},
        {"package without Tag", "QVK_BatteryPackage.CreationClassName=\"QVK_BatteryPackage\"", 6, ""},
        {"capabilities of a controller without battery",
         "QVK_BatteryCapabilities.InstanceID=\"" + sas2 + "_Capabilities for Battery\"", 0, "MaxElementNameLen = 64"},
        {"capabilities: text after the marker is read as the address's, but is not its own key",
         "QVK_BatteryCapabilities.InstanceID=\"" + sas2.substr(0, 10) + "_Capabilities for Battery" + sas2.substr(10) + "\"",
         6, ""},
        {"capabilities without the marker", "QVK_BatteryCapabilities.InstanceID=\"" + sas2 + "\"", 6, ""},
        {"capabilities: the marker alone names an empty address",
         "QVK_BatteryCapabilities.InstanceID=\"_Capabilities for Battery\"", 6, ""},
        {"voltage sensor by SystemName, any DeviceID", sensor("QVK_BatteryVoltageSensor", sas1, "42"), 6, ""},
        {"temperature sensor of a controller without battery", sensor("QVK_BatteryTemperatureSensor", sas2, "1"), 6, ""},
        {"current sensor without SystemName", "QVK_BatteryCurrentSensor.DeviceID=\"1\"", 6, ""},
        {"presence sensor of a controller without battery hardware", sensor("QVK_BatteryPresenceSensor", sas2, "1"), 0,
         "CurrentState = Battery not Installed"},
        {"presence sensor of another DeviceID", sensor("QVK_BatteryPresenceSensor", sas2, "9"), 6, ""},
        {"presence sensor of an unknown address", sensor("QVK_BatteryPresenceSensor", "0000", "1"), 6, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        cimhost::Answer const a = get(c.path);
        EXPECT_EQ(c.rc, a.rc) << a.message;
        // The text is compared only when an instance was both expected and returned; otherwise the
        // check of rc has already told the result and there may be no item to read.
        if (c.rc == 0 && a.rc == 0) {
            EXPECT_TRUE(contains(a.items.at(0), c.shows)) << a.items.at(0);
        }
    }
}

// The presence sensor reads the first stored battery of a controller that records battery
// hardware: none is "not installed".
TEST_F(BatteryProvidersTest, PresenceSensorOfRecordedHardwareWithoutBattery) {
    // Marks battery hardware as present on controller 1 without giving it a battery object, a
    // state the default card does not have. The mark alone is enough for the presence sensor to be
    // listed.
    setControllerAttributes(1, {{vxk::dtype::ctrlattr::HW_PRESENT_BBU, 1}});
    EXPECT_EQ("Battery not Installed", prop(oneWith("QVK_BatteryPresenceSensor", systemName(1)), "CurrentState"));
    EXPECT_EQ("Battery Installed", prop(oneWith("QVK_BatteryPresenceSensor", systemName(0)), "CurrentState"));
    // Still the one sensor of controller 0: the hardware mark adds a presence sensor for
    // controller 1, but no temperature sensor.
    EXPECT_EQ(1u, all("QVK_BatteryTemperatureSensor").size()) << "numeric sensors need a battery object";
}

// ---- reads of the card ----

TEST_F(BatteryProvidersTest, SensorReadsWithinThirtySecondsCostOneControllerRead) {
    auto const& card = adaptertest::SimCard::get();
    std::string const voltage = "QVK_BatteryVoltageSensor.DeviceID=\"1\",SystemName=\"" + sasOf(0) + "\"";
    // Well past the battery's fill at discovery: the first reading refreshes it.
    g_Now = env::System::getCurrentTimeMillis() + 10 * BBU::REFRESH_INTERVAL_MS;
    BBU::setClockForTesting(&testClock);

    // Discovery has already sent status commands, so the test compares differences and never the
    // absolute count.
    uint32_t const before = card.commandCount(0, BATTERY_STATUS_KEY);
    cimhost::Answer first = get(voltage);
    ASSERT_EQ(0, first.rc) << first.message;
    EXPECT_EQ("4050", prop(first.items.at(0), "CurrentReading"));
    // The number of status commands in one refresh is measured here instead of assumed, and serves
    // as the unit for the last check. It has to be above 0, or the later comparisons would hold
    // without any refresh.
    uint32_t const oneRefresh = card.commandCount(0, BATTERY_STATUS_KEY) - before;
    EXPECT_GT(oneRefresh, 0u);

    // Within the interval: every sensor kind, the enumerations too, read no status.
    uint32_t const afterFirst = card.commandCount(0, BATTERY_STATUS_KEY);
    // Moves to exactly one interval after the refresh. A reading of that age still counts as
    // fresh; the battery is read again only once its age exceeds the interval, which the further
    // millisecond below brings about.
    g_Now += BBU::REFRESH_INTERVAL_MS;
    ASSERT_EQ(0, get(voltage).rc);
    for (const char* className : {"QVK_BatteryTemperatureSensor", "QVK_BatteryCurrentSensor", "QVK_BatteryVoltageSensor"})
        EXPECT_EQ(1u, all(className).size()) << className;
    EXPECT_EQ(afterFirst, card.commandCount(0, BATTERY_STATUS_KEY));

    // Past it: one refresh again. The stored classes never read the card.
    g_Now += 1;
    // The battery is out of date by now, so a class that refreshed on access would raise the
    // count. That it stays the same shows that these three classes answer from stored values even
    // when those are old.
    for (const char* className : {"QVK_Battery", "QVK_BatteryPackage", "QVK_BatteryPresenceSensor"})
        EXPECT_EQ(1u, all(className).size()) << className;
    EXPECT_EQ(afterFirst, card.commandCount(0, BATTERY_STATUS_KEY)) << "stored values only";
    // Two requests and one refresh: the first one renews the stored values and their time, and the
    // second finds them fresh.
    ASSERT_EQ(0, get(voltage).rc);
    ASSERT_EQ(0, get(voltage).rc);
    EXPECT_EQ(afterFirst + oneRefresh, card.commandCount(0, BATTERY_STATUS_KEY));
}

// ---- indications ----

TEST_F(BatteryProvidersTest, AChangeOfTheStoredBatteryRaisesOneModificationWhenAClientSeesIt) {
    enableIndications();
    BBU* stored = nullptr;
    // The default card has one battery, so the loop ends with that one. The pointer is used as the
    // pattern for the copies made below.
    for (BBU* battery : cimtest::objectsOf<BBU>())
        stored = battery;
    ASSERT_NE(nullptr, stored);
    // Only the beginning of the identifier is compared; what follows the last underscore is left
    // open.
    std::string const id = "IndicationIdentifier = " + sasOf(0) + "_LifecycleIndication_";

    // Rediscovery: the battery filled again, as the card reports it, in a modification.
    struct Case {
        const char* name;
        // Attribute key and new value. An empty list delivers an unchanged copy. The charging case
        // changes two attributes in one delivery and expects one indication, not one for each
        // attribute.
        std::vector<std::pair<int, long long>> changes;
        std::size_t raised;
        const char* shows;
    } const cases[] = {
        {"the same values again", {}, 0, nullptr},
        {"a value no client sees (the learn delay)", {{2, 9}}, 0, nullptr},
        {"charging starts", {{54, 1}, {29, 0}}, 1, "BatteryStatus = 6"},
        {"the pack goes missing", {{51, 1}}, 1, "OperationalStatus = {12}"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Indications pile up in the host for the whole test, so each step notes the count first
        // and looks only at what arrived after it.
        std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
        cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
            // The changes go into a copy, so the stored battery keeps its old values until the
            // modification is delivered. A modification announces itself only if the two differ in
            // something the instance shows.
            BBU* again = cimtest::copyOf(stored);
            for (auto const& change : c.changes)
                again->addAttribute(change.first, new fwk::dtype::IntegralValue(change.second));
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(tid, again);
        });
        std::vector<std::string> const raised = indicationsOf(mark, "QVK_InstModification", "QVK_Battery");
        // Fatal on a mismatch, because the lines below index raised[0].
        ASSERT_EQ(c.raised, raised.size());
        if (c.raised == 1) {
            EXPECT_TRUE(contains(raised[0], id)) << raised[0];
            EXPECT_TRUE(contains(raised[0], c.shows)) << raised[0];
        }
    }

    // The battery learn job's ModifyInstance changes the learn delay only: nothing a client of the
    // battery sees.
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    cimhost::Answer const modified = m_Host->modifyInstance(
        "root/qvk:QVK_BatteryLearnJob.InstanceID=\"" + sasOf(0) + "_BatteryLearn\"", {"DelayStart:uint16=40"});
    // Without this check a request that failed would also produce no indication, and the
    // expectation below would pass for the wrong reason.
    ASSERT_EQ(0, modified.rc) << modified.message;
    EXPECT_EQ(0u, indicationsOf(mark, "QVK_InstModification", "QVK_Battery").size());

    // A battery created and deleted is announced, named after its controller.
    fwk::dtype::OID const oid = computl::Util::makeOid("", "battery-indications-battery");
    std::size_t const created = cimtest::deliveredIndications(*m_Host).size();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
        // A second battery of controller 0: the stored one's values under another OID.
        BBU* renamed = new BBU(oid, false, stored->getTopLevelSystem());
        // Each attribute is copied deeply so that the two batteries do not share attribute
        // objects. Keys without a value are passed over, since there is nothing to copy.
        stored->forEachAttribute([renamed](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr)
                renamed->addAttribute(key, attribute->deepCopy());
        });
        // Has to follow the copying, which would otherwise put the original's 4711 back. Attribute
        // 21 is the serial number, seen again as the DeviceID in the creation indication.
        renamed->addAttribute(21, new fwk::dtype::IntegralValue(4712));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(tid, renamed);
    });
    std::vector<std::string> const creations = indicationsOf(created, "QVK_InstCreation", "QVK_Battery");
    ASSERT_EQ(1u, creations.size());
    EXPECT_TRUE(contains(creations[0], "DeviceID=\"4712\"")) << creations[0];
    EXPECT_TRUE(contains(creations[0], id)) << creations[0];
    std::size_t const deleted = cimtest::deliveredIndications(*m_Host).size();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
        // The deletion carries an object with nothing but its OID and its system, without any
        // battery values.
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(tid, new BBU(oid, stored->getTopLevelSystem()));
    });
    EXPECT_EQ(1u, indicationsOf(deleted, "QVK_InstDeletion", "QVK_Battery").size());
}

// ---- a battery that cannot be described ----

// A battery object that lacks the attributes the classes read (as the numeric sensors would fill
// it with their first refresh): the collections of the classes that show stored values list the
// others (the failure traced), a request for it fails.
TEST_F(BatteryProvidersTest, ABatteryThatCannotBeDescribedIsLeftOutOfTheCollections) {
    // Used only for its system, so that the new battery belongs to controller 0. at(0) throws if
    // no battery is stored, instead of reading past the end.
    BBU* stored = cimtest::objectsOf<BBU>().at(0);
    fwk::dtype::OID const oid = computl::Util::makeOid("", "battery-without-records");
    cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
        auto* bare = new BBU(oid, stored->getTopLevelSystem());
        // The serial number is the only attribute given. It is enough for the battery to be found
        // by its key, and too little to describe it.
        bare->addAttribute(21, new fwk::dtype::IntegralValue(99));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(tid, bare);
    });
    for (const char* className : {"QVK_Battery", "QVK_BatteryPackage"}) {
        SCOPED_TRACE(className);
        std::vector<std::string> const items = all(className);
        // The default card's battery alone is listed. The enumeration itself must succeed, which
        // all() checks, so one battery that cannot be described does not cost the client the
        // others.
        ASSERT_EQ(1u, items.size());
        EXPECT_EQ(0, m_Host->getInstance(pathOf(items[0])).rc);
    }
    // 1 is the CIM code for a general failure, as opposed to 6 for not found: the battery with
    // serial 99 exists and its keys lead to it, but its instance cannot be built. A client can so
    // tell it from a battery that is not there.
    EXPECT_EQ(1, get("QVK_Battery.DeviceID=\"99\",SystemName=\"" + sasOf(0) + "\"").rc);
    EXPECT_EQ(1, get("QVK_BatteryPackage.Tag=\"99\"").rc);
}

} // namespace
} // namespace batterytest
