// The alarm and erasure providers through the CIM host stand-in over the simulated card: which
// controllers each class lists and which a get finds, the alarm methods with what the card
// received, the alarm's indications from the controller's own alarm events, and Erase of a volume
// and of a drive with the job it starts and each answer of the controller.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/StoredObjectEdits.h"

#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/JobComponents.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace alarmtest {
namespace {

using ctrltest::prop;
using cimtest::contains;
using cimtest::pathOf;

constexpr char SAS0[] = "500605B000000000";
constexpr char SAS1[] = "500605B000010000";

// The card's alarm commands.
constexpr uint32_t ALARM_ENABLE_KEY = 0x01030200;
constexpr uint32_t ALARM_DISABLE_KEY = 0x01030300;
constexpr uint32_t ALARM_SILENCE_KEY = 0x01030400;
constexpr uint32_t ALARM_KEYS[] = {ALARM_ENABLE_KEY, ALARM_DISABLE_KEY, ALARM_SILENCE_KEY};
// The full initialization of a logical drive and the format of a drive.
constexpr uint32_t LD_INIT_KEY = 0x03060100;
constexpr uint32_t PD_FORMAT_KEY = 0x02050100;

constexpr const char* ALARM_ERASURE_CLASSES[] = {"QVK_AlarmDevice", "QVK_AlarmDeviceCapabilities", "QVK_ErasureService",
                                                 "QVK_ErasureCapabilities", "QVK_ErasureSetting"};

class AlarmErasureProvidersTest : public ctrltest::ControllerProviderTest {
protected:
    std::vector<std::string> all(const std::string& className) {
        cimhost::Answer const a = instances(className);
        EXPECT_EQ(0, a.rc) << className << ": " << a.message;
        return a.items;
    }
    // The SystemName (or InstanceID) texts of the instances of `className`, sorted (the repository
    // lists its controllers in no fixed order).
    std::vector<std::string> keysOf(const std::string& className, const std::string& key) {
        std::vector<std::string> keys;
        for (std::string const& item : all(className))
            keys.push_back(prop(item, key));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    cimhost::Answer get(const std::string& path) { return m_Host->getInstance("root/qvk:" + path); }
    std::string alarm(const std::string& sas) {
        return "root/qvk:QVK_AlarmDevice.CreationClassName=\"QVK_AlarmDevice\",DeviceID=\"Alarm Device\","
               "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
    }
    std::string service(const std::string& sas) {
        return "root/qvk:QVK_ErasureService.CreationClassName=\"QVK_ErasureService\",Name=\"ErasureService\","
               "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
    }
    // The path of the one instance of `className` whose DeviceID is `deviceId`.
    std::string elementPath(const std::string& className, const std::string& deviceId) {
        std::string found;
        for (std::string const& item : all(className))
            if (contains(pathOf(item), "DeviceID=\"" + deviceId + "\""))
                found = pathOf(item);
        EXPECT_FALSE(found.empty()) << className << " " << deviceId;
        return found;
    }
    std::vector<uint32_t> alarmCounts(uint32_t ctrl) {
        std::vector<uint32_t> counts;
        for (uint32_t key : ALARM_KEYS)
            counts.push_back(ctrltest::dcmdCount(ctrl, key));
        return counts;
    }
};

// ---- which controllers, which instances ----

TEST_F(AlarmErasureProvidersTest, DefaultCardShowsTheControllerLineControllersOnly) {
    ASSERT_EQ(SAS0, sasOf(0));
    ASSERT_EQ(SAS1, sasOf(1));
    std::vector<std::string> const line = {SAS0, SAS1};
    EXPECT_EQ(line, keysOf("QVK_AlarmDevice", "SystemName"));
    EXPECT_EQ(line, keysOf("QVK_AlarmDeviceCapabilities", "InstanceID"));
    EXPECT_EQ(line, keysOf("QVK_ErasureService", "SystemName"));
    EXPECT_EQ((std::vector<std::string>{std::string(SAS0) + "_Capabilities for the Erasure Service",
                                        std::string(SAS1) + "_Capabilities for the Erasure Service"}),
              keysOf("QVK_ErasureCapabilities", "InstanceID"));

    struct Shown {
        const char* className;
        const char* property;
        const char* value;
    } const shown[] = {
        {"QVK_AlarmDevice", "CreationClassName", "QVK_AlarmDevice"},
        {"QVK_AlarmDevice", "SystemCreationClassName", "QVK_QuorvanHBA"},
        {"QVK_AlarmDevice", "DeviceID", "Alarm Device"},
        {"QVK_AlarmDevice", "AlarmState", "3"},
        {"QVK_AlarmDevice", "OperationalStatus", "{2}"},
        {"QVK_AlarmDevice", "AudioIndicatorIsDisabled", "false"},
        {"QVK_AlarmDevice", "AudibleAlarm", "true"},
        {"QVK_AlarmDevice", "VisibleAlarm", "false"},
        {"QVK_AlarmDevice", "Urgency", "3"},
        {"QVK_AlarmDevice", "HealthState", "5"},
        {"QVK_AlarmDevice", "RequestedState", "0"},
        {"QVK_AlarmDevice", "ElementName", "Controller Alarm"},
        {"QVK_AlarmDeviceCapabilities", "RequestedStatesSupported", "{2,3,7,9}"},
        {"QVK_AlarmDeviceCapabilities", "RequestedAlarmStatesSupported", "{1,2}"},
        {"QVK_AlarmDeviceCapabilities", "AlarmIndicatorTypesConfigurable", "{1}"},
        {"QVK_AlarmDeviceCapabilities", "ElementName", "Controller Alarm Capabilities"},
        {"QVK_ErasureService", "Name", "ErasureService"},
        {"QVK_ErasureService", "CreationClassName", "QVK_ErasureService"},
        {"QVK_ErasureCapabilities", "ElementTypesSupported", "{1,2}"},
        {"QVK_ErasureCapabilities", "SystemName", SAS0},
        {"QVK_ErasureCapabilities", "ErasureMethod", "write zeros"},
        {"QVK_ErasureCapabilities", "DefaultErasureMethod", "write zeros"},
        {"QVK_ErasureCapabilities", "CanEraseOnReturnToStoragePool", "false"},
    };
    for (Shown const& s : shown) {
        SCOPED_TRACE(std::string(s.className) + "." + s.property);
        EXPECT_EQ(s.value, prop(instanceOf(s.className, SAS0), s.property));
    }

    // The settings: every volume first, then every drive, of the two controllers only.
    std::vector<std::string> const settings = all("QVK_ErasureSetting");
    ASSERT_FALSE(settings.empty());
    bool drives = false;
    for (std::string const& setting : settings) {
        std::string const id = prop(setting, "InstanceID");
        EXPECT_TRUE(id.rfind(SAS0, 0) == 0 || id.rfind(SAS1, 0) == 0) << id;
        bool const drive = contains(id, "_Setting for Drive_");
        EXPECT_FALSE(drives && !drive) << "a volume setting after a drive setting: " << id;
        drives = drives || drive;
        EXPECT_EQ("write zeros", prop(setting, "ErasureMethod"));
        EXPECT_EQ("false", prop(setting, "EraseOnReturnToPool"));
    }
    cimhost::Answer const volume = get("QVK_ErasureSetting.InstanceID=\"500605B000000000_Setting for Volume_1\"");
    ASSERT_EQ(0, volume.rc) << volume.message;
    EXPECT_EQ("Setting for Volume_1", prop(volume.items.at(0), "ElementName"));
    EXPECT_EQ("500605B000000000_1", prop(volume.items.at(0), "StorageVolume_DeviceID"));
    EXPECT_EQ("NA", prop(volume.items.at(0), "DiskExtent_DeviceID"));
    cimhost::Answer const drive = get("QVK_ErasureSetting.InstanceID=\"500605B000000000_Setting for Drive_252_8\"");
    ASSERT_EQ(0, drive.rc) << drive.message;
    EXPECT_EQ("252_8", prop(drive.items.at(0), "DiskExtent_DeviceID"));
    EXPECT_EQ("500605B000000000_NA", prop(drive.items.at(0), "StorageVolume_DeviceID"));

    // Every instance of every class comes back whole by its own path; the names are the paths.
    for (const char* className : ALARM_ERASURE_CLASSES) {
        SCOPED_TRACE(className);
        std::vector<std::string> const items = all(className);
        cimhost::Answer const names = m_Host->enumerateInstanceNames(std::string("root/qvk:") + className);
        ASSERT_EQ(0, names.rc) << names.message;
        ASSERT_EQ(items.size(), names.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(pathOf(items[i]), names.items[i]);
            cimhost::Answer const back = m_Host->getInstance(pathOf(items[i]));
            ASSERT_EQ(0, back.rc) << back.message;
            EXPECT_EQ(items[i], back.items.at(0));
        }
    }
}

TEST_F(AlarmErasureProvidersTest, AGetFindsByTheClassesOwnKeyRules) {
    struct Row {
        const char* name;
        std::string path;
        int rc;  // 0 found, 6 not found
    } const rows[] = {
        // The look-ups read the keys below; an instance answers only to its own values of the
        // others it is named by.
        {"alarm by SystemName alone", "QVK_AlarmDevice.SystemName=\"500605B000000000\"", 0},
        {"alarm by SystemName, other keys of other values",
         "QVK_AlarmDevice.SystemName=\"500605B000000000\",DeviceID=\"Other\",CreationClassName=\"X\"", 6},
        {"alarm without SystemName", "QVK_AlarmDevice.DeviceID=\"Alarm Device\"", 6},
        {"alarm capabilities of an unknown address", "QVK_AlarmDeviceCapabilities.InstanceID=\"500605B0DEAD0000\"", 6},
        {"erasure service of the integrated-RAID controller", "QVK_ErasureService.SystemName=\"500605B0000A0000\"", 0},
        {"erasure capabilities of the integrated-RAID controller",
         "QVK_ErasureCapabilities.InstanceID=\"500605B0000A0000_Capabilities for the Erasure Service\"", 0},
        {"erasure capabilities without the suffix", "QVK_ErasureCapabilities.InstanceID=\"500605B000000000\"", 6},
        {"erasure capabilities of an unknown address",
         "QVK_ErasureCapabilities.InstanceID=\"500605B0DEAD0000_Capabilities for the Erasure Service\"", 6},
        {"setting without underscore", "QVK_ErasureSetting.InstanceID=\"500605B000000000\"", 6},
        {"setting of a volume this controller lacks",
         "QVK_ErasureSetting.InstanceID=\"500605B000010000_Setting for Volume_9\"", 6},
        {"setting of an integrated-RAID volume by its own address",
         "QVK_ErasureSetting.InstanceID=\"500605B0000A0000_Setting for Volume_0\"", 0},
        {"setting of a drive in another enclosure",
         "QVK_ErasureSetting.InstanceID=\"500605B000000000_Setting for Drive_253_8\"", 6},
        {"drive setting whose device id is no number",
         "QVK_ErasureSetting.InstanceID=\"500605B000000000_Setting for Drive_252_x\"", 6},
        {"any other word reads as a drive setting, which is not its own key",
         "QVK_ErasureSetting.InstanceID=\"500605B000000000_Whatever_252_8\"", 6},
        {"the drive setting by its own key",
         "QVK_ErasureSetting.InstanceID=\"500605B000000000_Setting for Drive_252_8\"", 0},
        // A get answers the setting's own key only: ids written another way name no setting.
        {"drive setting whose enclosure has a leading zero",
         "QVK_ErasureSetting.InstanceID=\"500605B000000000_Setting for Drive_0252_8\"", 6},
        {"drive setting whose device id has a leading zero",
         "QVK_ErasureSetting.InstanceID=\"500605B000000000_Setting for Drive_252_08\"", 6},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        cimhost::Answer const got = get(r.path);
        EXPECT_EQ(r.rc, got.rc) << got.message;
    }
}

// Controller 0 without alarm hardware, controller 1 whose alarm cannot be controlled.
TEST_F(AlarmErasureProvidersTest, AlarmHardwareAndAlarmControlSelectInstancesAndRequestedStates) {
    restartOver(R"({"controllers": [{"alarm": false}, {"alarmControl": false}]})");
    EXPECT_EQ(std::vector<std::string>{SAS1}, keysOf("QVK_AlarmDevice", "SystemName"));
    std::vector<std::string> const capabilities = all("QVK_AlarmDeviceCapabilities");
    ASSERT_EQ(1u, capabilities.size());
    EXPECT_EQ(SAS1, prop(capabilities[0], "InstanceID"));
    EXPECT_EQ("<absent>", prop(capabilities[0], "RequestedStatesSupported"));
    EXPECT_EQ("{1,2}", prop(capabilities[0], "RequestedAlarmStatesSupported"));
    EXPECT_EQ(6, get("QVK_AlarmDevice.SystemName=\"500605B000000000\"").rc);
    EXPECT_EQ(6, get("QVK_AlarmDeviceCapabilities.InstanceID=\"500605B000000000\"").rc);
    // The erasure classes do not depend on the alarm.
    EXPECT_EQ(2u, all("QVK_ErasureService").size());
}

// A Controller object of the controller line without an attribute the alarm classes read: the
// listings show the other controllers (the failure traced), a get of that controller fails.
TEST_F(AlarmErasureProvidersTest, AControllerThatCannotBeDescribedIsLeftOutOfTheListings) {
    namespace a = vxk::dtype::ctrlattr;
    constexpr char BARE_SAS[] = "500605B0BA5E0000";
    struct Case {
        const char* name;
        int missing;
        std::vector<const char*> classes;
    } const cases[] = {
        {"no alarm setting", a::ALARM_ENABLE, {"QVK_AlarmDevice"}},
        {"no alarm control", a::OPS_ALARM_CONTROL, {"QVK_AlarmDeviceCapabilities"}},
        {"no alarm hardware record", 36, {"QVK_AlarmDevice", "QVK_AlarmDeviceCapabilities"}},
    };
    fwk::dtype::TopLevelSystem* system = cimtest::objectsOf<vxk::dtype::Controller>().at(0)->getTopLevelSystem();
    fwk::dtype::OID const oid = computl::Util::makeOid("", "alarm-bare-controller");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
            auto* bare = new vxk::dtype::Controller(oid, false, system);
            bare->addAttribute(a::SAS_ADDRESS, new fwk::dtype::StringValue(BARE_SAS));
            bare->addAttribute(a::LIBTYPE, new fwk::dtype::IntegralValue(0));
            for (int id : {36, a::ALARM_ENABLE, a::OPS_ALARM_CONTROL})
                if (id != c.missing)
                    bare->addAttribute(id, new fwk::dtype::IntegralValue(1));
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(tid, bare);
        });
        for (const char* className : c.classes) {
            SCOPED_TRACE(className);
            EXPECT_EQ((std::vector<std::string>{SAS0, SAS1}),
                      keysOf(className, std::string(className) == "QVK_AlarmDevice" ? "SystemName" : "InstanceID"));
            std::string const key = std::string(className) == "QVK_AlarmDevice" ? "SystemName" : "InstanceID";
            EXPECT_EQ(1, get(std::string(className) + "." + key + "=\"" + BARE_SAS + "\"").rc);
        }
        cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(tid, new vxk::dtype::Controller(oid, system));
        });
    }
}

// ---- the alarm methods ----

// Each row runs on controller 0 in order (the card's alarm is enabled at first): the answer and
// how many of each alarm command (enable, disable, silence) the card received.
TEST_F(AlarmErasureProvidersTest, AlarmMethodsSendTheCommandsTheirArgumentsAsk) {
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        const char* answer;
        std::vector<uint32_t> sent;  // enable, disable, silence
    } const rows[] = {
        {"silence", "SetAlarmState", {"RequestedAlarmState:uint16=1"}, "0", {0, 0, 1}},
        // A state or indicator is the number its text begins with, whatever its CIM type.
        {"silence asked as a real", "SetAlarmState", {"RequestedAlarmState:real32=1"}, "0", {0, 0, 1}},
        {"the method name in capitals", "SETALARMSTATE", {"RequestedAlarmState:uint16=1"}, "0", {0, 0, 1}},
        {"state 2: the fourth action, which the controller refuses", "SetAlarmState", {"RequestedAlarmState:uint16=2"}, "4", {0, 0, 0}},
        {"state 0", "SetAlarmState", {"RequestedAlarmState:uint16=0"}, "1", {0, 0, 0}},
        {"state 3", "SetAlarmState", {"RequestedAlarmState:uint16=3"}, "1", {0, 0, 0}},
        {"state 4", "SetAlarmState", {"RequestedAlarmState:uint16=4"}, "1", {0, 0, 0}},
        {"a state that is no number", "SetAlarmState", {"RequestedAlarmState=abc"}, "1", {0, 0, 0}},
        {"no state", "SetAlarmState", {}, "5", {0, 0, 0}},
        {"a null state", "SetAlarmState", {"RequestedAlarmState:null="}, "5", {0, 0, 0}},
        {"audio 0: no change", "SetAlarmIndicator", {"AudioIndicator:uint16=0"}, "0", {0, 0, 0}},
        {"audio 3", "SetAlarmIndicator", {"AudioIndicator:uint16=3"}, "1", {0, 0, 0}},
        {"a visual indicator", "SetAlarmIndicator", {"AudioIndicator:uint16=2", "VisualIndicator:uint16=1"}, "1", {0, 0, 0}},
        {"a motion indicator", "SetAlarmIndicator", {"AudioIndicator:uint16=2", "MotionIndicator:uint16=1"}, "1", {0, 0, 0}},
        {"no audio indicator", "SetAlarmIndicator", {"VisualIndicator:uint16=0"}, "5", {0, 0, 0}},
        {"disable, a null visual indicator counting as 0", "SetAlarmIndicator",
         {"AudioIndicator:uint16=1", "VisualIndicator:null="}, "0", {0, 1, 0}},
        {"enable", "SetAlarmIndicator", {"AudioIndicator:uint16=2"}, "0", {1, 0, 0}},
        {"enable asked as a real", "SetAlarmIndicator", {"AudioIndicator:real64=2.5"}, "0", {1, 0, 0}},
        {"disable, a boolean visual indicator reading 0", "SetAlarmIndicator",
         {"AudioIndicator:uint16=1", "VisualIndicator:boolean=true"}, "0", {0, 1, 0}},
        {"another method", "SetUrgency", {"Urgency:uint16=1"}, "1", {0, 0, 0}},
    };
    std::string const path = alarm(SAS0);
    std::vector<uint32_t> const other = alarmCounts(1);
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint32_t> const before = alarmCounts(0);
        EXPECT_EQ(r.answer, invoke(path, r.method, r.args));
        std::vector<uint32_t> const after = alarmCounts(0);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(r.sent[i], after[i] - before[i]) << "command " << i;
    }
    EXPECT_EQ(other, alarmCounts(1)) << "nothing reached controller 1";

    // An integrated-RAID controller is found by its SystemName once its Controller object says it
    // has an alarm, but its controller object carries out no alarm action: CIM error code 2.
    std::string const integrated = alarm("500605B0000A0000");
    EXPECT_EQ(6, m_Host->getInstance(integrated).rc);
    setControllerAttributes(ctrltest::IR_ID, {{36, 1}, {vxk::dtype::ctrlattr::ALARM_ENABLE, 1}});
    EXPECT_EQ(0, m_Host->getInstance(integrated).rc);
    EXPECT_EQ(2, m_Host->invokeMethod(integrated, "SetAlarmState", {"RequestedAlarmState:uint16=1"}).rc);

    // The card's refusal of the silence is a failed call.
    adaptertest::SimCard::get().injectStatus(0, ALARM_SILENCE_KEY, 0x03, 1);
    EXPECT_EQ("4", invoke(path, "SetAlarmState", {"RequestedAlarmState:uint16=1"}));
    // A controller the path does not name: the host finds no instance to call.
    cimhost::Answer const missing = m_Host->invokeMethod(alarm("500605B0DEAD0000"), "SetAlarmState",
                                                         {"RequestedAlarmState:uint16=1"});
    EXPECT_EQ(6, missing.rc) << missing.message;
}

// ---- the alarm's indications ----

TEST_F(AlarmErasureProvidersTest, TheControllersAlarmEventsRaiseOneModificationEach) {
    enableIndications();
    std::string const path = alarm(SAS0);
    std::string const id = "IndicationIdentifier = " + std::string(SAS0) + "_LifecycleIndication_";
    namespace a = vxk::dtype::ctrlattr;
    struct Step {
        const char* name;
        std::function<void()> run;
        std::size_t raised;
    } const steps[] = {
        {"the alarm disabled", [&]() { EXPECT_EQ("0", invoke(path, "SetAlarmIndicator", {"AudioIndicator:uint16=1"})); }, 1},
        {"disabled again: the value is unchanged",
         [&]() { EXPECT_EQ("0", invoke(path, "SetAlarmIndicator", {"AudioIndicator:uint16=1"})); }, 0},
        {"another controller attribute", [&]() { setControllerAttributes(0, {{a::DISABLE_AUTO_REBUILD, 1}}); }, 0},
        {"the alarm setting of a controller of another family",
         [&]() { setControllerAttributes(ctrltest::IR_ID, {{a::ALARM_ENABLE, 0}}); }, 0},
        {"the alarm enabled", [&]() { EXPECT_EQ("0", invoke(path, "SetAlarmIndicator", {"AudioIndicator:uint16=2"})); }, 1},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.name);
        std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
        s.run();
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        std::vector<std::string> const raised = indicationsOf(mark, "QVK_InstModification", "QVK_AlarmDevice");
        ASSERT_EQ(s.raised, raised.size());
        if (s.raised == 1) {
            EXPECT_TRUE(contains(raised[0], id)) << raised[0];
            // The two instances differ in the three properties of the setting.
            EXPECT_TRUE(contains(raised[0], "AlarmState = 1")) << raised[0];
            EXPECT_TRUE(contains(raised[0], "AlarmState = 3")) << raised[0];
            EXPECT_TRUE(contains(raised[0], "OperationalStatus = {10}")) << raised[0];
            EXPECT_TRUE(contains(raised[0], "OperationalStatus = {2}")) << raised[0];
        }
    }
    EXPECT_EQ("3", prop(instanceOf("QVK_AlarmDevice", SAS0), "AlarmState"));

    // A controller-line Controller object created and deleted is announced, alarm hardware or not.
    constexpr char NEW_SAS[] = "500605B0C0FF0000";
    vxk::dtype::Controller* stored = nullptr;
    for (vxk::dtype::Controller* controller : cimtest::objectsOf<vxk::dtype::Controller>())
        if (controller->getValueAttributeStr(a::SAS_ADDRESS) == SAS0)
            stored = controller;
    ASSERT_NE(nullptr, stored);
    fwk::dtype::OID const oid = computl::Util::makeOid("", "alarm-indications-controller");
    fwk::dtype::TopLevelSystem* system = stored->getTopLevelSystem();
    std::size_t const created = cimtest::deliveredIndications(*m_Host).size();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
        auto* copy = new vxk::dtype::Controller(oid, false, system);
        stored->forEachAttribute([copy](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr)
                copy->addAttribute(key, attribute->deepCopy());
        });
        copy->addAttribute(a::SAS_ADDRESS, new fwk::dtype::StringValue(NEW_SAS));
        copy->addAttribute(vxk::dtype::Controller::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(99));
        copy->addAttribute(36, new fwk::dtype::IntegralValue(0));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(tid, copy);
    });
    std::vector<std::string> const creations = indicationsOf(created, "QVK_InstCreation", "QVK_AlarmDevice");
    ASSERT_EQ(1u, creations.size());
    EXPECT_TRUE(contains(creations[0], std::string("SystemName=\"") + NEW_SAS + "\"")) << creations[0];
    EXPECT_EQ((std::vector<std::string>{SAS0, SAS1}), keysOf("QVK_AlarmDevice", "SystemName")) << "no alarm hardware";
    std::size_t const deleted = cimtest::deliveredIndications(*m_Host).size();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(tid, new vxk::dtype::Controller(oid, system));
    });
    std::vector<std::string> const deletions = indicationsOf(deleted, "QVK_InstDeletion", "QVK_AlarmDevice");
    ASSERT_EQ(1u, deletions.size());
    EXPECT_TRUE(contains(deletions[0], std::string("SystemName=\"") + NEW_SAS + "\"")) << deletions[0];
    EXPECT_TRUE(contains(deletions[0], std::string(NEW_SAS) + "_LifecycleIndication_")) << deletions[0];
}

// ---- Erase ----

// The Job reference among a method's output items; "" when none.
std::string jobOf(const std::vector<std::string>& out) {
    for (std::string const& item : out)
        if (item.rfind("out Job = ", 0) == 0)
            return item.substr(10);
    return std::string();
}

TEST_F(AlarmErasureProvidersTest, EraseOfAVolumeAndOfADriveStartsTheJobItAnswers) {
    ctrltest::setFwAllowedOps(0, true);  // the firmware allows the drive's format
    struct Row {
        const char* name;
        std::string className;
        std::string deviceId;
        const char* elementType;
        uint32_t key;  // the command that starts the erase
        unsigned id;   // the target or device id the command names (mailbox bytes 0 and 1)
    } const rows[] = {
        {"a volume", "QVK_StorageVolume", "500605B000000000_1", "2", LD_INIT_KEY, 1},
        {"a drive", "QVK_DiskExtent", "252_8", "3", PD_FORMAT_KEY, 8},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        std::string const element = elementPath(r.className, r.deviceId);
        uint32_t const before = ctrltest::dcmdCount(0, r.key);
        std::vector<std::string> out;
        ASSERT_EQ("0", invoke(service(SAS0), "Erase",
                              {std::string("ElementType:uint16=") + r.elementType, "Element:ref=" + element}, &out));
        EXPECT_EQ(before + 1, ctrltest::dcmdCount(0, r.key));
        std::vector<uint8_t> const mailbox = ctrltest::lastDcmd(0, r.key);
        ASSERT_GE(mailbox.size(), 2u);
        EXPECT_EQ(r.id, mailbox[0] | (unsigned{mailbox[1]} << 8));
        std::string const job = jobOf(out);
        ASSERT_TRUE(contains(job, "QVK_ForegroundInitializationJob.InstanceID=")) << job;
        cimhost::Answer const followed = m_Host->getInstance(job);
        ASSERT_EQ(0, followed.rc) << followed.message;

        // The call is recorded on the job the reference names.
        std::string recorded;
        std::string returned;
        for (auto* stored : cimtest::objectsOf<vxk::dtype::ForegroundInitializationJobComponent>())
            if (contains(job, "InstanceID=\"" + stored->getValueAttributeStr(0) + "\"")) {
                recorded = stored->getValueAttributeStr(10);
                returned = stored->getValueAttributeStr(9);
            }
        EXPECT_EQ("erase", recorded);
        EXPECT_EQ("0", returned);
    }
}

// Every row calls Erase of volume 1 (or drive 252_8) on controller 0's service with the given
// arguments; rows that reach the controller answer with an injected status.
TEST_F(AlarmErasureProvidersTest, EraseAnswersEachRefusalAndEachControllerStatus) {
    std::string const volume = elementPath("QVK_StorageVolume", "500605B000000000_1");
    std::string const drive = elementPath("QVK_DiskExtent", "252_8");
    // A drive of controller 1: controller 0 has a drive of each of its device ids.
    std::string otherController;
    for (std::string const& item : all("QVK_DiskExtent"))
        if (contains(pathOf(item), std::string("SystemName=\"") + SAS1 + "\""))
            otherController = pathOf(item);
    ASSERT_FALSE(otherController.empty());
    std::string const integrated = elementPath("QVK_StorageVolume", "500605B0000A0000_0");
    std::string lowerCase = volume;
    lowerCase.replace(lowerCase.find("QVK_StorageVolume"), 17, "qvk_storagevolume");
    std::string const vanished = "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\","
                                 "DeviceID=\"500605B000000000_42\",SystemCreationClassName=\"QVK_QuorvanHBA\","
                                 "SystemName=\"500605B000000000\"";
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        uint8_t status;      // injected into the erase command, 0 none
        const char* answer;
        bool reaches;        // the card receives the erase
    } const rows[] = {
        {"another method", "Wipe", {"ElementType:uint16=2", "Element:ref=" + volume}, 0, "1", false},
        {"no element type", "Erase", {"Element:ref=" + volume}, 0, "5", false},
        {"a null element type", "Erase", {"ElementType:null=", "Element:ref=" + volume}, 0, "5", false},
        {"element type 0", "Erase", {"ElementType:uint16=0", "Element:ref=" + volume}, 0, "5", false},
        {"element type 4", "Erase", {"ElementType:uint16=4", "Element:ref=" + volume}, 0, "5", false},
        {"element type no number", "Erase", {"ElementType=abc", "Element:ref=" + volume}, 0, "5", false},
        {"element type -1 wraps", "Erase", {"ElementType=-1", "Element:ref=" + volume}, 0, "5", false},
        {"a volume type naming an extent", "Erase", {"ElementType:uint16=1", "Element:ref=" + drive}, 0, "5", false},
        {"the drive type naming a volume", "Erase", {"ElementType:uint16=3", "Element:ref=" + volume}, 0, "5", false},
        // A missing Element reads as a null one: neither has a text to read, and the call fails.
        {"no element", "Erase", {"ElementType:uint16=2"}, 0, "4", false},
        {"a null element", "Erase", {"ElementType:uint16=2", "Element:null="}, 0, "4", false},
        {"an element that names nothing", "Erase", {"ElementType:uint16=2", "Element:ref=" + vanished}, 0, "5", false},
        {"a drive of the other controller", "Erase", {"ElementType:uint16=3", "Element:ref=" + otherController}, 0, "5", false},
        {"an integrated-RAID volume", "Erase", {"ElementType:uint16=2", "Element:ref=" + integrated}, 0, "5", false},
        {"method write-zeros", "Erase", {"ElementType:uint16=2", "Element:ref=" + volume, "ErasureMethod=write-zeros"}, 0, "5", false},
        {"method writezeros", "Erase", {"ElementType:uint16=2", "Element:ref=" + volume, "ErasureMethod=writezeros"}, 0, "5", false},
        {"method in capitals, status 0x17", "ERASE", {"ElementType:uint16=2", "Element:ref=" + volume, "ErasureMethod=WRITE ZEROS"}, 0x17, "6", true},
        {"class in lower case, status 0x32", "Erase", {"ElementType:uint16=1", "Element:ref=" + lowerCase}, 0x32, "1", true},
        {"status 0x0C", "Erase", {"ElementType:uint16=2", "Element:ref=" + volume, "ErasureMethod:null="}, 0x0C, "5", true},
        {"status 0x2F", "Erase", {"ElementType:uint16=2", "Element:ref=" + volume}, 0x2F, "6", true},
        {"element type as a real, read by its digits", "Erase", {"ElementType:real32=2", "Element:ref=" + volume}, 0x2F,
         "6", true},
        {"status 0x1B", "Erase", {"ElementType:uint16=2", "Element:ref=" + volume}, 0x1B, "1", true},
        {"status 0x03", "Erase", {"ElementType:uint16=2", "Element:ref=" + volume}, 0x03, "4", true},
        // The card library never allows the format unless the firmware says so: the controller
        // object's own status 1, nothing sent.
        {"a drive whose format is not allowed", "Erase", {"ElementType:uint16=3", "Element:ref=" + drive}, 0, "4", false},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.status != 0)
            adaptertest::SimCard::get().injectStatus(0, LD_INIT_KEY, r.status, 1);
        uint32_t const before = ctrltest::dcmdCount(0, LD_INIT_KEY) + ctrltest::dcmdCount(0, PD_FORMAT_KEY);
        std::vector<std::string> out;
        EXPECT_EQ(r.answer, invoke(service(SAS0), r.method, r.args, &out));
        EXPECT_EQ(before + (r.reaches ? 1u : 0u), ctrltest::dcmdCount(0, LD_INIT_KEY) + ctrltest::dcmdCount(0, PD_FORMAT_KEY));
        EXPECT_EQ("", jobOf(out));
        adaptertest::SimCard::get().clearFaults();
    }
    EXPECT_EQ(0u, ctrltest::dcmdCount(1, LD_INIT_KEY) + ctrltest::dcmdCount(1, PD_FORMAT_KEY));
    // The integrated-RAID controller's own service reaches its controller object, which erases
    // nothing: a failed call.
    EXPECT_EQ("4", invoke(service("500605B0000A0000"), "Erase", {"ElementType:uint16=2", "Element:ref=" + integrated}));
}

} // namespace
} // namespace alarmtest

namespace alarmtest {
namespace {

// While the card holds the command a method sent, a writer takes the repository's lock: the
// methods send their commands without a repository hold. The method then answers as usual.
TEST_F(AlarmErasureProvidersTest, CardCommandsOfTheMethodsRunWithoutARepositoryHold) {
    constexpr int HOLD_WAIT_MS = 30000;
    std::string const volume = elementPath("QVK_StorageVolume", "500605B000000000_1");
    struct Row {
        const char* name;
        std::string path;
        const char* method;
        std::vector<std::string> args;
        uint32_t key;
    } const rows[] = {
        {"alarm disabled", alarm(SAS0), "SetAlarmIndicator", {"AudioIndicator:uint16=1"}, ALARM_DISABLE_KEY},
        {"volume erased", service(SAS0), "Erase", {"ElementType:uint16=2", "Element:ref=" + volume}, LD_INIT_KEY},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        adaptertest::SimCard::get().holdRequest(0, r.key);
        std::future<cimhost::Answer> answer =
            std::async(std::launch::async, [&]() { return m_Host->invokeMethod(r.path, r.method, r.args); });
        ASSERT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
        { fwk::rep::Repository::RepositoryWriteLock const writer; }
        adaptertest::SimCard::get().releaseRequest();
        cimhost::Answer const a = answer.get();
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ("return = 0", a.items.at(0));
    }
}

} // namespace
} // namespace alarmtest
