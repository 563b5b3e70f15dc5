// The background job monitor: its first pass refreshes every job and expires what has expired, in
// one transaction; failures of single jobs never stop it; terminate wakes it; a finished job
// expires one day after it started.

#include "tests/fwk/rep/RepTestSupport.h"

#include "env/Lock.h"

#include "env/QelaException.h"
#include "env/System.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/job/BackgroundJobMonitor.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "tests/env/Eventually.h"
#include "tests/env/Gate.h"
#include "tests/env/HeldClock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace reptest {
namespace {

using fwk::dtype::IntegralValue;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::job::BackgroundJobMonitor;
using fwk::rep::EventListenerRegistrationIntf;
using fwk::rep::RepositoryQueryIntf;

// Job attributes as the job classes keep them: 1 start time (seconds), 5 state (CIM JobState).
constexpr int START_KEY = 1;
constexpr int STATE_KEY = 5;

// Expires like the job classes: finished (state 7 or more) and started at least
// TIME_BEFORE_REMOVAL ago (here against the host clock instead of the controller's).
class DatedJob : public TestJob {
public:
    DatedJob(OID oid, fwk::dtype::TopLevelSystem* system, long long state, long long startedSecondsAgo)
        : TestJob(oid, system) {
        long long now = static_cast<long long>(env::System::getCurrentTimeMillis() / 1000);
        addAttribute(START_KEY, new IntegralValue(now - startedSecondsAgo));
        addAttribute(STATE_KEY, new IntegralValue(state));
    }
    bool isExpired() override {
        long long now = static_cast<long long>(env::System::getCurrentTimeMillis() / 1000);
        return getValueAttributeInt(STATE_KEY) >= 7 &&
               now - getValueAttributeInt(START_KEY) >=
                   static_cast<long long>(fwk::dtype::TIME_BEFORE_REMOVAL / 1000);
    }
};

// Running until its refresh sees it end, which it hands over as the storage jobs do: as a change
// for the deferred changes, never written into itself.
class EndingJob : public DatedJob {
public:
    EndingJob(OID oid, fwk::dtype::TopLevelSystem* system) : DatedJob(oid, system, 4, 0) {}
    RepositoryObject* refresh() override {
        DatedJob::refresh();
        auto change = std::make_unique<TestJob>(getOID(), getTopLevelSystem());
        change->addAttribute(STATE_KEY, new IntegralValue(7));
        fwk::rep::DeferredChanges::commitSoon(std::move(change), [](RepositoryObject& stored) {
            return stored.getValueAttributeInt(STATE_KEY) == 4;
        });
        return this;
    }
};

// A job whose refresh (a card read) waits at a gate the test opens.
envtest::Gate g_RefreshGate;
class GatedJob : public TestJob {
public:
    GatedJob(OID oid, fwk::dtype::TopLevelSystem* system) : TestJob(oid, system) {}
    RepositoryObject* refresh() override {
        g_RefreshGate.pass();
        return TestJob::refresh();
    }
};

// Waits until `done` holds; the guard only keeps a broken build from hanging.
bool waitFor(std::function<bool()> const& done) { return envtest::eventually(done); }

// The monitor's pass counter, under its mutex (no monitor thread runs when the tests use these).
void setPassCounter(int passes) {
    env::Lock lock(&BackgroundJobMonitor::m_JobMonitorMutex);
    BackgroundJobMonitor::m_TaskLoopsInMinutes = passes;
}
int passCounter() {
    env::Lock lock(&BackgroundJobMonitor::m_JobMonitorMutex);
    return BackgroundJobMonitor::m_TaskLoopsInMinutes;
}

class JobMonitorTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        m_System = new TestSystem(oidOf("S"));
        commitCreation(m_System);
    }
    void TearDown() override {
        BackgroundJobMonitor::terminate();
        RepositoryTest::TearDown();
    }
    TestSystem* m_System = nullptr;
    // The dated jobs' start and their expiry read the host's clock: held, so that a job made
    // a minute short of its expiry is still short of it when the pass looks, however slow.
    envtest::HeldClock m_Clock;
};

TEST_F(JobMonitorTest, FirstPassRefreshesEveryJobAndExpiresInOneTransaction) {
    constexpr long long DAY = 86400;
    struct Row {
        char const* oid;
        long long state;
        long long startedAgo;
        bool expires;
    } rows[] = {{"ENDED-DAY-AGO", 7, DAY + 1, true},  {"KILLED-DAYS-AGO", 9, 3 * DAY, true},
                {"ENDED-RECENTLY", 7, DAY - 60, false}, {"RUNNING-LONG", 4, 2 * DAY, false}};
    std::vector<TestJob*> jobs;
    {
        fwk::dvapi::UpdateTransaction t;
        for (Row const& row : rows) {
            jobs.push_back(new DatedJob(oidOf(row.oid), m_System, row.state, row.startedAgo));
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(t.id(), jobs.back());
        }
    }
    std::mutex logMutex;
    std::vector<std::string> deleted;
    bool othersMarked = true;
    struct Listener : fwk::rep::RepositoryEventListener {
        std::function<void(OID)> body;
        void processDeletionEvent(OID oid) override { body(oid); }
    } listener;
    listener.body = [&](OID oid) {
        std::lock_guard<std::mutex> guard(logMutex);
        deleted.push_back(oid.toStr(false));
        // Both expired jobs were applied before the first was notified: one transaction.
        for (Row const& row : rows) {
            RepositoryObject* obj = RepositoryQueryIntf::getInstance(oidOf(row.oid), false);
            if (row.expires && (obj == nullptr || !obj->isDeleted()))
                othersMarked = false;
        }
    };
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &listener, "");

    // As in a fresh process: the first pass runs the expiry check.
    setPassCounter(fwk::job::ONE_HOUR);
    BackgroundJobMonitor* monitor = BackgroundJobMonitor::getInstance();
    EXPECT_EQ(BackgroundJobMonitor::getInstance(), monitor);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(logMutex);
        return deleted.size() == 2;
    }));
    BackgroundJobMonitor::terminate();  // wakes the waiting monitor at once
    EXPECT_EQ(BackgroundJobMonitor::m_instance, nullptr);
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &listener);

    EXPECT_EQ(passCounter(), 0);
    EXPECT_EQ(deleted, (std::vector<std::string>{"ENDED-DAY-AGO", "KILLED-DAYS-AGO"}));
    EXPECT_TRUE(othersMarked);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.oid);
        EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf(row.oid), false) == nullptr, row.expires);
    }
    EXPECT_GE(jobs[2]->refreshes.load(), 1);
    EXPECT_GE(jobs[3]->refreshes.load(), 1);
}

// The end a pass's refresh finds under its read lock is committed by the pass itself, once the
// lock is gone: the job shows it as a commit, once, with nothing else needed to come by.
TEST_F(JobMonitorTest, AnEndARefreshFindsIsCommittedByThePass) {
    auto* job = new EndingJob(oidOf("ENDING"), m_System);
    commitCreation(job);
    RecordingListener changes("changes");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &changes, "");
    BackgroundJobMonitor::getInstance();
    EXPECT_TRUE(waitFor([&] { return job->getValueAttributeInt(STATE_KEY) == 7; }));
    BackgroundJobMonitor::terminate();
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &changes);
    std::vector<std::string> const lines = changes.lines();
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                               [](std::string const& line) { return line.find(" changed ") != std::string::npos; }))
        << ::testing::PrintToString(lines);
}

TEST_F(JobMonitorTest, FailingJobsDoNotStopAPass) {
    auto* failing = new TestJob(oidOf("FAIL"), m_System);
    auto* fine = new TestJob(oidOf("FINE"), m_System);
    auto* undecided = new TestJob(oidOf("UNDECIDED"), m_System);
    auto* expired = new TestJob(oidOf("EXPIRED"), m_System);
    for (TestJob* job : {failing, fine, undecided, expired})
        commitCreation(job);
    failing->failRefresh = true;
    undecided->failExpiry = true;
    expired->expired = true;
    EXPECT_NO_THROW(BackgroundJobMonitor::refreshJobs());
    EXPECT_EQ(failing->refreshes, 1);
    EXPECT_EQ(fine->refreshes, 1);
    EXPECT_NO_THROW(BackgroundJobMonitor::checkJobsForExpiration());
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("EXPIRED"), false), nullptr);
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("UNDECIDED"), false), nullptr);
    // Nothing expired: the pass opens no transaction (no number is drawn), and the next one
    // proceeds.
    auto nextId = [] {
        fwk::dvapi::UpdateTransaction probe;
        return probe.id().getId();
    };
    int before = nextId();
    EXPECT_NO_THROW(BackgroundJobMonitor::checkJobsForExpiration());
    EXPECT_EQ(nextId(), before + 1);
    commitCreation(new TestJob(oidOf("NEXT"), m_System));
}

TEST_F(JobMonitorTest, MonitorSurvivesAMissingDistributorAndStopsOnRequest) {
    BackgroundJobMonitor::terminate();  // no monitor: nothing happens
    fwk::rep::EventDistributor::cleanup();
    auto* job = new TestJob(oidOf("J"), m_System);
    // Entered through a fresh distributor, which then goes away again.
    fwk::rep::EventDistributor::createInstance();
    commitCreation(job);
    fwk::rep::EventDistributor::cleanup();
    // The expiry transaction cannot start without a distributor; the thread catches it.
    setPassCounter(fwk::job::ONE_HOUR);
    BackgroundJobMonitor::getInstance();
    ASSERT_TRUE(waitFor([&] { return job->refreshes.load() >= 1; }));
    BackgroundJobMonitor::terminate();  // waits for the pass under way
    EXPECT_EQ(passCounter(), 0);
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("J"), false), nullptr);
    fwk::rep::EventDistributor::createInstance();
}

// A hold for a process's end: it answers whether the pass under way has ended by its bound; that
// pass stops before its next job, and no pass is made while it lasts; once ended, passes go on.
TEST_F(JobMonitorTest, AHoldForTheProcessEndStopsThePassBeforeItsNextJobAndMakesNone) {
    std::vector<GatedJob*> jobs;
    for (char const* oid : {"J1", "J2", "J3"}) {
        jobs.push_back(new GatedJob(oidOf(oid), m_System));
        commitCreation(jobs.back());
    }
    auto refreshes = [&] {
        int total = 0;
        for (GatedJob* job : jobs)
            total += job->refreshes.load();
        return total;
    };
    g_RefreshGate.arm();
    BackgroundJobMonitor::getInstance();
    ASSERT_TRUE(waitFor([] { return g_RefreshGate.waiting(); }));
    // The pass is held in its first job's refresh: not ended by the bound, however long that is.
    EXPECT_FALSE(BackgroundJobMonitor::holdPasses(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    g_RefreshGate.open();
    EXPECT_TRUE(BackgroundJobMonitor::holdPasses(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
    EXPECT_EQ(1, refreshes()) << "the held pass went on to its next job";
    // A pass while held refreshes nothing.
    BackgroundJobMonitor::refreshJobs();
    EXPECT_EQ(1, refreshes());
    // Once the hold ends, a pass refreshes every job again.
    BackgroundJobMonitor::releasePasses();
    BackgroundJobMonitor::refreshJobs();
    EXPECT_EQ(4, refreshes());
    // Held with no pass under way: true at once; the stop then waits for nothing.
    EXPECT_TRUE(BackgroundJobMonitor::holdPasses(std::chrono::steady_clock::now()));
    BackgroundJobMonitor::terminate();
    EXPECT_EQ(BackgroundJobMonitor::m_instance, nullptr);
    // A monitor started again is not held.
    BackgroundJobMonitor::getInstance();
    ASSERT_TRUE(waitFor([&] { return refreshes() >= 7; }));
}

TEST_F(JobMonitorTest, RepositoryCleanupStopsARunningMonitorFirst) {
    auto* job = new TestJob(oidOf("J"), m_System);
    commitCreation(job);
    BackgroundJobMonitor::getInstance();
    ASSERT_TRUE(waitFor([&] { return job->refreshes.load() >= 1; }));
    // The monitor's pre-clean-up hook stops its thread before the job is freed (ASan reports a
    // refresh of a freed job otherwise).
    restart();
    EXPECT_EQ(BackgroundJobMonitor::m_instance, nullptr);
    // A stopped monitor's hook does nothing at the next clean-up.
    restart();
}

} // namespace
} // namespace reptest
