// No request talks to a card while it holds a lock of the system: every class the internal
// namespace serves runs its roads through the CIM host, over the simulated card's default topology
// and over the card with every feature it can show switched on and a job of every kind
// (tests/cim/smi13/AllFeaturesCard.h), and the integrated-RAID stand-in. A class's roads: the enumerations of its names and instances, a
// GetInstance of each instance listed (up to a bound), the references and associators of its first
// instance, and methods on it (the read-only queries a class has, RequestStateChange without
// arguments, a method no class has).
//
// Two checks watch every card command meanwhile: the card funnel's (vxk/adap/CardFunnel.h), whose
// faults (a command under a repository read hold or inside a commit's delivery, on any thread)
// are recorded, and the lock order's, through both libraries' command hooks, which take a lock of
// the outermost storage rank on the test's thread: a command sent while the request holds any env
// lock ranked after that one is a lock-order violation, reported by name.

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/Lock.h"
#include "env/LockRank.h"
#include "env/Mutex.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/smi13/AllFeaturesCard.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/vxk/CardFunnelFaults.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using cimtest::pathOf;

// Only the test's own thread takes the lock in the hooks: the requests run on it, while the event
// thread and the job monitor send their commands on their own schedule, which a request test
// cannot pin down.
thread_local bool t_CardReadsRequestThread = false;
std::atomic<unsigned> g_CardReadsCommands{0};  // commands the requests sent
std::mutex g_CardReadsMutex;                   // a plain mutex: the handler runs inside the check
std::string g_CardReadsReports;                // guarded by g_CardReadsMutex: the violations reported

std::string takeReports() {
    std::lock_guard<std::mutex> lock(g_CardReadsMutex);
    std::string reports;
    reports.swap(g_CardReadsReports);
    return reports;
}

void cardReadsTakeOuterLock() {
    if (!t_CardReadsRequestThread)
        return;
    ++g_CardReadsCommands;
    static env::Mutex outer(env::LockRank::CONTROLLER_CONFIGURATION);
    env::Lock lock(&outer);
}
void cardReadsSimCardHook(uint32_t, uint32_t) { cardReadsTakeOuterLock(); }
void cardReadsStandInHook(uint8_t, uint8_t) { cardReadsTakeOuterLock(); }
// Any thread's report is kept: a violation elsewhere is a fault as well, which the default
// handler would have stopped the process for.
void cardReadsRecordReport(const char* report) {
    std::lock_guard<std::mutex> lock(g_CardReadsMutex);
    g_CardReadsReports += std::string(report) + "\n";
}

using StandInHookSetter = void (*)(void (*)(uint8_t, uint8_t));

// Read-only queries of the classes that have them, asked without arguments.
const std::map<std::string, std::vector<const char*>> QUERIES = {
    {"StoragePool", {"GetSupportedSizeRange", "GetSupportedSizes", "GetAvailableExtents"}},
    {"ParentStoragePool", {"GetSupportedSizeRange", "GetSupportedSizes", "GetAvailableExtents"}},
    {"IntegratedParentStoragePool", {"GetSupportedSizeRange", "GetSupportedSizes", "GetAvailableExtents"}},
    {"StoragePoolCapabilities", {"GetSupportedStripeDepths", "GetSupportedStripeDepthRange"}},
    {"ParentStoragePoolCapabilities",
     {"GetSupportedStripeDepths", "GetSupportedStripeDepthRange", "GetSupportedStripeLengths",
      "GetSupportedStripeLengthRange"}},
    {"IntegratedParentStoragePoolCapabilities",
     {"GetSupportedStripeDepths", "GetSupportedStripeDepthRange", "GetSupportedStripeLengths",
      "GetSupportedStripeLengthRange"}},
    {"EventLog", {"GetRecordsSummary"}},
    {"StorageConfigurationService", {"ViewMirrorBreak"}},
    {"HelpService", {"GetHelp"}},
};

// Instances of one class got back one by one, at most (the rest take the same road).
constexpr std::size_t GETS_PER_CLASS = 8;

struct Topology {
    const char* name;
    bool allFeatures;
};

class CardReadsOutsideLocksTest : public cimtest::SimCardHostTest, public ::testing::WithParamInterface<Topology> {
protected:
    // Installed once the host has started: discovery runs before, and is not a request.
    void SetUp() override {
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        if (GetParam().allFeatures) {
            ASSERT_TRUE(cimtest::shapeAllFeaturesCard());
        }
        startHost();
        ASSERT_FALSE(HasFatalFailure());
        if (GetParam().allFeatures) {
            cardtest::addJobsOfEveryKind(*m_Host);
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(env::LockRanks::checking()) << "the test builds check the lock order";
        ASSERT_EQ(vxk::adap::CardFunnel::Answer::FAIL, vxk::adap::CardFunnel::answer())
            << "the test builds fail a card command under a hold";
        m_StandIn = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(nullptr, m_StandIn) << "the integrated-RAID stand-in is loaded by the adapter";
        m_SetStandInHook = reinterpret_cast<StandInHookSetter>(dlsym(m_StandIn, "VeltolibTjSetCommandHook"));
        ASSERT_NE(nullptr, m_SetStandInHook);
        takeReports();
        g_CardReadsCommands = 0;
        t_CardReadsRequestThread = true;
        env::LockRanks::setViolationHandler(cardReadsRecordReport);
        adaptertest::SimCard::get().setCommandHook(cardReadsSimCardHook);
        m_SetStandInHook(cardReadsStandInHook);
        m_Faults = std::make_unique<funneltest::FaultRecorder>();
    }
    void TearDown() override {
        m_Faults.reset();
        if (m_SetStandInHook != nullptr)
            m_SetStandInHook(nullptr);
        adaptertest::SimCard::get().setCommandHook(nullptr);
        env::LockRanks::setViolationHandler(nullptr);
        t_CardReadsRequestThread = false;
        if (m_StandIn != nullptr)
            dlclose(m_StandIn);
        cimtest::SimCardHostTest::TearDown();
    }

    // The key ("storagevolume") of every class the running internal dispatcher files: the built
    // rows and the association classes filed with the default association provider.
    static std::vector<std::string> internalClasses() {
        cim::prov::ProviderFacade* dispatcher =
            cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", env::INTERNAL_NAMESPACE, "x", {}));
        std::vector<std::string> classes;
        for (auto const& entry : dispatcher->getProviderMap())
            classes.push_back(entry.first);
        return classes;
    }
    // The class word as the class is named ("StorageVolume"), found among the provider's rows
    // by its lower-cased key.
    static std::string queriesKeyOf(const std::string& classWord) {
        for (auto const& entry : QUERIES) {
            std::string lower = entry.first;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower == classWord)
                return entry.first;
        }
        return std::string();
    }
    // Runs one class's roads; counts the instances it read back.
    void sweep(const std::string& classWord, std::size_t& read) {
        std::string const classPath = std::string(env::INTERNAL_NAMESPACE) + ":" + env::VENDOR_STRING + "_" + classWord;
        m_Host->enumerateInstanceNames(classPath);
        cimhost::Answer const all = m_Host->enumerateInstances(classPath);
        if (all.rc != 0 || all.items.empty())
            return;
        ++read;
        for (std::size_t i = 0; i < all.items.size() && i < GETS_PER_CLASS; ++i) {
            cimhost::Answer const one = m_Host->getInstance(pathOf(all.items[i]));
            EXPECT_EQ(0, one.rc) << pathOf(all.items[i]) << ": " << one.message;
        }
        std::string const first = pathOf(all.items.front());
        m_Host->references(first, nullptr, nullptr);
        m_Host->associators(first, nullptr, nullptr, nullptr, nullptr);
        std::vector<const char*> methods = {"RequestStateChange", "NoSuchMethodOfAnyClass"};
        auto const queries = QUERIES.find(queriesKeyOf(classWord));
        if (queries != QUERIES.end())
            methods.insert(methods.end(), queries->second.begin(), queries->second.end());
        for (const char* method : methods)
            m_Host->invokeMethod(first, method, {});
    }

    std::unique_ptr<funneltest::FaultRecorder> m_Faults;
    void* m_StandIn = nullptr;
    StandInHookSetter m_SetStandInHook = nullptr;
};

TEST_P(CardReadsOutsideLocksTest, EveryRoadOfEveryClassSendsNoCardCommandUnderALock) {
    std::vector<std::string> const classes = internalClasses();
    ASSERT_GT(classes.size(), 100u);
    std::size_t read = 0;
    for (std::string const& classWord : classes) {
        SCOPED_TRACE(classWord);
        takeReports();
        funneltest::FaultRecorder::take();
        sweep(classWord, read);
        // Each kind of report once: a road that fires does so for every instance.
        std::set<std::string> reports;
        std::string const violations = takeReports();
        for (std::string::size_type at = 0, end; at < violations.size(); at = end + 1) {
            end = violations.find('\n', at);
            reports.insert(violations.substr(at, end - at));
        }
        for (std::string const& fault : funneltest::FaultRecorder::take())
            reports.insert("contract fault: " + fault);
        EXPECT_EQ(std::set<std::string>{}, reports);
    }
    EXPECT_GT(read, 50u);
    // The hooks were in place: classes that show the card's live values asked the card.
    EXPECT_GT(g_CardReadsCommands.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Topologies, CardReadsOutsideLocksTest,
                         ::testing::Values(Topology{"DefaultCard", false}, Topology{"AllFeatures", true}),
                         [](const ::testing::TestParamInfo<Topology>& info) { return std::string(info.param.name); });

} // namespace
