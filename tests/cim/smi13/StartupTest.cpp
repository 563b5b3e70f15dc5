// Start-up, unload and their gate. The storage adapter's own start-up is not usable yet, so these
// tests install a fake storage adapter behind the start-up's adapter factory; everything else
// (repository, event distributor, both dispatchers, interop providers, job monitor) is real.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/StartupGate.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"
#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"
#include "cim/adap/CimomFacade.h"
#include "env/System.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/job/BackgroundJobMonitor.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/RepositoryEventListener.h"
#include "tests/env/EnvSandbox.h"
#include "tests/fwk/rep/RepTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using cim::adap::CimObjectPath;
using cim::prov::ProviderFacade;
using cim::prov::smi13::StartupGate;

std::atomic<int> g_Startups{0};
std::atomic<int> g_Shutdowns{0};
std::atomic<bool> g_FailStartup{false};
std::function<void()> g_OnStartup;  // set by a test before start-up, run inside the adapter's start-up
// The adapter's event handling as a hold for the process's end finds it: still at work (the hold
// is not had by its bound), and whether it is held now.
std::atomic<bool> g_AdapterBusy{false};
std::atomic<bool> g_AdapterHeld{false};

class FakeStorageAdapter : public fwk::dvapi::DeviceAdapterIntf {
public:
    void startup() override {
        ++g_Startups;
        if (g_OnStartup)
            g_OnStartup();
        if (g_FailStartup)
            throw QVK_EXCEPTION("FakeStorageAdapter::startup", 5, "library load failed");
    }
    void shutdown() override { ++g_Shutdowns; }
    bool holdUntilIdle(std::chrono::steady_clock::time_point) override {
        g_AdapterHeld = true;
        return !g_AdapterBusy;
    }
    void releaseHold() override { g_AdapterHeld = false; }
};

std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> makeFakeAdapter() {
    return std::make_unique<FakeStorageAdapter>();
}

std::size_t countLines(const std::string& text) {
    auto const lines = envtest::logLines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Index of the first log line holding `text`; the line count when none does.
std::size_t lineOf(const std::string& text) {
    auto const lines = envtest::logLines();
    auto const it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    });
    return static_cast<std::size_t>(it - lines.begin());
}

bool hasDispatcher(const std::string& nameSpace) {
    try {
        CimObjectPath path;
        path.setNameSpace(nameSpace);
        return ProviderFacade::getDispatcher(path) != nullptr;
    } catch (cim::adap::CimException&) {
        return false;
    }
}

std::size_t builtInternalKeys() {
    auto const table = cim::prov::smi13::VantrelInternalDispatcher::creationTable();
    std::size_t keys = 0;
    for (std::size_t i = 0; i < table.count; ++i)
        if (table.rows[i].factory != nullptr)
            keys += 1 + table.rows[i].aliasCount;
    return keys;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        std::string const dataDir = envtest::sandboxDir() + "/startup" + std::to_string(++counter);
        ::mkdir(dataDir.c_str(), 0700);
        envtest::useDataDir(dataDir);
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
        g_Startups = 0;
        g_Shutdowns = 0;
        g_FailStartup = false;
        g_OnStartup = nullptr;
        g_AdapterBusy = false;
        g_AdapterHeld = false;
        cim::prov::smi13::setStorageAdapterFactory(&makeFakeAdapter);
    }
    void TearDown() override {
        StartupGate::stop();
        cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
        g_OnStartup = nullptr;
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    }
};

TEST_F(StartupTest, StartsAndUnloadsTwiceInOneProcess) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        envtest::removeLog();
        ProviderFacade::setIsIndicationsEnabled(true);
        StartupGate::start();
        EXPECT_EQ(StartupGate::state(), StartupGate::State::STARTED);
        EXPECT_FALSE(ProviderFacade::getIsIndicationsEnabled());
        EXPECT_TRUE(hasDispatcher("root/qvk"));
        EXPECT_TRUE(hasDispatcher("/ROOT/PG_InterOp"));
        EXPECT_NE(fwk::job::BackgroundJobMonitor::m_instance, nullptr);
        EXPECT_EQ(g_Startups, round);
        EXPECT_EQ(countLines("ProviderFacade::initialize(): Create System Dispatcher root/qvk, size = " +
                             std::to_string(builtInternalKeys())),
                  1u);
        // Three interop providers, the external namespace and element software identity
        // providers, and the default association provider under its four keys.
        EXPECT_EQ(countLines("ProviderFacade::initialize(): Create Interop Dispatcher root/pg_interop, size = 9"),
                  1u);
        EXPECT_LT(lineOf("Create System Dispatcher"), lineOf("Create Interop Dispatcher"));
        EXPECT_EQ(countLines("ProviderFacade::initialize(): Vexkit Init: End Time   = "), 1u);
        EXPECT_EQ(countLines("ProviderFacade::initialize(): End Time   = "), 1u);

        // The interop namespace answers through the facade.
        CimObjectPath profiles;
        profiles.setNameSpace("root/PG_InterOp");
        profiles.setClassName("QVK_RegisteredProfile");
        auto const instances = ProviderFacade::getDispatcher(profiles)->enumerateInstances(profiles);
        ASSERT_NE(instances, nullptr);
        EXPECT_EQ(instances->size(), 14u);

        StartupGate::waitForStartup();
        StartupGate::stop();
        EXPECT_EQ(StartupGate::state(), StartupGate::State::NOT_STARTED);
        EXPECT_FALSE(hasDispatcher("root/qvk"));
        EXPECT_FALSE(hasDispatcher("root/pg_interop"));
        EXPECT_EQ(fwk::job::BackgroundJobMonitor::m_instance, nullptr);
        EXPECT_EQ(g_Shutdowns, round);
        EXPECT_LT(lineOf("Deleting Dispatcher : root/pg_interop"), lineOf("Deleting Dispatcher : root/qvk"));
        EXPECT_LT(lineOf("Deleting Dispatcher : root/qvk"), lineOf("Shutting down VexkitAdapter"));
    }
}

// A process's end whose hold finds a thread of the provider still at work leaves every thread it
// held held: the caller writes what the process leaves behind while none takes new work, and only
// then ends the holds.
TEST_F(StartupTest, AFailedHoldForTheProcessEndKeepsTheThreadsHeldUntilTheyAreReleased) {
    StartupGate::start();
    g_AdapterBusy = true;
    EXPECT_FALSE(StartupGate::holdForProcessEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    EXPECT_TRUE(g_AdapterHeld.load()) << "the hold ended before the caller let go";
    StartupGate::releaseProcessEndHolds();
    EXPECT_FALSE(g_AdapterHeld.load());
    // A hold that finds every thread idle is kept as well: the stop goes on to unload.
    g_AdapterBusy = false;
    EXPECT_TRUE(StartupGate::holdForProcessEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    EXPECT_TRUE(g_AdapterHeld.load());
    StartupGate::releaseProcessEndHolds();
}

// A storage adapter that fails: one end line per timer before the failure's trace, the layers
// built before it stay, no job monitor, and requests get the failure instead of empty answers.
TEST_F(StartupTest, FailedStartupIsReportedAndNotRetriedUntilUnload) {
    g_FailStartup = true;
    envtest::removeLog();
    try {
        StartupGate::start();
        FAIL() << "start-up must fail";
    } catch (cim::adap::CimException& e) {
        EXPECT_EQ(e.getErrorCode(), 1);
        EXPECT_EQ(e.getErrorString(), "library load failed");
    }
    EXPECT_EQ(countLines("ProviderFacade::initialize(): Vexkit Init: End Time   = "), 1u);
    EXPECT_EQ(countLines("ProviderFacade::initialize(): End Time   = "), 1u);
    EXPECT_LT(lineOf("ProviderFacade::initialize(): End Time"),
              lineOf("ProviderFacade::initialize(): caught QelaException"));
    EXPECT_EQ(StartupGate::state(), StartupGate::State::FAILED);
    EXPECT_TRUE(hasDispatcher("root/qvk"));
    EXPECT_TRUE(hasDispatcher("root/pg_interop"));
    EXPECT_EQ(fwk::job::BackgroundJobMonitor::m_instance, nullptr);

    try {
        StartupGate::waitForStartup();
        FAIL() << "a request after a failed start-up must fail";
    } catch (cim::adap::CimException& e) {
        EXPECT_EQ(e.getErrorCode(), 1);
        EXPECT_EQ(e.getErrorString(), "Provider start-up failed");
    }
    StartupGate::start();  // no retry in place
    EXPECT_EQ(g_Startups, 1);

    StartupGate::stop();  // takes the partial state down
    EXPECT_FALSE(hasDispatcher("root/qvk"));
    EXPECT_EQ(g_Shutdowns, 1);
    g_FailStartup = false;
    StartupGate::start();
    EXPECT_EQ(StartupGate::state(), StartupGate::State::STARTED);
    StartupGate::waitForStartup();
}

TEST_F(StartupTest, MissingStorageAdapterFailsTheStartup) {
    cim::prov::smi13::setStorageAdapterFactory(nullptr);
    EXPECT_THROW(StartupGate::start(), cim::adap::CimException);
    EXPECT_EQ(StartupGate::state(), StartupGate::State::FAILED);
}

// Requests arriving during start-up wait for it and are released when it fails.
TEST_F(StartupTest, WaitingRequestsAreReleasedWhenStartupFails) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    g_OnStartup = [&]() {
        entered.set_value();
        released.wait();
    };
    g_FailStartup = true;
    std::future<void> starter = std::async(std::launch::async, []() { StartupGate::start(); });
    entered.get_future().wait();
    EXPECT_EQ(StartupGate::state(), StartupGate::State::STARTING);
    std::future<void> request = std::async(std::launch::async, []() { StartupGate::waitForStartup(); });
    std::future<void> secondStart = std::async(std::launch::async, []() { StartupGate::start(); });
    release.set_value();
    EXPECT_THROW(starter.get(), cim::adap::CimException);
    EXPECT_THROW(request.get(), cim::adap::CimException);
    EXPECT_NO_THROW(secondStart.get());
    EXPECT_EQ(g_Startups, 1);
}

// A listener call running on another thread while unload proceeds needs the gate (as a delivery
// needs the binding's state): unload must not hold it while it waits for that call, and the
// indications flag is already off when the call can see the unload.
class GateReadingListener : public fwk::rep::RepositoryEventListener {
public:
    std::promise<void> entered;
    std::atomic<bool> sawIndicationsOff{false};
    void processCreationEvent(fwk::dtype::OID) override {
        entered.set_value();
        while (StartupGate::state() != StartupGate::State::UNLOADING)
            std::this_thread::yield();
        sawIndicationsOff = !ProviderFacade::getIsIndicationsEnabled();
    }
};

TEST_F(StartupTest, UnloadDoesNotHoldTheGateWhileAListenerRuns) {
    StartupGate::start();
    ProviderFacade::setIsIndicationsEnabled(true);
    GateReadingListener listener;
    fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener("", &listener, "test");
    std::future<void> entered = listener.entered.get_future();
    std::thread committer([]() { reptest::commitCreation(new reptest::TestSystem(reptest::oidOf("S"))); });
    entered.wait();
    StartupGate::stop();
    committer.join();
    EXPECT_TRUE(listener.sawIndicationsOff);
    EXPECT_EQ(StartupGate::state(), StartupGate::State::NOT_STARTED);
}

class FakeAlertProvider : public cim::prov::smi13::dod::indications::DodAlertIndicationProvider {
public:
    FakeAlertProvider() : DodAlertIndicationProvider(nullptr) {}
    int scans = 0;
    void startStartupScan() override { ++scans; }
};

TEST_F(StartupTest, IndicationsStartCallsTheAlertScanAndSurvivesItsFailure) {
    using cim::prov::smi13::dod::indications::DodAlertIndicationProvider;
    envtest::removeLog();
    ASSERT_EQ(DodAlertIndicationProvider::m_Instance.load(), nullptr);
    EXPECT_NO_THROW(ProviderFacade::initializeIndications());
    EXPECT_EQ(countLines("ProviderFacade::initializeIndications(): caught Exception calling : "
                         "AlertIndicationProvider for startup events, continuing ..."),
              1u);
    FakeAlertProvider alert;
    DodAlertIndicationProvider::m_Instance = &alert;
    ProviderFacade::initializeIndications();
    ProviderFacade::initializeIndications();
    DodAlertIndicationProvider::m_Instance = nullptr;
    EXPECT_EQ(alert.scans, 2);
}

// A CIM server that serves one OEM host computer system and records what it was asked for.
class OemCimom : public cim::adap::CimomFacade {
public:
    ~OemCimom() = default;
    void* getClass(CimObjectPath&) override { return nullptr; }
    void* getCurrentUser() override { return nullptr; }
    bool isSubClass(CimObjectPath&, std::string) override { return false; }
    void deliverIndication(CimObjectPath&, cim::adap::CimInstance&) override {}
    std::unique_ptr<cim::adap::CimInstanceNames> cimomInstanceNames(const CimObjectPath&) override {
        return std::make_unique<cim::adap::CimInstanceNames>();
    }
    std::unique_ptr<cim::adap::CimInstances> cimomEnumInstances(const CimObjectPath& path) override {
        asked = path;
        auto instances = std::make_unique<cim::adap::CimInstances>();
        CimObjectPath host("otherhost", "root/ZOZED", "RODAZU_ComputerSystem", {});
        host.setKey("Name", cim::adap::CimValue("server1", cim::adap::STRING));
        instances->push_back(std::make_unique<cim::adap::CimInstance>(host));
        return instances;
    }
    std::unique_ptr<cim::adap::CimInstance> cimomGetInstance(const CimObjectPath&) override {
        return nullptr;
    }
    CimObjectPath asked;
};

TEST_F(StartupTest, OemHostComputerSystemIsHandedToTheExternalNamespaceProvider) {
    using cim::prov::smi13::dod::association::ExternalNamespaceProvider;
    envtest::removeLog();
    EXPECT_NO_THROW(cim::prov::initializeNonQelaData());  // no CIM server: traced, no error
    EXPECT_EQ(countLines("Invalid Cimom pointer"), 2u);   // the check's line and the caught one
    OemCimom cimom;
    cim::adap::CimomFacade::setCimom(&cimom);
    cim::prov::initializeNonQelaData();
    cim::adap::CimomFacade::setCimom(nullptr);
    EXPECT_EQ(cimom.asked.getClassName(), "RODAZU_ComputerSystem");
    EXPECT_EQ(cimom.asked.getNameSpace(), "root/ZOZED");
    EXPECT_EQ(cimom.asked.getHost(), env::System::getHostName());
    auto const& held = ExternalNamespaceProvider::m_HostComputerSystem;
    EXPECT_EQ(held.getHost(), env::System::getHostName());
    EXPECT_EQ(held.getKey("Name").getValue(), "server1");
    EXPECT_EQ(held.getProperty("RegisteredProfile_InstanceID").getValue(), "QVK:Host Hardware RAID_1.2.0");
}

} // namespace
