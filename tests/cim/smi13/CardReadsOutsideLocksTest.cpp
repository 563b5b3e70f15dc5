// No instance request talks to a card while it holds a lock of the system: every class the
// internal namespace serves is enumerated, and its first instance read back, through the CIM host
// over the simulated card and the integrated-RAID stand-in, with both libraries' command hooks
// taking a lock of the outermost storage rank. A card command sent while the request holds the
// repository's read hold, or any other env lock that ranks after that one, is then a lock-order
// violation, reported by name.

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/Lock.h"
#include "env/LockRank.h"
#include "env/Mutex.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <mutex>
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

class CardReadsOutsideLocksTest : public cimtest::SimCardHostTest {
protected:
    // Installed once the host has started: discovery runs before, and is not a request.
    void SetUp() override {
        cimtest::SimCardHostTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(env::LockRanks::checking()) << "the test builds check the lock order";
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
    }
    void TearDown() override {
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

    void* m_StandIn = nullptr;
    StandInHookSetter m_SetStandInHook = nullptr;
};

TEST_F(CardReadsOutsideLocksTest, InstanceRequestsOfEveryClassSendNoCardCommandUnderALock) {
    std::vector<std::string> const classes = internalClasses();
    ASSERT_GT(classes.size(), 100u);
    std::size_t read = 0;
    for (std::string const& classWord : classes) {
        std::string const classPath = std::string(env::INTERNAL_NAMESPACE) + ":" + env::VENDOR_STRING + "_" + classWord;
        SCOPED_TRACE(classPath);
        takeReports();
        cimhost::Answer const all = m_Host->enumerateInstances(classPath);
        std::string reports = takeReports();
        if (all.rc == 0 && !all.items.empty()) {
            ++read;
            cimhost::Answer const first = m_Host->getInstance(pathOf(all.items.front()));
            EXPECT_EQ(0, first.rc) << first.message;
            reports += takeReports();
        }
        EXPECT_EQ("", reports);
    }
    EXPECT_GT(read, 50u);
    // The hooks were in place: classes that show the card's live values asked the card.
    EXPECT_GT(g_CardReadsCommands.load(), 0u);
}

} // namespace
