// Readers, writers, listeners, listener registration, checkpoints and the job monitor together,
// for the sanitizers: the ThreadSanitizer build runs it to check the lock order and data races,
// the address build to check that no object is used after it was freed.

#include "tests/fwk/rep/RepTestSupport.h"

#include "env/QelaException.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/job/BackgroundJobMonitor.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"

#include <atomic>
#include <random>
#include <thread>
#include <typeinfo>

namespace reptest {
namespace {

using fwk::dtype::IntegralValue;
using fwk::dtype::RepositoryObject;
using fwk::dtype::ValueAttribute;
using fwk::dvapi::UpdateDeliveryIntf;
using fwk::dvapi::UpdateTransaction;
using fwk::rep::EventListenerRegistrationIntf;
using fwk::rep::RepositoryQueryIntf;

// Drives the repository from seven threads at once and checks that no commit fails and that the
// surviving objects are the expected ones. Two writers commit a bounded number of transactions
// while two readers query under a read hold, one thread registers and removes a listener, one runs
// monitor passes and persists, and the monitor works beside them. The writers set the length of
// the run: once they are joined, a shared flag stops the other loops. The final checks cover the
// live repository first and then what a restart restores.
constexpr int ITEMS = 40;
// The expected results depend on this value: each writer's surviving object carries round 119, and
// a pool is created every 30th round, so 120 rounds give four pools per writer.
constexpr int ROUNDS = 120;

// A job that changes itself in place when refreshed, as the real job classes do.
class ChangingJob : public TestJob {
public:
    ChangingJob(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : TestJob(oid, system) {}
    // Replaces attribute 2 on the stored job itself, which the reader threads fetch at the same
    // time under their read hold.
    RepositoryObject* refresh() override {
        addAttribute(2, new IntegralValue(++refreshes));
        return this;
    }
};

// Reads the repository from inside its callbacks, the way indication providers do.
class ReadingListener : public fwk::rep::RepositoryEventListener {
public:
    void processCreationEvent(fwk::dtype::OID oid) override { look(oid); }
    void processDeletionEvent(fwk::dtype::OID oid) override { look(oid); }
    // The argument carries the state before the change, while the lookup by its OID finds the
    // stored object, so both are read.
    void processChangeEvent(RepositoryObject* old) override {
        valueOfKey1(old);
        look(old->getOID());
    }
    void processInformationalEvent(fwk::dtype::OID, RepositoryObject* obj) override { valueOfKey1(obj); }
    // Atomic because callbacks raise it while commits run on several threads. Informational events
    // do not count here.
    std::atomic<int> calls{0};

private:
    // Counts before looking up, so a callback whose object is no longer found still counts. The
    // read hold covers both the lookup and the use of the pointer.
    void look(fwk::dtype::OID oid) {
        ++calls;
        fwk::rep::RepositoryReadLock readLock;
        if (RepositoryObject* obj = RepositoryQueryIntf::getInstance(oid, false))
            valueOfKey1(obj);
    }
};

std::string name(char const* prefix, int writer, int round) {
    return std::string(prefix) + std::to_string(writer) + "-" + std::to_string(round);
}

class StressTest : public RepositoryTest {};

TEST_F(StressTest, ReadersWritersListenersAndTheMonitorTogether) {
    // Committed before anything else because a creation in a system the repository does not hold
    // makes the whole transaction fail.
    auto* system = new PersistentSystem(oidOf("SYS"));
    commitCreation(system);
    {
        UpdateTransaction t;
        for (int i = 0; i < ITEMS; ++i) {
            auto* obj = new TestComponent(oidOf("C" + std::to_string(i)), system);
            // Values run from 0 to 4, so the readers' searches for 0 and 1 each start with eight
            // of the 40 components.
            obj->addAttribute(1, new IntegralValue(i % 5));
            UpdateDeliveryIntf::deliverCreationEvent(t.id(), obj);
            UpdateDeliveryIntf::deliverCreationEvent(t.id(), new ChangingJob(oidOf("J" + std::to_string(i)), system));
        }
    }
    ReadingListener listener;
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &listener, "stress");
    // Called for its effect only: it brings up the monitor, whose own thread then runs beside the
    // passes made below.
    fwk::job::BackgroundJobMonitor::getInstance();

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            // Seeding with the writer's index gives each writer its own repeatable sequence; only
            // the interleaving differs between runs.
            std::mt19937 random(w);
            for (int round = 0; round < ROUNDS; ++round) {
                try {
                    UpdateTransaction t;
                    auto* obj = new TestComponent(oidOf(name("N", w, round)), system);
                    obj->addAttribute(1, new IntegralValue(round % 5));
                    UpdateDeliveryIntf::deliverCreationEvent(t.id(), obj);
                    // A separate object with the OID of a stored one carries the new value. C0 to
                    // C39 are never deleted, so the modification always finds its target.
                    auto* change = new TestComponent(oidOf("C" + std::to_string(random() % ITEMS)), system);
                    change->addAttribute(1, new IntegralValue(random() % 5));
                    UpdateDeliveryIntf::deliverModificationEvent(t.id(), change);
                    if (round > 0) {
                        // Only this writer deletes its own N objects, so the one from the round
                        // before is still stored here. After the last round just N0-119 and N1-119
                        // remain.
                        RepositoryObject* previous =
                            RepositoryQueryIntf::getInstance(oidOf(name("N", w, round - 1)), false);
                        if (previous != nullptr)
                            UpdateDeliveryIntf::deliverDeletionEvent(t.id(), previous);
                    }
                    UpdateDeliveryIntf::deliverInformationalEvent(t.id(), new EventRecord(oidOf("E")));
                    if (round % 30 == 0)
                        UpdateDeliveryIntf::deliverCreationEvent(t.id(), new PersistentPool(oidOf(name("P", w, round)), system));
                    // Ending explicitly lets the exception of a failed commit reach the handler
                    // below, which counts it and goes on with the next round.
                    t.end();
                } catch (env::QelaException&) {
                    ++failures;
                }
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&, r] {
            while (!stop) {
                // Taken anew in each pass: it keeps the returned pointers usable until the pass
                // ends, and its release gives waiting commits a turn.
                fwk::rep::RepositoryReadLock readLock;
                for (RepositoryObject* obj : take(RepositoryQueryIntf::getAllObjectsByType(typeid(TestComponent))))
                    valueOfKey1(obj);
                for (RepositoryObject* obj :
                     take(RepositoryQueryIntf::getObjectsByAttribute(ValueAttribute(static_cast<long long>(r)), 1,
                                                                     typeid(TestComponent))))
                    valueOfKey1(obj);
                for (RepositoryObject* job : take(RepositoryQueryIntf::getJobs(system)))
                    job->getAttribute(2);
                RepositoryQueryIntf::toStr("summary_only");
            }
        });
    }
    threads.emplace_back([&] {
        RecordingListener churn("churn");
        while (!stop) {
            EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(TestComponent).name(), &churn, "");
            std::this_thread::yield();
            // Removal ignores the type name given and takes the registration made above. As each
            // pass ends with it, the listener is never registered when it goes out of scope.
            EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &churn);
        }
    });
    threads.emplace_back([&] {
        std::mt19937 random(7);
        while (!stop) {
            // Monitor passes besides the monitor thread's own first pass.
            fwk::job::BackgroundJobMonitor::refreshJobs();
            {
                // The hold ends with this block, before the monitor calls that follow, since a
                // transaction cannot be started under a read hold.
                fwk::rep::RepositoryReadLock readLock;
                std::vector<RepositoryObject*> jobs = take(RepositoryQueryIntf::getJobs(system));
                // Expired jobs can leave the list empty, and a remainder by zero would be
                // undefined.
                if (!jobs.empty())
                    static_cast<TestJob*>(jobs[random() % jobs.size()])->expired = true;
            }
            fwk::job::BackgroundJobMonitor::checkJobsForExpiration();
            fwk::rep::RepositoryManagementIntf::persist();
        }
    });
    for (int w = 0; w < 2; ++w)
        threads[w].join();
    // Set only after the writers, threads 0 and 1, have finished. The remaining threads loop until
    // they see it, so joining them earlier would hang.
    stop = true;
    for (std::size_t i = 2; i < threads.size(); ++i)
        threads[i].join();
    fwk::job::BackgroundJobMonitor::terminate();
    // The listener lives on this stack frame and must be removed before the test returns.
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &listener);

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(listener.calls.load(), 0);
    // Every writer's last object stands; the store is consistent enough to be written and restored.
    for (int w = 0; w < 2; ++w)
        EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf(name("N", w, ROUNDS - 1)), false), nullptr);
    restart();
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("SYS"), false), nullptr);
    // Rounds 0, 30, 60 and 90 each created a pool, for two writers: 4 * 2 = 8.
    EXPECT_EQ(take(RepositoryQueryIntf::getAllObjectsByType(typeid(PersistentPool))).size(), 8u);
}

} // namespace
} // namespace reptest
