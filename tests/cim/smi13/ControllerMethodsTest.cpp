// The controller classes' writes through the CIM host: ModifyInstance of the RAID controller system
// and of the port controller, the controller service's six methods, formatdd, and the data
// encryption service, each on its success and failure paths, with what the firmware received.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

namespace ctrltest {
namespace {

namespace cattr = vxk::dtype::ctrlattr;

constexpr uint32_t OP_GET_PROP = 0x01020100;
constexpr uint32_t OP_SET_PROP = 0x01020200;
constexpr uint32_t OP_CREATE_KEY = 0x01150100;
constexpr uint32_t OP_DISABLE_SECURITY = 0x01150900;
constexpr uint32_t OP_LINK_SPEED = 0x07050000;
constexpr std::size_t MBOX = 12;  // the recorded mailbox comes before the data

// Byte `offset` of the settings record the firmware last received.
int sentByte(uint32_t ctrlId, std::size_t offset) {
    std::vector<uint8_t> const sent = lastDcmd(ctrlId, OP_SET_PROP);
    return sent.size() > MBOX + offset ? sent[MBOX + offset] : -1;
}

int sentSpinDownTime(uint32_t ctrlId) {
    return sentByte(ctrlId, 38) | sentByte(ctrlId, 39) << 8;
}

std::string hbaPath(const std::string& sas) {
    return "root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + sas + "\"";
}

// The port controller of `sas` by its own keys: its system's class is that of its family.
std::string portPath(const std::string& sas, const char* systemClass = "QVK_QuorvanHBA") {
    return "root/qvk:QVK_PortController.CreationClassName=\"QVK_PortController\",DeviceID=\"" + sas +
           "\",SystemCreationClassName=\"" + systemClass + "\",SystemName=\"" + sas + "\"";
}

std::string servicePath(const std::string& sas) {
    return "root/qvk:QVK_QuorvanHBAService.CreationClassName=\"QVK_QuorvanHBAService\",Name=\"" + sas +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

std::string encryptionPath(const std::string& sas) {
    return "root/qvk:QVK_DataEncryptionService.CreationClassName=\"QVK_DataEncryptionService\",Name=\"" + sas +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

TEST_F(ControllerProviderTest, SpinDownSettingsAreWrittenOnceAndOnlyWhenEveryValueFits) {
    std::string const sas = sasOf(0);
    setControllerAttributes(0, {{cattr::SUPPORT_POWER_STATE, 1}});
    struct Case {
        const char* name;
        std::vector<std::string> properties;
        bool accepted;
    };
    Case const cases[] = {
        {"shortest time", {"SpinDownTime:uint16=30"}, true},
        {"longest time", {"SpinDownTime:uint16=1440"}, true},
        {"too short", {"SpinDownTime:uint16=29"}, false},
        {"too long", {"SpinDownTime:uint16=1441"}, false},
        {"switch of 2", {"EnableSpinDownUG:uint32=2"}, false},
        {"negative switch", {"DisableSpinDownHS:sint32=-1"}, false},
        {"good switch, bad time", {"EnableSpinDownUG:uint32=1", "SpinDownTime:uint16=20"}, false},
        {"nothing to change", {"ElementName=ignored"}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t const writes = dcmdCount(0, OP_SET_PROP);
        cimhost::Answer const a = m_Host->modifyInstance(hbaPath(sas), c.properties);
        if (c.accepted) {
            EXPECT_EQ(0, a.rc) << a.message;
            EXPECT_EQ(writes + 1, dcmdCount(0, OP_SET_PROP));
        } else {
            EXPECT_EQ(1, a.rc);
            EXPECT_EQ("update operation failed", a.message);
            EXPECT_EQ(writes, dcmdCount(0, OP_SET_PROP));
        }
    }
    ASSERT_EQ(0, m_Host->modifyInstance(hbaPath(sas), {"SpinDownTime:uint16=90", "EnableSpinDownUG:uint32=1",
                                                       "DisableSpinDownHS:uint32=1"}).rc);
    EXPECT_EQ(90, sentSpinDownTime(0));
    EXPECT_EQ(0x80, sentByte(0, 32) & 0x80);
    EXPECT_EQ(0x10, sentByte(0, 33) & 0x10);
    // The controller object read the settings back into the repository.
    EXPECT_EQ("90", prop(instanceOf("QVK_QuorvanHBA", sas), "SpinDownTime"));

    // A failing read or write, and a controller without power-state support: refused.
    adaptertest::SimCard::get().injectStatus(0, OP_SET_PROP, 0x01, 1);
    EXPECT_EQ(1, m_Host->modifyInstance(hbaPath(sas), {"SpinDownTime:uint16=60"}).rc);
    adaptertest::SimCard::get().injectStatus(0, OP_GET_PROP, 0x01, 1);
    EXPECT_EQ(1, m_Host->modifyInstance(hbaPath(sas), {"SpinDownTime:uint16=60"}).rc);
    setControllerAttributes(0, {{cattr::SUPPORT_POWER_STATE, 0}});
    cimhost::Answer const refused = m_Host->modifyInstance(hbaPath(sas), {"SpinDownTime:uint16=60"});
    EXPECT_EQ(1, refused.rc);
    EXPECT_EQ("update operation failed", refused.message);
    // A path of no controller names no instance: its modification answers as its get does.
    EXPECT_EQ(6, m_Host->modifyInstance(hbaPath("unknown"), {"SpinDownTime:uint16=60"}).rc);
}

TEST_F(ControllerProviderTest, PortControllerSettingsRefuseValuesThatDoNotFitTheirField) {
    std::string const sas = sasOf(0);
    struct Case {
        const char* name;
        std::string property;
        int rc;
    };
    // A value beyond its field is refused as an invalid parameter, never stored cut.
    Case const refused[] = {{"rebuild rate 300", "RebuildRate:uint16=300", 4},
                            {"rebuild rate -1", "RebuildRate:sint32=-1", 4},
                            {"poll rate 70000", "PredictiveFailurePollRate:uint32=70000", 4},
                            {"SSD patrol read 2", "EnableSSDPatrolRead:uint8=2", 4},
                            {"FDE only without security", "UseFdeOnly:boolean=true", 1}};
    for (Case const& c : refused) {
        SCOPED_TRACE(c.name);
        uint32_t const writes = dcmdCount(0, OP_SET_PROP);
        cimhost::Answer const a = m_Host->modifyInstance(portPath(sas), {c.property, "PatrolReadRate:uint16=10"});
        EXPECT_EQ(c.rc, a.rc) << a.message;
        EXPECT_EQ(writes, dcmdCount(0, OP_SET_PROP));
    }

    ASSERT_EQ(0, m_Host->modifyInstance(portPath(sas), {"RebuildRate:uint16=255", "PredictiveFailurePollRate:uint16=65535",
                                                        "EnableCopyBack:boolean=true", "EnableBatteryWarning:boolean=false",
                                                        "EnableSSDPatrolRead:uint8=1", "EnableSMARTSSDCopyback:uint8=0",
                                                        "EnableClusterSupport:boolean=true"}).rc);
    EXPECT_EQ(255, sentByte(0, 8));
    EXPECT_EQ(0xFFFF, sentByte(0, 2) | sentByte(0, 3) << 8);
    EXPECT_EQ(0, sentByte(0, 32) & 0x01);     // copyback enabled: its disable bit clear
    EXPECT_EQ(1, sentByte(0, 20));            // battery warning disabled
    EXPECT_EQ(0x40, sentByte(0, 32) & 0x40);  // "1" is enabled: the bit set
    EXPECT_EQ(0, sentByte(0, 32) & 0x20);
    EXPECT_EQ(1, sentByte(0, 16));
    // Read back with the same coding as written.
    std::string const port = instanceOf("QVK_PortController", sas);
    EXPECT_EQ("1", prop(port, "EnableSSDPatrolRead"));
    EXPECT_EQ("0", prop(port, "EnableSMARTSSDCopyback"));
    EXPECT_EQ("255", prop(port, "RebuildRate"));
    EXPECT_EQ("false", prop(port, "EnableBatteryWarning"));

    // A switch is on only for the text of a CIM true.
    ASSERT_EQ(0, m_Host->modifyInstance(portPath(sas), {"EnableCopyBack=1"}).rc);
    EXPECT_EQ(1, sentByte(0, 32) & 0x01);
    // Another family's settings are read through its own library; the stand-in keeps none, so
    // the update fails after asking, with nothing written.
    uint32_t const reads = tjPacketCount(1, 1);
    cimhost::Answer const irAnswer = m_Host->modifyInstance(portPath(sasOf(IR_ID), "QVK_IntegratedRAID"), {"CacheFlushInterval:uint8=5"});
    EXPECT_EQ(1, irAnswer.rc);
    EXPECT_EQ("update operation failed", irAnswer.message);
    EXPECT_EQ(reads + 1, tjPacketCount(1, 1));

    // A controller that is not there: no path comes back.
    EXPECT_NE(0, m_Host->modifyInstance(portPath("unknown"), {"RebuildRate:uint16=30"}).rc);
    adaptertest::SimCard::get().injectStatus(0, OP_SET_PROP, 0x01, 1);
    cimhost::Answer const failed = m_Host->modifyInstance(portPath(sas), {"RebuildRate:uint16=30"});
    EXPECT_EQ(1, failed.rc);
    EXPECT_EQ("update operation failed", failed.message);
}

TEST_F(ControllerProviderTest, ControllerServiceMethodsMapTheirParametersAndStatuses) {
    std::string const sas = sasOf(0);
    std::string const path = servicePath(sas);
    setControllerAttributes(0, {{cattr::SUPPORT_POWER_STATE, 1}, {cattr::SPIN_DOWN_TIME, 120}});

    struct Case {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        const char* expected;
    };
    Case const cases[] = {
        {"shortest", "SetSpinDownTime", {"spindowntime:uint32=30"}, "0"},
        {"longest", "SETSPINDOWNTIME", {"spindowntime:uint32=1440"}, "0"},
        {"too short", "setspindowntime", {"spindowntime:uint32=29"}, "5"},
        {"too long", "setspindowntime", {"spindowntime:uint32=1441"}, "5"},
        {"negative", "setspindowntime", {"spindowntime:sint32=-5"}, "5"},
        {"no digits", "setspindowntime", {"spindowntime=abc"}, "5"},
        {"name case matters", "setspindowntime", {"SpinDownTime:uint32=60"}, "5"},
        // A value that is no single text fails its read, whatever it would have said.
        {"NULL time", "setspindowntime", {"spindowntime:null="}, "4"},
        {"time as an array", "setspindowntime", {"spindowntime:uint32[]=60"}, "4"},
        {"time as an empty array", "setspindowntime", {"spindowntime:uint32[]="}, "4"},
        {"link speed 2", "SetLinkSpeed", {"phyindex:uint32=1", "linkspeed:uint32=2"}, "5"},
        {"PHY as an array", "SetLinkSpeed", {"phyindex:uint32[]=1", "linkspeed:uint32=3"}, "4"},
        {"link speed as an array", "SetLinkSpeed", {"phyindex:uint32=1", "linkspeed:uint32[]=3"}, "4"},
        {"PI state missing", "setEnablePI", {}, "5"},
        {"PI state NULL", "setEnablePI", {"enablePIState:null="}, "5"},
        {"PI state as an array", "setEnablePI", {"enablePIState:uint32[]=1"}, "4"},
        {"PI state 2", "setEnablePI", {"enablePIState:uint32=2"}, "5"},
        {"prevent state missing", "setPreventPIImport", {"enablePIState:uint32=1"}, "5"},
        {"no PI support", "setEnablePI", {"enablePIState:uint32=1"}, "0"},
        {"unknown method", "SetSpinDown", {}, "1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t const writes = dcmdCount(0, OP_SET_PROP);
        uint32_t const speeds = dcmdCount(0, OP_LINK_SPEED);
        EXPECT_EQ(c.expected, invoke(path, c.method, c.args));
        if (std::string(c.expected) != "0") {
            EXPECT_EQ(writes, dcmdCount(0, OP_SET_PROP)) << "a refused call wrote the settings";
            EXPECT_EQ(speeds, dcmdCount(0, OP_LINK_SPEED)) << "a refused call set a link speed";
        }
    }
    EXPECT_EQ(1440, sentSpinDownTime(0));

    // No parameter: the Controller's current time is applied again, unchecked.
    ASSERT_EQ("0", invoke(path, "setspindowntime", {}));
    EXPECT_EQ(120, sentSpinDownTime(0));

    ASSERT_EQ("0", invoke(path, "setlinkspeed", {"phyindex:uint32=3", "linkspeed:uint32=12"}));
    EXPECT_EQ(8, linkSpeedCode(0, 3));
    ASSERT_EQ("0", invoke(path, "setlinkspeed", {"linkspeed:uint32=6"}));
    EXPECT_EQ(4, linkSpeedCode(0, 0));  // no PHY given: PHY 0
    adaptertest::SimCard::get().injectStatus(0, OP_LINK_SPEED, 0x0C, 1);
    EXPECT_EQ("4", invoke(path, "setlinkspeed", {"phyindex:uint32=1", "linkspeed:uint32=3"}));
    EXPECT_EQ(-1, linkSpeedCode(0, 1));

    // The PI getters on a controller without PI: "4" and an empty out-parameter.
    std::vector<std::string> out;
    EXPECT_EQ("4", invoke(path, "getenablepi", {}, &out));
    EXPECT_EQ("4", invoke(path, "getPreventPIImport", {}));

    // Failures of the controller and of the look-up.
    adaptertest::SimCard::get().injectStatus(0, OP_SET_PROP, 0x01, 1);
    EXPECT_EQ("4", invoke(path, "setspindowntime", {"spindowntime:uint32=60"}));
    setControllerAttributes(0, {{cattr::SUPPORT_POWER_STATE, 0}});
    EXPECT_EQ("1", invoke(path, "setspindowntime", {"spindowntime:uint32=5"}));
    // Another family: the link-speed command is not supported there.
    EXPECT_EQ("1", invoke(servicePath(sasOf(IR_ID)), "setlinkspeed", {"phyindex:uint32=0", "linkspeed:uint32=6"}));
    // A path that names no controller is answered before the method runs.
    EXPECT_EQ(6, m_Host->invokeMethod(servicePath("unknown"), "setlinkspeed", {}).rc);
}

TEST_F(ControllerProviderTest, ProtectionInformationIsReadAndWrittenOnAControllerThatSupportsIt) {
    // Start again over a card whose controller reports protection-information support.
    restartOver(R"({"controllers":[{"productName":"Sim PI","protectionInformation":true,
                    "drives":[{"deviceId":0,"sizeGiB":100}]}]})");
    std::string const path = servicePath(sasOf(0));
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(path, "getenablepi", {}, &out));
    EXPECT_EQ("out enablePI = 0", itemWith(out, "enablePI"));
    ASSERT_EQ("0", invoke(path, "setenablepi", {"enablePIState:uint32=1"}));
    EXPECT_EQ(0x01, sentByte(0, 34) & 0x01);
    ASSERT_EQ("0", invoke(path, "getenablepi", {}, &out));
    EXPECT_EQ("out enablePI = 1", itemWith(out, "enablePI"));
    ASSERT_EQ("0", invoke(path, "setpreventpiimport", {"preventPIImportState:uint32=1"}));
    EXPECT_EQ(0x02, sentByte(0, 34) & 0x02);
    ASSERT_EQ("0", invoke(path, "getpreventpiimport", {}, &out));
    EXPECT_EQ("out preventPIImport = 1", itemWith(out, "preventPIImport"));
}

TEST_F(ControllerProviderTest, FormatddReachesTheFlashCardsLibraryAndReportsItsRefusal) {
    uint32_t const before = tjPacketCount(10, 1);
    std::string const ir = "root/qvk:QVK_IntegratedRAIDController.CreationClassName=\"QVK_IntegratedRAIDController\",Name=\"" +
                           sasOf(IR_ID) + "\"";
    // The stand-in has no flash card to format: it refuses, and no job is started.
    EXPECT_EQ("4", invoke(ir, "FormatDD", {}));
    EXPECT_EQ(before + 1, tjPacketCount(10, 1));
    std::string const it = "root/qvk:QVK_InitiatorTargetController.CreationClassName=\"QVK_InitiatorTargetController\","
                           "Name=\"" + sasOf(IT_ID) + "\"";
    EXPECT_EQ("4", invoke(it, "formatdd", {}));
    EXPECT_EQ("1", invoke(it, "format", {}));
    EXPECT_EQ(before + 2, tjPacketCount(10, 1));
    // A name of no controller is not resolved, nor is a path without "Name", which names none.
    EXPECT_EQ(6, m_Host->invokeMethod("root/qvk:QVK_IntegratedRAIDController.CreationClassName="
                                      "\"QVK_IntegratedRAIDController\",Name=\"unknown\"", "formatdd", {}).rc);
    EXPECT_EQ(6, m_Host->invokeMethod("root/qvk:QVK_IntegratedRAIDController.CreationClassName="
                                      "\"QVK_IntegratedRAIDController\"", "formatdd", {}).rc);
}

TEST_F(ControllerProviderTest, EncryptionServiceChecksKeysAndMapsFirmwareStatusesWithoutTracingThem) {
    std::string const sas = sasOf(0);
    std::string const path = encryptionPath(sas);
    env::Trace::setLevel(env::TRACE_VERBOSE, env::DEVICE_ALL);
    envtest::removeLog();
    std::string const key = "Key-Secret-4711";
    std::string const phrase = "Phrase-Secret-0815";
    std::string const longKey(33, 'K');

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* expected;
    };
    Case const refused[] = {
        {"no new key", {"PassPhrase=" + phrase}, "8"},
        {"empty new key", {"NewSecurityKey="}, "5"},
        {"new key too long", {"NewSecurityKey=" + longKey}, "5"},
        {"pass phrase too long", {"NewSecurityKey=" + key, "PassPhrase=" + longKey}, "5"},
        {"current key too long", {"NewSecurityKey=" + key, "CurrentSecurityKey=" + longKey}, "5"},
        {"key id too long", {"NewSecurityKey=" + key, "SecurityKeyId=" + std::string(256, 'I')}, "5"},
    };
    for (Case const& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, invoke(path, "initialize", c.args));
    }
    EXPECT_EQ(0u, dcmdCount(0, OP_CREATE_KEY));  // nothing reached the controller

    struct Status {
        uint8_t firmware;
        const char* expected;
    };
    for (Status const s : {Status{3, "8"}, Status{67, "4"}, Status{82, "5"}, Status{1, "3"}}) {
        SCOPED_TRACE(static_cast<int>(s.firmware));
        adaptertest::SimCard::get().injectStatus(0, OP_CREATE_KEY, s.firmware, 1);
        EXPECT_EQ(s.expected, invoke(path, "Initialize", {"NewSecurityKey=" + key, "PassPhrase=" + phrase}));
    }
    // Disabling a controller without a lock key never reaches it.
    EXPECT_EQ("4", invoke(path, "disable", {}));
    EXPECT_EQ(0u, dcmdCount(0, OP_DISABLE_SECURITY));

    ASSERT_EQ("0", invoke(path, "INITIALIZE", {"NewSecurityKey=" + key, "PassPhrase=" + phrase, "SecurityKeyId=id-1"}));
    std::vector<uint8_t> const sent = lastDcmd(0, OP_CREATE_KEY);
    ASSERT_GT(sent.size(), MBOX + key.size());
    EXPECT_EQ(key, std::string(sent.begin() + MBOX, sent.begin() + MBOX + key.size()));
    EXPECT_EQ("true", prop(instanceOf("QVK_PortController", sas), "EncryptionInitialized"));

    // An encrypted volume keeps the key; without one, disable removes it.
    EXPECT_EQ("1", invoke(path, "enable", {}));
    setFirstVolumeAttribute(0, 44, 1);
    EXPECT_EQ("5", invoke(path, "disable", {}));
    EXPECT_EQ(0u, dcmdCount(0, OP_DISABLE_SECURITY));
    setFirstVolumeAttribute(0, 44, 0);
    adaptertest::SimCard::get().injectStatus(0, OP_DISABLE_SECURITY, 0x01, 1);
    EXPECT_EQ("3", invoke(path, "disable", {}));
    EXPECT_EQ("true", prop(instanceOf("QVK_PortController", sas), "EncryptionInitialized"));
    ASSERT_EQ("0", invoke(path, "disable", {}));
    EXPECT_EQ(2u, dcmdCount(0, OP_DISABLE_SECURITY));
    EXPECT_EQ("false", prop(instanceOf("QVK_PortController", sas), "EncryptionInitialized"));
    EXPECT_EQ(6, m_Host->invokeMethod(encryptionPath("unknown"), "disable", {}).rc);
    // Another family has no security operations.
    EXPECT_EQ("4", invoke(encryptionPath(sasOf(IR_ID)), "initialize", {"NewSecurityKey=" + key}));

    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    std::vector<std::string> const lines = envtest::logLines();
    EXPECT_FALSE(lines.empty());
    for (auto const& line : lines) {
        EXPECT_FALSE(contains(line, key)) << line;
        EXPECT_FALSE(contains(line, phrase)) << line;
        EXPECT_FALSE(contains(line, longKey)) << line;
    }
}

} // namespace
} // namespace ctrltest
