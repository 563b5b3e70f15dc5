// Objects refreshed in place while other threads read them: every read gives a value the object
// held, and nothing touches freed memory (run under AddressSanitizer and ThreadSanitizer). Job
// numbers taken concurrently are distinct.

#include "FakeRepository.h"
#include "TestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace fwk::dtype;

namespace dtypetest {

// A job that refreshes itself the way job classes do: by replacing its attributes in place.
class RefreshingJob : public JobComponent {
public:
    RefreshingJob(OID oid, TopLevelSystem* system) : JobComponent(oid, system), m_Round(0) { refresh(); }

    bool isVolatile() override { return true; }

    RepositoryObject* refresh() override {
        long long const round = ++m_Round;
        addAttribute(0, new IntegralValue(round));
        addAttribute(1, new StringValue(("value-" + std::to_string(round)).c_str()));
        CollectionAttribute* members = new CollectionAttribute();
        for (int i = 0; i < 3; ++i)
            members->addElement(new IntegralValue(round));
        addAttribute(2, members);
        TupleAttribute* record = new TupleAttribute();
        record->addElement(0, new IntegralValue(round));
        record->addElement(1, new StringValue("state"));
        addAttribute(3, record);
        return this;
    }

private:
    std::atomic<long long> m_Round;
};

} // namespace dtypetest

namespace {

constexpr int REFRESHES = 1500;
constexpr int READERS = 3;
constexpr int READS = 1500;

bool inRange(long long v) { return v >= 1 && v <= REFRESHES + 1; }

TEST(ConcurrentRefreshTest, ReadsAreSafeAgainstReplacement) {
    TopLevelSystem controller(OID("ctl", 3));
    dtypetest::RefreshingJob job(OID("job", 3), &controller);
    std::atomic<bool> start(false);
    std::atomic<int> badValues(0);

    std::thread writer([&] {
        while (!start.load()) std::this_thread::yield();
        for (int i = 0; i < REFRESHES; ++i)
            job.refresh();
    });

    std::vector<std::thread> readers;
    for (int r = 0; r < READERS; ++r) {
        readers.emplace_back([&, r] {
            while (!start.load()) std::this_thread::yield();
            for (int i = 0; i < READS; ++i) {
                // Typed getters: the value is read under the object's mutex.
                if (!inRange(job.getValueAttributeInt(0)))
                    ++badValues;
                if (job.getValueAttributeStr(1).compare(0, 6, "value-") != 0)
                    ++badValues;
                if (!inRange(std::stoll(job.getValueAttributeIntStr(0))))
                    ++badValues;
                // Pointers handed out stay valid while the writer replaces the attribute.
                ValueAttribute* text = job.getValueAttribute(1);
                if (text == nullptr || text->getStrValue(false).compare(0, 6, "value-") != 0)
                    ++badValues;
                CollectionAttribute* members = job.getCollectionAttribute(2);
                CollectionIterator it = members->iterator();
                while (it.hasNext()) {
                    ValueAttribute* member = it.nextValue();
                    if (member == nullptr || !inRange(member->getIntValue()))
                        ++badValues;
                }
                TupleAttribute* record = dynamic_cast<TupleAttribute*>(job.getAttribute(3));
                if (record == nullptr || !inRange(record->getIntValue(0)))
                    ++badValues;
                switch ((i + r) % 3) {
                case 0: {
                    std::string const dump = job.toStr(0);
                    if (dump.find("  1: : value-") == std::string::npos)
                        ++badValues;
                    break;
                }
                case 1: {
                    std::unique_ptr<Component> copy(job.deepCopy(false));
                    if (!inRange(copy->getValueAttributeInt(0)))
                        ++badValues;
                    break;
                }
                default: {
                    ValueAttribute* number = job.getValueAttributePermissive(0);
                    if (number == nullptr || !inRange(number->getIntValue()))
                        ++badValues;
                }
                }
            }
        });
    }
    start.store(true);
    writer.join();
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(0, badValues.load());
    EXPECT_EQ(REFRESHES + 1, job.getValueAttributeInt(0));
    // No reader is left: what the replacements retired can go now.
    job.releaseRetiredAttributes();
    EXPECT_EQ("value-" + std::to_string(REFRESHES + 1), job.getValueAttributeStr(1));
}

// A refresh that replaces two attributes under one hold (a batch), read under one hold
// (ScalarReads) by other threads: each reader sees both values of one refresh, never the number
// of one and the text of another, and nothing freed (the replaced attributes were never handed
// out, so they are freed at once).
TEST(ConcurrentRefreshTest, OneHoldReadsOneRefresh) {
    TopLevelSystem drive(OID("drv", 3));
    auto refresh = [&drive](long long round) {
        RepositoryObject::AttributeBatch batch(drive);
        batch.add(0, new IntegralValue(round));
        batch.add(1, new StringValue(std::to_string(round).c_str()));
    };
    refresh(1);
    std::atomic<bool> start(false);
    std::atomic<int> torn(0);
    std::thread writer([&] {
        while (!start.load()) std::this_thread::yield();
        for (int round = 2; round <= REFRESHES + 1; ++round)
            refresh(round);
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < READERS; ++r) {
        readers.emplace_back([&] {
            while (!start.load()) std::this_thread::yield();
            for (int i = 0; i < READS; ++i) {
                RepositoryObject::ScalarReads reads(drive);
                long long const number = reads.integer(0);
                if (!inRange(number) || reads.text(1) != std::to_string(number) || !reads.has(1))
                    ++torn;
            }
        });
    }
    start.store(true);
    writer.join();
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(0, torn.load());
    EXPECT_EQ(REFRESHES + 1, drive.getValueAttributeInt(0));
    EXPECT_EQ(0u, drive.retiredCountForTesting());
}

TEST(ConcurrentJobCounterTest, NumbersAreDistinct) {
    dtypetest::FakeRepository repository;
    TopLevelSystem controller(OID("ctl", 3));
    JobComponent held(OID("j", 1), &controller);
    held.addAttribute(JOB_ID_KEY, new IntegralValue(4));
    repository.addSystem(&controller);
    repository.addJob(&controller, &held);
    JobComponent::setJobCounterForTest(0);

    constexpr int THREADS = 4;
    constexpr int CALLS = 300;
    std::vector<std::vector<unsigned long long>> taken(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < CALLS; ++i) {
                taken[t].push_back(JobComponent::getJobCounter());
                // Job refreshes raise the counter at the same time.
                JobComponent::updateJobCounter(i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::set<unsigned long long> distinct;
    for (auto const& numbers : taken) {
        for (unsigned long long n : numbers) {
            EXPECT_GE(n, 5u);
            distinct.insert(n);
        }
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_LT(numbers[i - 1], numbers[i]);  // never goes back
    }
    EXPECT_EQ(static_cast<std::size_t>(THREADS * CALLS), distinct.size());
    JobComponent::setJobCounterForTest(0);
}

} // namespace
