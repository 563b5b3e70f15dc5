// The alert indications through the CIM host over the simulated card: controller events as
// QVK_AlertIndication (every class, the identifier counter, the three controller families, the raw
// fields behind DIRECTCMD), what is not delivered, and the scan of the event logs that each
// switching-on of indications starts (its read window, the records after the last boot, unload
// during its wait, failing controllers).

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"

#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/VxkEvent.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

using cim::prov::smi13::dod::indications::DodAlertIndicationProvider;
using ctrltest::contains;
using ctrltest::prop;

constexpr char ALERT_SAS0[] = "500605B000000000";

// The alerts among the indications the host received from `mark` on.
std::vector<std::string> alertsFrom(cimhost::Host& host, std::size_t mark) {
    std::vector<std::string> const all = cimtest::deliveredIndications(host);
    std::vector<std::string> alerts;
    for (std::size_t i = mark; i < all.size(); ++i)
        if (contains(all[i], ":QVK_AlertIndication"))
            alerts.push_back(all[i]);
    return alerts;
}

std::size_t traceCount(const std::string& text) {
    std::size_t n = 0;
    for (std::string const& line : envtest::logLines())
        if (contains(line, text))
            ++n;
    return n;
}

// One controller event as the event handler commits it.
struct AlertEvent {
    long long seq;
    int code;
    int eventClass;
    int ctrlId;
    std::vector<std::string> args;
};

void commitEvent(const AlertEvent& e) {
    std::vector<int> raw(96, 0);
    raw[0] = 7;
    auto* event = new vxk::dtype::VxkEvent(computl::Util::makeOid("", "VxkEvent"), e.seq, e.code, 0x20, e.eventClass,
                                           86400, "event text", false, e.ctrlId, 0x20, 3, raw, e.args);
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverInformationalEvent(transaction.id(), event);
    transaction.end();
}

void setProperties(const std::string& dataDir, const std::string& line) {
    std::string const file = dataDir + "/providerTraceLog.properties";
    std::filesystem::remove(file);
    if (!line.empty())
        envtest::writeFile(file, line + "\n");
}

// The CIM server subscribes to the alerts and switches indications on.
void switchOn(cimhost::Host& host) {
    EXPECT_EQ(0, host.activateFilter("root/qvk:QVK_AlertIndication").rc);
    EXPECT_EQ(0, host.enableIndications().rc);
}

class AlertIndicationsTest : public ctrltest::ControllerProviderTest {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        // The live-event tests keep the scan waiting; the provider's end stops it.
        DodAlertIndicationProvider::setScanWaitForTesting(3600);
        ControllerProviderTest::SetUp();
    }
    void TearDown() override {
        ControllerProviderTest::TearDown();
        DodAlertIndicationProvider::setScanWaitForTesting(10);
    }
    void enableAlerts() { switchOn(*m_Host); }
};

TEST_F(AlertIndicationsTest, EveryEventBecomesOneAlertOfItsController) {
    enableAlerts();
    std::string const host = env::System::getHostName();
    std::string const irSas = sasOf(ctrltest::IR_ID);
    std::string const itSas = sasOf(ctrltest::IT_ID);
    ASSERT_FALSE(irSas.empty());
    ASSERT_FALSE(itSas.empty());
    struct Row {
        const char* name;
        AlertEvent event;
        std::string identifier;
        const char* severity;
        std::string element;
        const char* systemClass;
        const char* providerName;
        const char* arguments;  // a null value (no argument) reaches the server as no property
    };
    std::string const line = "//" + host + "/root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" +
                             ALERT_SAS0 + "\"";
    Row const rows[] = {
        {"critical", {1234, 201, 2, 0, {"a1", "b2"}}, std::string(ALERT_SAS0) + "_1234", "6", line, "QVK_QuorvanHBA",
         "QVK_QuorvanHBA", "{a1,b2}"},
        {"warning", {11, 5, 1, 0, {}}, std::string(ALERT_SAS0) + "_11", "3", line, "QVK_QuorvanHBA", "QVK_QuorvanHBA",
         "<absent>"},
        {"fatal", {12, 5, 3, 0, {}}, std::string(ALERT_SAS0) + "_12", "7", line, "QVK_QuorvanHBA", "QVK_QuorvanHBA",
         "<absent>"},
        {"dead", {13, 5, 4, 0, {}}, std::string(ALERT_SAS0) + "_13", "7", line, "QVK_QuorvanHBA", "QVK_QuorvanHBA",
         "<absent>"},
        {"info", {14, 5, 0, 0, {}}, std::string(ALERT_SAS0) + "_14", "2", line, "QVK_QuorvanHBA", "QVK_QuorvanHBA",
         "<absent>"},
        {"progress", {15, 5, -1, 0, {}}, std::string(ALERT_SAS0) + "_15", "2", line, "QVK_QuorvanHBA",
         "QVK_QuorvanHBA", "<absent>"},
        {"debug", {16, 5, -2, 0, {}}, std::string(ALERT_SAS0) + "_16", "2", line, "QVK_QuorvanHBA", "QVK_QuorvanHBA",
         "<absent>"},
        {"class 5", {17, 5, 5, 0, {}}, std::string(ALERT_SAS0) + "_17", "2", line, "QVK_QuorvanHBA", "QVK_QuorvanHBA",
         "<absent>"},
        {"sequence -1 takes the counter", {-1, 5, 2, 0, {}}, std::string(ALERT_SAS0) + "_1", "6", line,
         "QVK_QuorvanHBA", "QVK_QuorvanHBA", "<absent>"},
        {"and the next one the next value", {-1, 5, 2, 0, {}}, std::string(ALERT_SAS0) + "_2", "6", line,
         "QVK_QuorvanHBA", "QVK_QuorvanHBA", "<absent>"},
        {"a negative code", {18, -5, 2, 0, {}}, std::string(ALERT_SAS0) + "_18", "6", line, "QVK_QuorvanHBA",
         "QVK_QuorvanHBA", "<absent>"},
        {"integrated RAID", {19, 5, 2, static_cast<int>(ctrltest::IR_ID), {}}, irSas + "_19", "6",
         "//" + host + "/root/qvk:QVK_IntegratedRAIDController.CreationClassName=\"QVK_IntegratedRAIDController\",Name=\"" +
             irSas + "\"",
         "QVK_IntegratedRAID", "QVK_IntegratedRAIDController", "<absent>"},
        {"initiator-target", {20, 5, 2, static_cast<int>(ctrltest::IT_ID), {}}, itSas + "_20", "6",
         "//" + host +
             "/root/qvk:QVK_InitiatorTargetController.CreationClassName=\"QVK_InitiatorTargetController\",Name=\"" +
             itSas + "\"",
         "QVK_InitiatorTargetController", "QVK_InitiatorTargetController", "<absent>"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
        commitEvent(r.event);
        std::vector<std::string> const alerts = alertsFrom(*m_Host, mark);
        ASSERT_EQ(1u, alerts.size());
        std::string const& a = alerts[0];
        std::string const code = std::to_string(r.event.code);
        EXPECT_EQ(r.identifier, prop(a, "IndicationIdentifier")) << a;
        EXPECT_EQ(r.severity, prop(a, "PerceivedSeverity")) << a;
        EXPECT_EQ(code, prop(a, "EventID")) << a;
        EXPECT_EQ("VANTRELQV " + code, prop(a, "MessageID")) << a;
        EXPECT_EQ("20000102000000.000000+000", prop(a, "IndicationTime")) << a;  // a day after the firmware's epoch
        EXPECT_EQ("event text", prop(a, "Description")) << a;
        EXPECT_EQ("event text", prop(a, "Message")) << a;
        EXPECT_EQ("1", prop(a, "AlertType")) << a;
        EXPECT_EQ("1", prop(a, "ProbableCause")) << a;
        EXPECT_EQ("2", prop(a, "AlertingElementFormat")) << a;
        EXPECT_TRUE(contains(a, r.element)) << a;
        EXPECT_EQ(r.systemClass, prop(a, "SystemCreationClassName")) << a;
        EXPECT_EQ(r.providerName, prop(a, "ProviderName")) << a;
        EXPECT_EQ(r.arguments, prop(a, "MessageArguments")) << a;
        EXPECT_EQ("<absent>", prop(a, "CtrlId")) << a;
    }
}

TEST_F(AlertIndicationsTest, DirectCommandSettingAddsTheRawFieldsOnlyWhenExactlyTrue) {
    enableAlerts();
    struct Row {
        const char* line;
        bool shown;
    } const rows[] = {
        {"DIRECTCMD=true", true},
        {"#DIRECTCMD=true", false},
        {"DIRECTCMD=TRUE", false},
        {"DIRECTCMD=false", false},
        {"", false},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.line);
        setProperties(m_Sandbox->dataDir(), r.line);
        std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
        commitEvent({40, 7, 1, 0, {}});
        std::vector<std::string> const alerts = alertsFrom(*m_Host, mark);
        ASSERT_EQ(1u, alerts.size());
        std::string const& a = alerts[0];
        if (r.shown) {
            EXPECT_EQ("0", prop(a, "CtrlId")) << a;
            EXPECT_EQ("false", prop(a, "NonPersistent")) << a;
            EXPECT_EQ("32", prop(a, "Locale")) << a;
            EXPECT_EQ("3", prop(a, "ArgType")) << a;
            EXPECT_TRUE(contains(prop(a, "ArgUnion"), "{7,0,0,")) << a;
        } else {
            for (const char* name : {"CtrlId", "NonPersistent", "Locale", "ArgType", "ArgUnion"})
                EXPECT_EQ("<absent>", prop(a, name)) << name << ": " << a;
        }
    }
    setProperties(m_Sandbox->dataDir(), "");
}

TEST_F(AlertIndicationsTest, NothingIsDeliveredWhileOffOrForAnUnknownController) {
    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    // Indications off: the alert is built (traced), not delivered.
    std::size_t mark = cimtest::deliveredIndications(*m_Host).size();
    commitEvent({50, 9, 3, 0, {}});
    EXPECT_TRUE(alertsFrom(*m_Host, mark).empty());
    EXPECT_EQ(1u, traceCount("CimInstance = "));
    EXPECT_EQ(1u, traceCount("Indications NOT enabled, skip CIMOM delivery"));

    // An event of no known controller: traced, nothing else.
    enableAlerts();
    mark = cimtest::deliveredIndications(*m_Host).size();
    commitEvent({51, 9, 3, 77, {}});
    EXPECT_TRUE(alertsFrom(*m_Host, mark).empty());
    EXPECT_EQ(1u, traceCount("DodAlertIndicationProvider::processInformationalEvent - Controller not found"));
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);

    // A controller's own event through the event thread arrives with the sequence number it got.
    mark = cimtest::deliveredIndications(*m_Host).size();
    uint32_t const seq = adaptertest::SimCard::get().logEvent(0, 201, 0x20, 2, "from the card");
    ASSERT_NE(0u, seq);
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::vector<std::string> const alerts = alertsFrom(*m_Host, mark);
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(std::string(ALERT_SAS0) + "_" + std::to_string(seq),
              prop(alerts[0], "IndicationIdentifier"));
    EXPECT_EQ("6", prop(alerts[0], "PerceivedSeverity"));
}

// ---- the start-up scan ----

TEST(AlertScanWindowTest, WindowAsTheLogsSequenceNumbersGiveIt) {
    struct Row {
        const char* name;
        uint32_t newest, oldest, boot, start, count;
    } const rows[] = {
        {"boot near the newest", 1000, 1, 990, 989, 11},
        {"boot far back", 1000, 1, 900, 970, 30},
        {"oldest near the newest", 1000, 995, 900, 994, 6},
        {"boot is the newest", 1000, 1, 1000, 970, 30},
        {"boot rule, oldest rule does not shrink", 1000, 990, 995, 994, 6},
        {"start wraps", 5, 0, 0, 4294967295u, 6},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        auto const w = cim::prov::smi13::dod::indications::scanWindow(r.newest, r.oldest, r.boot);
        EXPECT_EQ(r.start, w.start);
        EXPECT_EQ(r.count, w.count);
    }
}

class AlertScanTest : public ctrltest::ControllerProviderTest {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        DodAlertIndicationProvider::setScanWaitForTesting(0);
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        // Records 1 to 5: CRITICAL, boot, FATAL, INFO, DEAD; a second controller with one FATAL.
        std::vector<logtest::TopologyEvent> const events = {{201, 2, 0x20, "critical", 86400},
                                                            {0, 0, 0x20, "boot", 86401},
                                                            {202, 3, 0x20, "fatal", 86402},
                                                            {203, 0, 0x20, "info", 86403},
                                                            {204, 4, 0x20, "dead", 86404}};
        std::vector<logtest::TopologyEvent> const other = {{205, 3, 0x20, "fatal", 86400}};
        std::string const topology = logtest::topology({logtest::controllerJson("SIM00000001", "0x500605B000000000", events),
                                                        logtest::controllerJson("SIM00000002", "0x500605B000010000", other)});
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology.c_str()))
            << adaptertest::SimCard::get().lastError();
        startHost();
    }
    void TearDown() override {
        ControllerProviderTest::TearDown();
        DodAlertIndicationProvider::setScanWaitForTesting(10);
    }
    // Switches indications on and waits for the scans it started.
    std::vector<std::string> scan(std::size_t mark) {
        switchOn(*m_Host);
        DodAlertIndicationProvider* provider = DodAlertIndicationProvider::m_Instance.load();
        EXPECT_NE(nullptr, provider);
        if (provider != nullptr)
            provider->joinScansForTesting();
        return alertsFrom(*m_Host, mark);
    }
    static constexpr char CONTROLLER_0[] = "500605B000000000_";
    static constexpr char CONTROLLER_1[] = "500605B000010000_";
    const std::vector<std::string> EXPECTED_0 = {"500605B000000000_3", "500605B000000000_5"};
    const std::vector<std::string> EXPECTED_1 = {"500605B000010000_1"};

    // The alerts of one controller (their identifiers start with its SAS address), in order.
    std::vector<std::string> alertsOf(const std::vector<std::string>& alerts, const std::string& prefix) {
        std::vector<std::string> own;
        for (std::string const& a : alerts)
            if (prop(a, "IndicationIdentifier").rfind(prefix, 0) == 0)
                own.push_back(a);
        return own;
    }
    std::vector<std::string> identifiersOf(const std::vector<std::string>& alerts, const std::string& prefix) {
        return identifiers(alertsOf(alerts, prefix));
    }
    // The id of the card's controller (0 or 1) the scan reads first (the repository's order; the
    // integrated-RAID stand-in's controllers, whose logs hold nothing, may come between).
    uint32_t firstScanned() {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> const all(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
        if (all != nullptr)
            for (fwk::dtype::RepositoryObject* controller : *all) {
                long long const id = controller->getValueAttributeInt(vxk::dtype::ctrlattr::CONTROLLER_ID);
                if (id == 0 || id == 1)
                    return static_cast<uint32_t>(id);
            }
        ADD_FAILURE() << "no card controller";
        return 0;
    }
    std::vector<std::string> identifiers(const std::vector<std::string>& alerts) {
        std::vector<std::string> ids;
        for (std::string const& a : alerts)
            ids.push_back(prop(a, "IndicationIdentifier"));
        return ids;
    }
};

TEST_F(AlertScanTest, SwitchingOnSendsTheAlertsAfterTheLastBoot) {
    setProperties(m_Sandbox->dataDir(), "DIRECTCMD=true");
    std::vector<std::string> const alerts = scan(cimtest::deliveredIndications(*m_Host).size());
    ASSERT_EQ(3u, alerts.size());
    EXPECT_EQ(EXPECTED_0, identifiersOf(alerts, CONTROLLER_0));
    EXPECT_EQ(EXPECTED_1, identifiersOf(alerts, CONTROLLER_1));
    std::vector<std::string> const first = alertsOf(alerts, CONTROLLER_0);
    ASSERT_EQ(2u, first.size());
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::string const& a = first[i];
        EXPECT_EQ("7", prop(a, "PerceivedSeverity")) << a;
        EXPECT_EQ(i == 0 ? "VANTRELQV 202" : "VANTRELQV 204", prop(a, "MessageID")) << a;
        EXPECT_EQ("QVK_QuorvanHBA", prop(a, "SystemCreationClassName")) << a;
        EXPECT_EQ("QVK_QuorvanHBA", prop(a, "ProviderName")) << a;
        EXPECT_TRUE(contains(a, "/root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"500605B000000000\""))
            << a;
        EXPECT_EQ("0", prop(a, "CtrlId")) << a;
    }

    // Off and on again: the scan sends the same alerts again, without the raw fields now.
    setProperties(m_Sandbox->dataDir(), "#DIRECTCMD=true");
    ASSERT_EQ(0, m_Host->disableIndications().rc);
    std::vector<std::string> const again = scan(cimtest::deliveredIndications(*m_Host).size());
    ASSERT_EQ(3u, again.size());
    EXPECT_EQ(EXPECTED_0, identifiersOf(again, CONTROLLER_0));
    EXPECT_EQ(EXPECTED_1, identifiersOf(again, CONTROLLER_1));
    EXPECT_EQ("<absent>", prop(again[0], "CtrlId"));
    setProperties(m_Sandbox->dataDir(), "");
}

TEST_F(AlertScanTest, TheReadWindowFollowsTheLogsSequenceNumbers) {
    // Boot 4 of newest 5: two records from 3 are read (3 and 4), so FATAL 3 goes and DEAD 5 is not
    // read; boot 5 (the newest): no window by boot, all five from 0, FATAL and DEAD after boot 2.
    struct Row {
        const char* name;
        uint32_t boot;
        std::vector<std::string> sent;
    } const rows[] = {
        {"boot 4", 4, {"500605B000000000_3"}},
        {"boot is the newest", 5, {"500605B000000000_3", "500605B000000000_5"}},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(0, adaptertest::SimCard::get().setBootEventSeq(0, r.boot));
        std::vector<std::string> const alerts = scan(cimtest::deliveredIndications(*m_Host).size());
        EXPECT_EQ(r.sent, identifiersOf(alerts, CONTROLLER_0));
        ASSERT_EQ(0, m_Host->disableIndications().rc);
    }
}

TEST_F(AlertScanTest, AFailingControllerCostsOnlyItsOwnAlerts) {
    // The controller scanned first stops answering; the other one still sends its alerts.
    uint32_t const silent = firstScanned();
    ctrltest::setSilent(silent, true);
    std::vector<std::string> const alerts = scan(cimtest::deliveredIndications(*m_Host).size());
    ctrltest::setSilent(silent, false);
    EXPECT_EQ(silent == 0 ? EXPECTED_1 : EXPECTED_0, identifiers(alerts));
}

TEST_F(AlertScanTest, AControllerWhoseAlertsFailDoesNotEndTheScan) {
    // The Controller object of the controller scanned first no longer carries its id: its alerts
    // find no SAS address and fail; the controller scanned after it still sends its alerts.
    uint32_t const broken = firstScanned();
    setControllerAttributes(broken, {{vxk::dtype::ctrlattr::CONTROLLER_ID, 99}});
    std::vector<std::string> const alerts = scan(cimtest::deliveredIndications(*m_Host).size());
    EXPECT_EQ(broken == 0 ? EXPECTED_1 : EXPECTED_0, identifiers(alerts));
}

// A hold for a process's end: it answers whether a scan still reads the card by its bound; the
// scan lets go before its next controller and reads on once the hold ends.
TEST_F(AlertScanTest, AHoldForTheProcessEndLetsAScanGoBeforeItsNextController) {
    constexpr uint32_t OP_EVT_LOG_INFO = 0x01040100;  // the event log's sequence numbers
    uint32_t const first = firstScanned();
    std::vector<std::string> const firstAlerts = first == 0 ? EXPECTED_0 : EXPECTED_1;
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    adaptertest::SimCard::get().holdRequest(first, OP_EVT_LOG_INFO);
    switchOn(*m_Host);
    ASSERT_EQ(0, adaptertest::SimCard::get().waitHeld(30000));
    // The scan reads the first controller's log until the card lets go: not done by the bound.
    EXPECT_FALSE(
        DodAlertIndicationProvider::holdScans(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    adaptertest::SimCard::get().releaseRequest();
    EXPECT_TRUE(DodAlertIndicationProvider::holdScans(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
    // It sent that controller's alerts and let go before the next one: only those arrive.
    ASSERT_TRUE(envtest::eventually([&] { return alertsFrom(*m_Host, mark).size() >= firstAlerts.size(); }));
    EXPECT_EQ(firstAlerts, identifiers(alertsFrom(*m_Host, mark)));
    DodAlertIndicationProvider::releaseScans();
    DodAlertIndicationProvider* provider = DodAlertIndicationProvider::m_Instance.load();
    ASSERT_NE(nullptr, provider);
    provider->joinScansForTesting();
    ASSERT_TRUE(envtest::eventually([&] { return alertsFrom(*m_Host, mark).size() >= 3; }));
    std::vector<std::string> const all = alertsFrom(*m_Host, mark);
    EXPECT_EQ(EXPECTED_0, identifiersOf(all, CONTROLLER_0));
    EXPECT_EQ(EXPECTED_1, identifiersOf(all, CONTROLLER_1));
}

TEST_F(AlertScanTest, UnloadEndsAWaitingScan) {
    // A scan waiting an hour: unloading the provider ends the wait and sends nothing.
    // (A destructor that waited it out would hold this test for the hour.)
    DodAlertIndicationProvider::setScanWaitForTesting(3600);
    switchOn(*m_Host);
    ASSERT_NE(nullptr, DodAlertIndicationProvider::m_Instance.load());
    stopHost();
    EXPECT_EQ(nullptr, DodAlertIndicationProvider::m_Instance.load());
}

} // namespace
