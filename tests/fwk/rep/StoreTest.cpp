// The store and its queries, the updates and deletion, attribute indexes and queries, the text
// dumps, and the event value types.

#include "tests/fwk/rep/RepTestSupport.h"

#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponentAttributes.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/ObjectEventSet.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Index.h"
#include "fwk/rep/KeepRules.h"
#include "fwk/rep/Repository.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <typeinfo>

namespace reptest {
namespace {

using fwk::dtype::IntegralValue;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::ValueAttribute;
using fwk::dvapi::UpdateDeliveryIntf;
using fwk::dvapi::UpdateTransaction;
using fwk::rep::Repository;
using fwk::rep::RepositoryQueryIntf;

TestComponent* component(std::string const& oid, fwk::dtype::TopLevelSystem* system, long long value) {
    auto* obj = new TestComponent(oidOf(oid), system);
    obj->addAttribute(1, new IntegralValue(value));
    return obj;
}

class StoreTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        m_A = new TestSystem(oidOf("A"));
        m_B = new TestSystem(oidOf("B"));
        commitCreation(m_A);
        commitCreation(m_B);
    }
    TestSystem* m_A = nullptr;
    TestSystem* m_B = nullptr;
};

TEST_F(StoreTest, QueriesByOidTypeAndSystem) {
    auto* vol = new VolatileComponent(oidOf("V"), m_A);
    {
        UpdateTransaction t;
        for (char const* oid : {"A2", "A1"})
            UpdateDeliveryIntf::deliverCreationEvent(t.id(), component(oid, m_A, 1));
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), component("B1", m_B, 1));
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), vol);
    }
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("nothing"), true), nullptr);
    int before = vol->refreshes;
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("V"), false), vol);
    EXPECT_EQ(vol->refreshes, before);
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("V"), true), vol);
    EXPECT_EQ(vol->refreshes, before + 1);

    // Over all systems: system by system, each in OID order; the system map's order is by
    // address, so compare as per-system runs.
    std::vector<std::string> all = oidsOf(take(RepositoryQueryIntf::getAllObjectsByType(typeid(TestComponent))));
    std::vector<std::string> aFirst{"A1", "A2", "B1"}, bFirst{"B1", "A1", "A2"};
    EXPECT_TRUE(all == aFirst || all == bFirst);
    EXPECT_EQ(oidsOf(take(RepositoryQueryIntf::getAllObjectsByType(m_A, typeid(TestComponent)))),
              (std::vector<std::string>{"A1", "A2"}));
    // A copy of a stored system (same OID, other address) finds the stored system's objects.
    TestSystem copyOfA(oidOf("A"));
    EXPECT_EQ(oidsOf(take(RepositoryQueryIntf::getAllObjectsByType(&copyOfA, typeid(TestComponent)))),
              (std::vector<std::string>{"A1", "A2"}));
    TestSystem stranger(oidOf("Z"));
    EXPECT_EQ(failureOf([&] { take(RepositoryQueryIntf::getAllObjectsByType(&stranger, typeid(TestComponent))); }),
              "System Map entry not found|5A");
    EXPECT_EQ(failureOf([&] { take(RepositoryQueryIntf::getAllObjectsByType(nullptr, typeid(TestComponent))); }),
              "tls Object is NULL|");
    EXPECT_TRUE(take(RepositoryQueryIntf::getAllObjectsByType(m_A, "no such type")).empty());
    // A system is a member of its own type.
    EXPECT_EQ(oidsOf(take(RepositoryQueryIntf::getAllObjectsByType(typeid(TestSystem)))).size(), 2u);
    EXPECT_EQ(take(RepositoryQueryIntf::getAllTopLevelSystems()).size(), 2u);
    auto* repository = Repository::Instance();
    EXPECT_EQ(take(repository->getAllObjectsForTLSImpl(m_A)).size(), 4u);  // A, A1, A2, V
    EXPECT_TRUE(take(repository->getAllObjectsForTLSImpl(&stranger)).empty());
}

TEST_F(StoreTest, OneFailingRefreshDoesNotEndAQuery) {
    auto* failing = new VolatileComponent(oidOf("F1"), m_A);
    auto* fine = new VolatileComponent(oidOf("F2"), m_A);
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), failing);
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), fine);
    }
    failing->failRefresh = true;
    std::vector<RepositoryObject*> listed = take(RepositoryQueryIntf::getAllObjectsByType(typeid(VolatileComponent)));
    EXPECT_EQ(listed, (std::vector<RepositoryObject*>{failing, fine}));
    EXPECT_GT(fine->refreshes, 0);
    failing->addAttribute(1, new IntegralValue(3));
    fine->addAttribute(1, new IntegralValue(3));
    ValueAttribute three(3LL);
    EXPECT_EQ(take(RepositoryQueryIntf::getObjectsByAttribute(three, 1, typeid(VolatileComponent))).size(), 2u);
}

TEST_F(StoreTest, MarkedDeletedObjectsDuringTheirDeletion) {
    TestComponent* doomed = component("D", m_A, 4);
    auto* job = new TestJob(oidOf("J"), m_A);
    job->expired = true;
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), doomed);
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), job);
    }
    std::vector<RepositoryObject*> byType, byAttribute, expired;
    RepositoryObject* byOid = nullptr;
    std::string dump;
    struct Probe : fwk::rep::RepositoryEventListener {
        std::function<void()> body;
        void processDeletionEvent(OID) override { body(); }
    } probe;
    probe.body = [&] {
        byType = take(RepositoryQueryIntf::getAllObjectsByType(typeid(TestComponent)));
        byAttribute = take(RepositoryQueryIntf::getObjectsByAttribute(ValueAttribute(4LL), 1, typeid(TestComponent)));
        expired = take(RepositoryQueryIntf::getAllExpiredObjects());
        byOid = RepositoryQueryIntf::getInstance(oidOf("D"), false);
        dump = RepositoryQueryIntf::toStr("");
    };
    fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener("", &probe, "");
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), doomed);
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), job);
    }
    fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &probe);
    EXPECT_TRUE(byType.empty());
    EXPECT_EQ(byAttribute.size(), 1u);  // attribute queries still list it
    EXPECT_TRUE(expired.empty());
    EXPECT_NE(byOid, nullptr);
    EXPECT_NE(dump.find("    OID = 44***\n"), std::string::npos) << dump;
    EXPECT_TRUE(take(RepositoryQueryIntf::getJobs(m_A)).empty());
}

TEST_F(StoreTest, CreationOfAHeldOidMergesOnlyForPersistentClasses) {
    auto* pool = new PersistentPool(oidOf("P"), m_A);
    pool->addAttribute(1, new IntegralValue(1));
    pool->addAttribute(2, new fwk::dtype::StringValue("kept"));
    commitCreation(pool);
    auto* again = new PersistentPool(oidOf("P"), m_A);
    again->addAttribute(1, new IntegralValue(2));
    commitCreation(again);  // merged; `again` freed by the commit
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("P"), false), pool);
    EXPECT_EQ(valueOfKey1(pool), "2");
    EXPECT_EQ(pool->getValueAttributeStr(2), "kept");
}

TEST_F(StoreTest, JobsAndExpiredObjects) {
    auto* j1 = new TestJob(oidOf("J1"), m_A);
    auto* j2 = new TestJob(oidOf("J2"), m_A);
    auto* failing = new TestJob(oidOf("J3"), m_A);
    commitCreation(j2);
    commitCreation(j1);
    commitCreation(failing);
    EXPECT_EQ(take(RepositoryQueryIntf::getJobs(m_A)), (std::vector<RepositoryObject*>{j2, j1, failing}));
    TestSystem copyOfA(oidOf("A"));
    EXPECT_TRUE(take(RepositoryQueryIntf::getJobs(&copyOfA)).empty());
    j1->expired = true;
    failing->failExpiry = true;
    EXPECT_EQ(take(RepositoryQueryIntf::getAllExpiredObjects()), std::vector<RepositoryObject*>{j1});
    commitDeletion(j2);
    EXPECT_EQ(take(RepositoryQueryIntf::getJobs(m_A)), (std::vector<RepositoryObject*>{j1, failing}));
}

// A system's jobs naming one element (the key their affected element gives), and those of them at
// work (their state below 7), are found without the others; the keys follow a committed change of
// the element or of the state, and a deleted job leaves them.
TEST_F(StoreTest, EveryJobNamingAnElementAndThoseAtWorkAreFoundByItsKey) {
    using fwk::dtype::JOB_AFFECTED_ELEMENT_KEY;
    using fwk::dtype::JOB_STATE_KEY;
    auto job = [](char const* oid, fwk::dtype::TopLevelSystem* system, char const* element, long long state) {
        auto* made = new TestJob(oidOf(oid), system);
        if (element != nullptr)
            made->addAttribute(JOB_AFFECTED_ELEMENT_KEY, new fwk::dtype::StringValue(element));
        if (state >= 0)
            made->addAttribute(JOB_STATE_KEY, new IntegralValue(state));
        return made;
    };
    auto of = [](fwk::dtype::TopLevelSystem* system, char const* key) {
        return oidsOf(take(RepositoryQueryIntf::getActiveJobsOf(system, key)));
    };
    auto all = [](fwk::dtype::TopLevelSystem* system, char const* key) {
        return oidsOf(take(RepositoryQueryIntf::getJobsOf(system, key)));
    };
    for (TestJob* made : {job("J1", m_A, "3", 4), job("J2", m_A, "4", 2), job("J3", m_A, "3", 5),
                          job("JB", m_B, "3", 4), job("DONE", m_A, "3", 7), job("NOSTATE", m_A, "3", -1),
                          job("NOELEMENT", m_A, nullptr, 4)})
        commitCreation(made);
    EXPECT_EQ(of(m_A, "3"), (std::vector<std::string>{"J1", "J3"}));
    EXPECT_EQ(all(m_A, "3"), (std::vector<std::string>{"J1", "J3", "DONE", "NOSTATE"}));
    EXPECT_EQ(of(m_B, "3"), std::vector<std::string>{"JB"});
    EXPECT_EQ(all(m_B, "3"), std::vector<std::string>{"JB"});
    EXPECT_TRUE(of(m_A, "").empty());
    EXPECT_TRUE(all(m_A, "").empty());
    EXPECT_TRUE(of(m_A, "9").empty());
    TestSystem stranger(oidOf("Z"));
    EXPECT_TRUE(of(&stranger, "3").empty());
    EXPECT_TRUE(all(&stranger, "3").empty());

    commitModification(job("J1", m_A, "4", -1));  // another element
    EXPECT_EQ(of(m_A, "3"), std::vector<std::string>{"J3"});
    EXPECT_EQ(of(m_A, "4"), (std::vector<std::string>{"J2", "J1"}));
    EXPECT_EQ(all(m_A, "3"), (std::vector<std::string>{"J3", "DONE", "NOSTATE"}));
    auto* other = new TestJob(oidOf("J2"), m_A);  // a change of another attribute keeps the key
    other->addAttribute(8, new IntegralValue(9));
    commitModification(other);
    commitModification(job("J1", m_A, nullptr, 9));  // finished
    EXPECT_EQ(of(m_A, "4"), std::vector<std::string>{"J2"});
    EXPECT_EQ(all(m_A, "4"), (std::vector<std::string>{"J2", "J1"})) << "a finished job still names its element";
    commitModification(job("DONE", m_A, nullptr, 4));  // at work again
    commitModification(job("J2", m_A, "", -1));  // its element gone
    EXPECT_TRUE(of(m_A, "4").empty());
    EXPECT_EQ(all(m_A, "4"), std::vector<std::string>{"J1"});
    EXPECT_EQ(of(m_A, "3"), (std::vector<std::string>{"J3", "DONE"}));
    EXPECT_EQ(all(m_A, "3"), (std::vector<std::string>{"J3", "DONE", "NOSTATE"})) << "a state change keeps the order";
    commitDeletion(RepositoryQueryIntf::getInstance(oidOf("J3"), false));
    EXPECT_EQ(of(m_A, "3"), std::vector<std::string>{"DONE"});
    EXPECT_EQ(all(m_A, "3"), (std::vector<std::string>{"DONE", "NOSTATE"}));
    EXPECT_EQ(of(m_B, "3"), std::vector<std::string>{"JB"});
    EXPECT_EQ(take(RepositoryQueryIntf::getJobs(m_A)).size(), 5u);
}

TEST_F(StoreTest, RemovingASystemTakesItsObjectsAndIndexes) {
    commitCreation(component("A1", m_A, 1));
    commitCreation(component("B1", m_B, 1));
    commitCreation(new TestJob(oidOf("AJ"), m_A));
    take(RepositoryQueryIntf::getObjectsByAttribute(ValueAttribute(1LL), 1, typeid(TestComponent)));
    commitDeletion(m_A);
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("A1"), false), nullptr);
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("AJ"), false), nullptr);
    EXPECT_EQ(oidsOf(take(RepositoryQueryIntf::getAllObjectsByType(typeid(TestComponent)))),
              std::vector<std::string>{"B1"});
    EXPECT_EQ(take(RepositoryQueryIntf::getAllTopLevelSystems()).size(), 1u);
    EXPECT_NE(RepositoryQueryIntf::toStr("summary_only").find("  SystemMap: size = 1\n"), std::string::npos);
}

// The change count of a class moves with every commit that enters, changes or removes one of its
// objects, however the change is handed (an object of another class under its OID, a merge into
// a restored object, its whole system removed), and with a restart; a commit of another class
// leaves it. PersistentPool and TestComponent have counters of their own.
TEST_F(StoreTest, AClassChangeCountMovesWithItsOwnObjectsOnly) {
    auto pool = [&](long long value) {
        auto* obj = new PersistentPool(oidOf("P"), m_A);
        obj->addAttribute(1, new IntegralValue(value));
        return obj;
    };
    struct Step {
        char const* name;
        std::function<void()> commit;
        bool poolMoves;
        bool componentMoves;
    } const steps[] = {
        {"a component made", [&] { commitCreation(component("C", m_A, 1)); }, false, true},
        {"a component changed", [&] { commitModification(component("C", m_A, 2)); }, false, true},
        {"a pool made", [&] { commitCreation(pool(1)); }, true, false},
        {"a pool made again merges", [&] { commitCreation(pool(2)); }, true, false},
        {"a pool changed", [&] { commitModification(pool(3)); }, true, false},
        {"a pool changed through a component under its OID",
         [&] { commitModification(component("P", m_A, 4)); }, true, true},
        {"a system made", [&] { commitCreation(new TestSystem(oidOf("S"))); }, false, false},
        {"a component removed", [&] { commitDeletion(RepositoryQueryIntf::getInstance(oidOf("C"), false)); },
         false, true},
        {"a pool removed through a component under its OID",
         [&] { commitDeletion(new TestComponent(oidOf("P"), m_A)); }, true, true},
        {"a pool made on B", [&] { commitCreation(new PersistentPool(oidOf("BP"), m_B)); }, true, false},
        {"the system of a pool removed", [&] { commitDeletion(m_B); }, true, true},
        {"a restart", [&] { restart(); }, true, true},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        std::uint64_t const pools = Repository::changeCountOf(typeid(PersistentPool));
        std::uint64_t const components = Repository::changeCountOf(typeid(TestComponent));
        step.commit();
        EXPECT_EQ(step.poolMoves, Repository::changeCountOf(typeid(PersistentPool)) != pools);
        EXPECT_EQ(step.componentMoves, Repository::changeCountOf(typeid(TestComponent)) != components);
    }
}

TEST_F(StoreTest, ModificationKeepsIndexesCurrent) {
    commitCreation(component("X", m_A, 1));
    commitCreation(component("Y", m_A, 1));
    auto query = [&](long long value) {
        return oidsOf(take(RepositoryQueryIntf::getObjectsByAttribute(m_A, ValueAttribute(value), 1,
                                                                      typeid(TestComponent))));
    };
    EXPECT_EQ(query(1), (std::vector<std::string>{"X", "Y"}));
    commitModification(component("X", m_A, 2));
    EXPECT_EQ(query(1), std::vector<std::string>{"Y"});
    EXPECT_EQ(query(2), std::vector<std::string>{"X"});
    EXPECT_TRUE(query(3).empty());
    // A later creation enters the index; the deletion leaves it.
    commitCreation(component("Z", m_A, 2));
    EXPECT_EQ(query(2), (std::vector<std::string>{"X", "Z"}));
    commitDeletion(RepositoryQueryIntf::getInstance(oidOf("X"), false));
    EXPECT_EQ(query(2), std::vector<std::string>{"Z"});
    EXPECT_NE(RepositoryQueryIntf::toStr("summary_only").find("IndexMap size = 1, IndexTypeMap size = 1"),
              std::string::npos);
}

TEST_F(StoreTest, ObjectsWithoutTheAttributeStayOutOfTheIndex) {
    commitCreation(new TestComponent(oidOf("BARE"), m_A));
    auto* tuple = new TestComponent(oidOf("TUPLE"), m_A);
    tuple->addAttribute(1, new fwk::dtype::CollectionAttribute());
    commitCreation(tuple);
    commitCreation(component("HAS", m_A, 5));
    auto query = [&](long long value) {
        return oidsOf(take(RepositoryQueryIntf::getObjectsByAttribute(ValueAttribute(value), 1, typeid(TestComponent))));
    };
    EXPECT_EQ(query(5), std::vector<std::string>{"HAS"});
    // With the index in place, creating another object without the attribute still works, and
    // an object that gains it later is found.
    commitCreation(new TestComponent(oidOf("LATER"), m_A));
    commitModification(component("LATER", m_A, 5));
    EXPECT_EQ(query(5), (std::vector<std::string>{"HAS", "LATER"}));
}

TEST_F(StoreTest, AFailedIndexBuildIsDiscarded) {
    commitCreation(component("N", m_A, 1));
    auto* text = new TestComponent(oidOf("T"), m_A);
    text->addAttribute(1, new fwk::dtype::StringValue("one"));
    commitCreation(text);
    // Integers and texts cannot be ordered together: the build fails and leaves no index.
    std::string failure = failureOf([&] {
        take(RepositoryQueryIntf::getObjectsByAttribute(m_A, ValueAttribute(1LL), 1, typeid(TestComponent)));
    });
    EXPECT_FALSE(failure.empty());
    EXPECT_NE(RepositoryQueryIntf::toStr("").find("IndexMap size = 0, IndexTypeMap size = 0"), std::string::npos);
    // Once the odd object is gone, the next query builds a sound index.
    commitDeletion(text);
    EXPECT_EQ(take(RepositoryQueryIntf::getObjectsByAttribute(m_A, ValueAttribute(1LL), 1, typeid(TestComponent))).size(),
              1u);
}

// A query over every system answers each system's objects of the value in turn, through each
// system's own index (built on the first query that finds none), as the queries of the systems
// one by one do; a system whose index cannot be built fails the whole query until the odd object
// is gone.
TEST_F(StoreTest, AQueryOverEverySystemAnswersEachSystemsIndexInTurn) {
    commitCreation(component("X1", m_A, 1));
    commitCreation(component("X2", m_A, 2));
    commitCreation(component("Y2", m_B, 1));
    commitCreation(component("Y1", m_B, 1));
    auto everywhere = [](long long value) {
        return oidsOf(take(RepositoryQueryIntf::getObjectsByAttribute(ValueAttribute(value), 1, typeid(TestComponent))));
    };
    auto within = [](fwk::dtype::TopLevelSystem* system, long long value) {
        return oidsOf(
            take(RepositoryQueryIntf::getObjectsByAttribute(system, ValueAttribute(value), 1, typeid(TestComponent))));
    };
    // A text among the integers of one system: its index cannot be built, and the first query fails.
    auto* text = new TestComponent(oidOf("T"), m_B);
    text->addAttribute(1, new fwk::dtype::StringValue("one"));
    commitCreation(text);
    EXPECT_FALSE(failureOf([&] { everywhere(1); }).empty());
    commitDeletion(text);
    // The system map's order is by address: compare as per-system runs.
    auto runs = [&](long long value) {
        std::vector<std::string> aFirst = within(m_A, value);
        std::vector<std::string> const b = within(m_B, value);
        std::vector<std::string> bFirst = b;
        bFirst.insert(bFirst.end(), aFirst.begin(), aFirst.end());
        aFirst.insert(aFirst.end(), b.begin(), b.end());
        return std::make_pair(aFirst, bFirst);
    };
    struct Row {
        const char* name;
        long long value;
        std::size_t found;
    } const rows[] = {{"in both systems", 1, 3}, {"in one system", 2, 1}, {"in none", 3, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> const all = everywhere(row.value);
        EXPECT_EQ(row.found, all.size());
        auto const [aFirst, bFirst] = runs(row.value);
        EXPECT_TRUE(all == aFirst || all == bFirst);
    }
    EXPECT_EQ(within(m_B, 1), (std::vector<std::string>{"Y1", "Y2"}));
    // The indexes the query built follow the commits after it.
    commitCreation(component("Y3", m_B, 2));
    std::vector<std::string> const two = everywhere(2);
    EXPECT_TRUE(two == (std::vector<std::string>{"X2", "Y3"}) || two == (std::vector<std::string>{"Y3", "X2"}));
}

TEST_F(StoreTest, AttributeQueryChecksAndIndexSharing) {
    commitCreation(component("X", m_A, 1));
    commitCreation(component("Y", m_B, 1));
    EXPECT_EQ(failureOf([&] {
                  take(RepositoryQueryIntf::getObjectsByAttribute(nullptr, ValueAttribute(1LL), 1, typeid(TestComponent)));
              }),
              "Invalid TLS pointer|");
    TestSystem copyOfA(oidOf("A"));
    EXPECT_EQ(take(RepositoryQueryIntf::getObjectsByAttribute(&copyOfA, ValueAttribute(1LL), 1, typeid(TestComponent))).size(),
              1u);
    // Over all systems: one index per system, built on first use, reused afterwards.
    EXPECT_EQ(take(RepositoryQueryIntf::getObjectsByAttribute(ValueAttribute(1LL), 1, typeid(TestComponent))).size(), 2u);
    take(RepositoryQueryIntf::getObjectsByAttribute(ValueAttribute(1LL), 1, typeid(TestComponent)));
    std::string dump = RepositoryQueryIntf::toStr("summary_only");
    std::size_t count = 0;
    for (std::size_t at = dump.find("IndexMap size = 1,"); at != std::string::npos; at = dump.find("IndexMap size = 1,", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST(IndexTest, EntriesAndDump) {
    fwk::rep::Index index(7, "T");
    ValueAttribute three(3LL), four(4LL);
    index.putOID(three, oidOf("b"));
    index.putOID(three, oidOf("a"));
    index.putOID(three, oidOf("a"));
    EXPECT_EQ(index.getIndexSize(), 1);
    EXPECT_EQ(index.getOidSet(three)->size(), 2u);
    EXPECT_EQ(index.toStr(0, "summary_only"), "      Type = T, Key = 7");
    EXPECT_EQ(index.toStr(0, ""), "      Type = T, Key = 7\n        Val = 3\n          OID = 61\n          OID = 62\n");
    index.putOID(four, oidOf("c"));
    index.deleteEntry(four, oidOf("x"));   // not under that value: nothing
    index.deleteEntry(four, oidOf("c"));
    EXPECT_EQ(index.getOidSet(four), nullptr);
    EXPECT_EQ(index.getIndexSize(), 1);
    fwk::dtype::StringValue text("t");
    EXPECT_THROW(index.putOID(text, oidOf("d")), env::QelaException);
    EXPECT_EQ(index.getIndexSize(), 1);
    index.deleteAllEntries();
    EXPECT_EQ(index.getIndexSize(), 0);
    EXPECT_EQ(index.getKey(), 7);
    EXPECT_EQ(index.toStr(0, ""), "      Type = T, Key = 7\n");
}

TEST_F(StoreTest, RepositoryDump) {
    commitCreation(component("C", m_A, 1));
    std::string dump = RepositoryQueryIntf::toStr("");
    EXPECT_EQ(dump.find("Repository Dump: \n  InstanceMap: size = 3\n    OID = 41\n    OID = 42\n    OID = 43\n"
                        "  SystemMap: size = 2\n"),
              0u)
        << dump;
    EXPECT_NE(dump.find("  TypeMap: size = 2\n    Type = " + std::string(typeid(TestSystem).name()) +
                        "\n      OID = 41\n    Type = " + std::string(typeid(TestComponent).name()) +
                        "\n      OID = 43\n"),
              std::string::npos)
        << dump;
    std::string summary = RepositoryQueryIntf::toStr("summary_only");
    EXPECT_EQ(summary.find("Repository Dump: summary_only\n  InstanceMap: size = 3\n  SystemMap: size = 2\n    TLS: 0x"),
              0u)
        << summary;
    EXPECT_EQ(summary.find("    Type = "), std::string::npos);
    EXPECT_EQ(RepositoryQueryIntf::toStr("typemap_only"), "");
    // asctime layout without its line end.
    EXPECT_EQ(Repository::time2Str(0).size(), 24u);
}

// ---- keep rules: what one system keeps of a family of objects ----

// A pool of a family with a keep rule: key 2 "running" may not go, key 3 is its start time.
class KeptPool : public PersistentPool {
public:
    KeptPool() = default;
    KeptPool(OID oid, fwk::dtype::TopLevelSystem* system, long long start, bool running = false)
        : PersistentPool(oid, system) {
        addAttribute(2, new fwk::dtype::StringValue(running ? "running" : "done"));
        addAttribute(3, new IntegralValue(start));
    }
};

bool keptPoolMayGo(RepositoryObject& pool) { return pool.getValueAttributeStr(2) != "running"; }
// Expired a hundred units after its start, the new pool's start being now.
bool keptPoolExpired(RepositoryObject& pool, RepositoryObject& made) {
    return made.getValueAttributeInt(3) - pool.getValueAttributeInt(3) >= 100;
}

fwk::rep::KeepRule const KEPT_POOLS{"kept pools", 3, &fwk::rep::keptClassOf<KeptPool>,
                                    &fwk::rep::keptObjectsOf<KeptPool>, &keptPoolMayGo, &keptPoolExpired,
                                    nullptr};

// A kept pool of a family whose running ones count against the bound while they stay.
class CountedPool : public KeptPool {
public:
    using KeptPool::KeptPool;
};
bool countedPoolCounts(RepositoryObject&) { return true; }
fwk::rep::KeepRule const COUNTED_POOLS{"counted pools", 3, &fwk::rep::keptClassOf<CountedPool>,
                                       &fwk::rep::keptObjectsOf<CountedPool>, &keptPoolMayGo, nullptr,
                                       &countedPoolCounts};

// KeptPool restores from the file like the support's classes.
bool const g_KeptPoolRestores = [] {
    extraObjectFactory = [](std::string const& typeName) -> RepositoryObject* {
        return typeName == typeid(KeptPool).name() ? new KeptPool() : nullptr;
    };
    return true;
}();

class KeepRulesTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        fwk::rep::registerKeepRule(KEPT_POOLS);
        fwk::rep::registerKeepRule(KEPT_POOLS);  // once is what counts
        fwk::rep::registerKeepRule(COUNTED_POOLS);
        m_S = new PersistentSystem(oidOf("S"));
        commitCreation(m_S);
    }
    PersistentSystem* system() {
        return dynamic_cast<PersistentSystem*>(RepositoryQueryIntf::getInstance(oidOf("S"), false));
    }
    // The system's kept pools (of `type`), as their OIDs in the order they entered.
    std::vector<std::string> kept(fwk::dtype::TopLevelSystem* of = nullptr, const std::type_info& type = typeid(KeptPool)) {
        std::vector<RepositoryObject*> pools =
            take(RepositoryQueryIntf::getAllObjectsByType(of != nullptr ? of : system(), type));
        std::stable_sort(pools.begin(), pools.end(), [](RepositoryObject* a, RepositoryObject* b) {
            return a->enteredOrder() < b->enteredOrder();
        });
        return oidsOf(pools);
    }
    PersistentSystem* m_S = nullptr;
};

TEST_F(KeepRulesTest, ACreationBeyondTheBoundTakesTheOnesEnteredLongestAgoWithIt) {
    std::vector<const fwk::rep::KeepRule*> const rules = fwk::rep::keepRules();
    EXPECT_EQ(1, std::count(rules.begin(), rules.end(), &KEPT_POOLS));
    RecordingListener listener("L");
    fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(KeptPool).name(), &listener, "");
    // Entered in this order, whatever their OIDs: the one entered longest ago goes first.
    for (char const* oid : {"P5", "P1", "P4", "P2", "P3"})
        commitCreation(new KeptPool(oidOf(oid), system(), 10));
    EXPECT_EQ(kept(), (std::vector<std::string>{"P4", "P2", "P3"}));
    std::vector<std::string> const lines = listener.lines();
    fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener(typeid(KeptPool).name(), &listener);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](std::string const& line) { return line.find(" deleted ") != std::string::npos; }),
              2)
        << ::testing::PrintToString(lines);
    // The deletions are commits like any other: the file and its journal restore the three, in
    // the file's order, as entered before any new one.
    restart();
    EXPECT_EQ(kept(), (std::vector<std::string>{"P2", "P3", "P4"}));
    commitCreation(new KeptPool(oidOf("P6"), system(), 10));
    EXPECT_EQ(kept(), (std::vector<std::string>{"P3", "P4", "P6"}));
}

TEST_F(KeepRulesTest, ObjectsThatMayNotGoNeitherCountNorGoAndExpiredOnesGoFirst) {
    commitCreation(new KeptPool(oidOf("R1"), system(), 0, true));
    commitCreation(new KeptPool(oidOf("R2"), system(), 0, true));
    for (char const* oid : {"A", "B", "C", "D"})
        commitCreation(new KeptPool(oidOf(oid), system(), 50));
    EXPECT_EQ(kept(), (std::vector<std::string>{"R1", "R2", "B", "C", "D"}));
    // A hundred units on, every one that may go has expired; running ones stay.
    commitCreation(new KeptPool(oidOf("E"), system(), 150));
    EXPECT_EQ(kept(), (std::vector<std::string>{"R1", "R2", "E"}));
    // A running new one counts for nothing either.
    for (char const* oid : {"F", "G", "H"})
        commitCreation(new KeptPool(oidOf(oid), system(), 150));
    commitCreation(new KeptPool(oidOf("R3"), system(), 150, true));
    EXPECT_EQ(kept(), (std::vector<std::string>{"R1", "R2", "F", "G", "H", "R3"}));
}

// Those that may not go but count while kept (a running job) never go, and leave room for
// themselves, the new ones included: once they may go, the bound still holds.
TEST_F(KeepRulesTest, ObjectsThatCountWhileKeptNeverGoAndKeepRoomForThemselves) {
    auto counted = [&] { return kept(nullptr, typeid(CountedPool)); };
    commitCreation(new CountedPool(oidOf("R1"), system(), 0, true));
    for (char const* oid : {"A", "B", "C"})
        commitCreation(new CountedPool(oidOf(oid), system(), 0));
    EXPECT_EQ(counted(), (std::vector<std::string>{"R1", "B", "C"}));
    // A new running one takes the room of the one that may go kept longest.
    commitCreation(new CountedPool(oidOf("R2"), system(), 0, true));
    EXPECT_EQ(counted(), (std::vector<std::string>{"R1", "C", "R2"}));
    // More running ones than the bound: every one that may go goes, the running ones stay.
    commitCreation(new CountedPool(oidOf("R3"), system(), 0, true));
    commitCreation(new CountedPool(oidOf("R4"), system(), 0, true));
    EXPECT_EQ(counted(), (std::vector<std::string>{"R1", "R2", "R3", "R4"}));
    // Once they have finished, the next creation brings them down to the bound.
    for (char const* oid : {"R1", "R2", "R3", "R4"}) {
        auto* change = new CountedPool(oidOf(oid), system(), 0);
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverModificationEvent(t.id(), change);
    }
    commitCreation(new CountedPool(oidOf("D"), system(), 0));
    EXPECT_EQ(counted(), (std::vector<std::string>{"R3", "R4", "D"}));
    EXPECT_EQ(kept(), std::vector<std::string>{}) << "the other family keeps its own";
}

TEST_F(KeepRulesTest, OneTransactionCountsWhatItMakesAndDeletesAndOtherSystemsKeepTheirOwn) {
    auto* other = new PersistentSystem(oidOf("T"));
    commitCreation(other);
    for (char const* oid : {"T1", "T2", "T3"})
        commitCreation(new KeptPool(oidOf(oid), other, 10));
    commitCreation(new KeptPool(oidOf("S1"), system(), 10));
    commitCreation(new KeptPool(oidOf("S2"), system(), 10));
    {
        // Made together: the stored ones go as the new ones need room; the new ones themselves
        // are not stored yet, so the transaction may end above the bound.
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), RepositoryQueryIntf::getInstance(oidOf("S1"), false));
        for (char const* oid : {"N1", "N2", "N3", "N4"})
            UpdateDeliveryIntf::deliverCreationEvent(t.id(), new KeptPool(oidOf(oid), system(), 10));
    }
    EXPECT_EQ(kept(), (std::vector<std::string>{"N1", "N2", "N3", "N4"}));
    commitCreation(new KeptPool(oidOf("N5"), system(), 10));
    EXPECT_EQ(kept(), (std::vector<std::string>{"N3", "N4", "N5"}));
    EXPECT_EQ(kept(other), (std::vector<std::string>{"T1", "T2", "T3"}));
    // A creation merging into a stored object of its OID takes nothing else with it.
    commitCreation(new KeptPool(oidOf("N5"), system(), 10));
    EXPECT_EQ(kept(), (std::vector<std::string>{"N3", "N4", "N5"}));
}

// The rule of a system's jobs, as the storage layer's: a finished job (state 7 or above) may go
// and expires a hundred seconds after its start, a running one may go once its element is gone
// (key 9 "gone"), and every one counts. Twice: answered from the repository's census of the jobs,
// and by the walk of every job, whose answer is the census's to match.
constexpr long long NO_VALUE = std::numeric_limits<long long>::min();
constexpr unsigned long long JOB_SPAN = 100;

long long censusInteger(RepositoryObject& job, int key) {
    auto* value = dynamic_cast<ValueAttribute*>(job.getAttribute(key));
    return value != nullptr && value->getKind() == ValueAttribute::KIND_INTEGER ? value->getIntValue() : NO_VALUE;
}
bool censusJobMayGo(RepositoryObject& job) {
    long long const state = censusInteger(job, fwk::dtype::JOB_STATE_KEY);
    if (state == NO_VALUE)
        return false;
    auto* gone = dynamic_cast<ValueAttribute*>(job.getAttribute(9));
    return state >= 7 || (gone != nullptr && gone->getStrValue(false) == "gone");
}
bool censusJobExpired(RepositoryObject& job, RepositoryObject& made) {
    long long const start = censusInteger(job, fwk::dtype::JOB_START_TIME_KEY);
    long long const now = censusInteger(made, fwk::dtype::JOB_START_TIME_KEY);
    return start != NO_VALUE && now != NO_VALUE && static_cast<unsigned long long>(now - start) >= JOB_SPAN;
}
bool censusJobCounts(RepositoryObject&) { return true; }
fwk::rep::RepositoryObjectList* censusJobsOf(fwk::dtype::TopLevelSystem* system) {
    return RepositoryQueryIntf::getJobs(system);
}
fwk::rep::KeepRule const WALKED_JOBS{"walked jobs", 4, &fwk::rep::keptClassOf<PersistentJob>, &censusJobsOf,
                                     &censusJobMayGo, &censusJobExpired, &censusJobCounts};
fwk::rep::KeepRule const CENSUS_JOBS{"census jobs", 4, &fwk::rep::keptClassOf<PersistentJob>, &censusJobsOf,
                                     &censusJobMayGo, &censusJobExpired, &censusJobCounts, JOB_SPAN};

// A job of `system` in `state` started at `start` (NO_VALUE: without the attribute).
PersistentJob* censusJob(char const* oid, fwk::dtype::TopLevelSystem* system, long long state, long long start,
                         bool elementGone = false) {
    auto* job = new PersistentJob(oidOf(oid), system);
    if (state != NO_VALUE)
        job->addAttribute(fwk::dtype::JOB_STATE_KEY, new IntegralValue(state));
    if (start != NO_VALUE)
        job->addAttribute(fwk::dtype::JOB_START_TIME_KEY, new IntegralValue(start));
    if (elementGone)
        job->addAttribute(9, new fwk::dtype::StringValue("gone"));
    return job;
}

// What goes when a job of a system joins it is found from the census of its jobs, without a walk
// of the finished ones, and is what the walk of every job finds, the same jobs in the same order:
// with jobs that expire by their start (before the new one's, after it, without one), running
// ones that stay or may go, jobs deleted in the transaction and made in it, and after the jobs'
// states and starts changed by commits, deletions and a restart that restores them from the file.
TEST_F(KeepRulesTest, TheRuleOfASystemsJobsFindsWhatTheWalkOfEveryJobFinds) {
    auto* jobs = new PersistentSystem(oidOf("J"));
    commitCreation(jobs);
    auto system = [] {
        return dynamic_cast<PersistentSystem*>(RepositoryQueryIntf::getInstance(oidOf("J"), false));
    };
    struct Probe {
        const char* name;
        long long state;  // of the new job
        long long start;
        std::vector<const char*> gone;  // deleted in the transaction
        std::size_t made;               // made in it besides the new one
    };
    std::vector<Probe> const probes = {
        {"a finished one new at 50", 7, 50, {}, 0},
        {"a running one new at 115", 4, 115, {}, 0},
        {"at 160, when most have expired", 4, 160, {}, 0},
        {"at 1000", 7, 1000, {}, 0},
        {"a clock gone back to 0", 4, 0, {}, 0},
        {"a new one without a start", 4, NO_VALUE, {}, 0},
        {"a new one without a state", NO_VALUE, 60, {}, 0},
        {"two deleted and three made in the transaction", 4, 60, {"F2", "R1"}, 3},
        {"one made in the transaction", 7, 110, {}, 1},
    };
    std::size_t nonEmpty = 0;
    auto expectSameAnswers = [&](const char* stage) {
        SCOPED_TRACE(stage);
        for (Probe const& p : probes) {
            SCOPED_TRACE(p.name);
            std::unique_ptr<PersistentJob> made(censusJob("NEW", system(), p.state, p.start));
            std::vector<OID> gone;
            for (const char* oid : p.gone)
                gone.push_back(oidOf(oid));
            std::vector<RepositoryObject*> const walked = fwk::rep::keptObjectsToDelete(WALKED_JOBS, *made, gone, p.made);
            std::vector<RepositoryObject*> const counted = fwk::rep::keptObjectsToDelete(CENSUS_JOBS, *made, gone, p.made);
            EXPECT_EQ(oidsOf(walked), oidsOf(counted));
            nonEmpty += walked.empty() ? 0 : 1;
        }
    };
    // Entered in this order, whatever their OIDs and starts.
    commitCreation(censusJob("F2", system(), 7, 20));
    commitCreation(censusJob("F1", system(), 9, 10));
    commitCreation(censusJob("R1", system(), 4, 30));
    commitCreation(censusJob("G1", system(), 4, 5, true));
    commitCreation(censusJob("F3", system(), 8, NO_VALUE));
    commitCreation(censusJob("F4", system(), 7, 200));
    commitCreation(censusJob("N1", system(), NO_VALUE, 40));
    commitCreation(censusJob("F5", system(), 10, 90));
    commitCreation(censusJob("F6", system(), 7, 95));
    // A start that is no number expires nothing.
    auto* textStart = censusJob("F8", system(), 7, NO_VALUE);
    textStart->addAttribute(fwk::dtype::JOB_START_TIME_KEY, new fwk::dtype::StringValue("soon"));
    commitCreation(textStart);
    expectSameAnswers("as made");
    // Another system's jobs are not this one's.
    auto* other = new PersistentSystem(oidOf("K"));
    commitCreation(other);
    commitCreation(censusJob("K1", other, 7, 0));
    // Commits move jobs: one finishes, one runs again, starts change, one loses its start.
    commitModification(censusJob("R1", system(), 7, NO_VALUE));
    commitModification(censusJob("F6", system(), 4, NO_VALUE));
    commitModification(censusJob("F2", system(), NO_VALUE, 150));
    expectSameAnswers("after changes");
    commitDeletion(RepositoryQueryIntf::getInstance(oidOf("F1"), false));
    commitCreation(censusJob("F7", system(), 7, 112));
    expectSameAnswers("after a deletion");
    restart();
    expectSameAnswers("restored");
    commitModification(censusJob("F4", system(), 7, 100));
    commitDeletion(RepositoryQueryIntf::getInstance(oidOf("G1"), false));
    expectSameAnswers("after a restart, changes and a deletion");
    // The probes let jobs go, as expired ones and beyond the bound alike.
    EXPECT_GT(nonEmpty, probes.size() * 3);
}

// A job whose deletion a dropped commit took back counts again, as it did before: the census
// lists it (finished or not) and the rule of the system's jobs lets the finished one go first to
// make room for a new job, as the walk of every job finds.
TEST_F(KeepRulesTest, AJobWhoseDeletionADroppedCommitTookBackCountsAgain) {
    auto* jobs = new PersistentSystem(oidOf("J"));
    commitCreation(jobs);
    commitCreation(censusJob("F1", jobs, 7, 10));
    commitCreation(censusJob("R1", jobs, 4, 15));
    commitCreation(censusJob("F2", jobs, 7, 20));
    commitCreation(censusJob("F3", jobs, 7, 30));
    commitCreation(new UncopyableComponent(oidOf("U"), jobs));
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), RepositoryQueryIntf::getInstance(oidOf("F1"), false));
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), RepositoryQueryIntf::getInstance(oidOf("R1"), false));
        UpdateDeliveryIntf::deliverModificationEvent(t.id(), new UncopyableComponent(oidOf("U"), jobs));
        EXPECT_THROW(t.end(), env::QelaException);
    }
    fwk::rep::JobCensus census;
    RepositoryQueryIntf::getJobCensus(jobs, 0, 1000, 5, {}, census);
    EXPECT_EQ(oidsOf(std::vector<RepositoryObject*>(census.unfinished.begin(), census.unfinished.end())),
              std::vector<std::string>{"R1"});
    EXPECT_EQ(oidsOf(std::vector<RepositoryObject*>(census.oldestInside.begin(), census.oldestInside.end())),
              (std::vector<std::string>{"F1", "F2", "F3"}));
    std::unique_ptr<PersistentJob> made(censusJob("NEW", jobs, 7, 50));
    EXPECT_EQ(oidsOf(fwk::rep::keptObjectsToDelete(CENSUS_JOBS, *made, {}, 0)), std::vector<std::string>{"F1"});
    EXPECT_EQ(oidsOf(fwk::rep::keptObjectsToDelete(WALKED_JOBS, *made, {}, 0)), std::vector<std::string>{"F1"});
}

TEST(EventValues, TransactionIdsEventsAndSets) {
    fwk::dvapi::TransactionId first;
    fwk::dvapi::TransactionId second;
    EXPECT_EQ(second.getId(), first.getId() + 1);
    fwk::dvapi::ObjectEventSet set;
    EXPECT_EQ(set.getTransactionId().getId(), second.getId() + 1);
    EXPECT_EQ(fwk::dvapi::TransactionId(7).toStr(), "7");
    EXPECT_EQ(fwk::dvapi::TransactionId(-3).toStr(), "4294967293");
    EXPECT_EQ(fwk::dvapi::ObjectEvent::eventTypeToStr(0), "None");
    EXPECT_EQ(fwk::dvapi::ObjectEvent::eventTypeToStr(6), "INVALID EVENT TYPE");
    EXPECT_EQ(fwk::dvapi::ObjectEvent::eventTypeToStr(-1), "INVALID EVENT TYPE");

    EXPECT_THROW(fwk::dvapi::ObjectEvent(1, nullptr), env::QelaException);
    TestComponent old(oidOf("O"), nullptr);
    fwk::dvapi::ObjectEvent modified(nullptr, &old);
    EXPECT_EQ(modified.getEventType(), fwk::dvapi::OBJECT_MODIFIED);
    EXPECT_EQ(modified.getObjType(), typeid(TestComponent).name());

    fwk::dvapi::TransactionId id(5);
    fwk::dvapi::ObjectEventSet events(id);
    EXPECT_EQ(events.toStr(0), "      ObjectEventSet: trans = 5\n");
    EXPECT_FALSE(events.keyIterator().hasNext());
    TestSystem system(oidOf("S"));
    for (int type : {1, 3, 5}) {
        fwk::dvapi::ObjectEvent event(type, &system);
        events.addEvent(event);
    }
    fwk::dvapi::ObjectEventSet copy(events);
    fwk::dvapi::ObjectEventSet::KeyIterator it = copy.keyIterator();
    std::vector<int> types;
    while (it.hasNext())
        types.push_back(it.next().getEventType());
    EXPECT_EQ(types, (std::vector<int>{1, 3, 5}));
    std::string name = typeid(TestSystem).name();
    EXPECT_EQ(events.toStr(0), "      ObjectEventSet: trans = 5\n        " + name + "  Created  53\n        " +
                                   name + "  Deleted  53\n        " + name + "  Informational  53\n");
}

} // namespace
} // namespace reptest
