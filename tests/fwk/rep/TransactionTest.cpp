// Update transactions, commit and listener notification, listener registration, the transaction
// guard, and the mended faults of the commit (check before apply, unknown ids, double deletion,
// leaks, listener removal).

#include "tests/fwk/rep/RepTestSupport.h"

#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/LifetimeScope.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <typeinfo>

namespace reptest {
namespace {

using fwk::dtype::IntegralValue;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dvapi::TransactionId;
using fwk::dvapi::UpdateDeliveryIntf;
using fwk::dvapi::UpdateTransaction;
using fwk::rep::EventListenerRegistrationIntf;
using fwk::rep::RepositoryQueryIntf;

// Checks the path of an update from its delivery into an open transaction, through the check and
// apply at commit, to the listeners. A transaction belongs to the thread that started it and holds
// a lock until it ends, so tests that need a second transaction at the same time use a second
// thread. Most scenarios start from one committed system, deliver objects that the transaction
// then owns, and look at the repository or at a listener's log afterwards. Listeners are locals of
// a test and have to be unregistered before it returns. Tests of blocking poll a counter or flag
// to be sure that the other thread has reached its wait.
std::string componentType() { return typeid(TestComponent).name(); }

// The new object belongs to the caller until a delivery accepts it; from then on the transaction
// or the repository frees it. Attribute 1 is the value the recording listeners print for a change.
TestComponent* component(std::string const& oid, fwk::dtype::TopLevelSystem* system, long long value) {
    auto* obj = new TestComponent(oidOf(oid), system);
    obj->addAttribute(1, new IntegralValue(value));
    return obj;
}

class TransactionTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        m_System = new TestSystem(oidOf("S"));
        // Components can only be created in a system that is already held, so this commit comes
        // first. The repository owns the system from here on and the member is a plain pointer to
        // it.
        commitCreation(m_System);
    }
    TestSystem* m_System = nullptr;
};

// The untyped listener is registered between the two typed ones, yet it is expected last for each
// event: typed listeners go first in registration order, then those registered under the empty
// name.
TEST_F(TransactionTest, CommitNotifiesTypeListenersThenAllListenersPerEvent) {
    std::vector<std::string> log;
    RecordingListener typed("typed", &log);
    RecordingListener all("all", &log);
    RecordingListener typedToo("typed2", &log);
    EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &typed, "t");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &all, "a");
    EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &typedToo, "t2");

    // The pointer is kept because a creation stores the handed object itself, so it can be
    // inspected after the commit.
    TestComponent* c1 = component("C1", m_System, 5);
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), c1);
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), component("C2", m_System, 6));
        UpdateDeliveryIntf::deliverInformationalEvent(t.id(), new EventRecord(oidOf("E")));
        // The mark is set by the delivery and cleared by the commit, which is why it is checked on
        // both sides of the end.
        EXPECT_TRUE(c1->isBeingCommitted());
        t.end();
    }
    EXPECT_FALSE(c1->isBeingCommitted());
    // OIDs are logged as the hexadecimal codes of their characters: C1 is 43:31 and E is 45. The
    // informational event concerns another class than the typed listeners' one, so only the
    // untyped listener hears of it.
    EXPECT_EQ(log, (std::vector<std::string>{"typed created 43:31", "typed2 created 43:31",
                                             "all created 43:31", "typed created 43:32",
                                             "typed2 created 43:32", "all created 43:32",
                                             "all info 45 -"}));

    log.clear();
    // Another object with the OID of the stored one: the commit carries its attributes over to the
    // stored object and frees it. The old value 5 and the new value 7 both appear in the log.
    auto* change = new TestComponent(oidOf("C1"), m_System);
    change->addAttribute(1, new IntegralValue(7));
    commitModification(change);
    // The listener saw the old state while the repository already held the new one.
    EXPECT_EQ(log, (std::vector<std::string>{"typed changed 43:31 5->7", "typed2 changed 43:31 5->7",
                                             "all changed 43:31 5->7"}));
    // Read through the first pointer, which shows that the stored object was updated and not
    // exchanged for the delivered one.
    EXPECT_TRUE(c1->getAttribute(1)->isUpdated());

    log.clear();
    // Gives the stored object up for deletion; its pointer is not used after this call.
    commitDeletion(c1);
    // During the notification the object was still findable, marked deleted.
    EXPECT_EQ(log, (std::vector<std::string>{"typed deleted 43:31 marked", "typed2 deleted 43:31 marked",
                                             "all deleted 43:31 marked"}));
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("C1"), false), nullptr);

    // The empty name also removes the two typed registrations, because removal goes by the
    // listener's address.
    for (RecordingListener* l : {&typed, &all, &typedToo})
        EventListenerRegistrationIntf::unregisterRepositoryEventListener("", l);
}

TEST_F(TransactionTest, DiscoveriesAreAppliedButReachNoListener) {
    RecordingListener all("all");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &all, "");
    TestComponent* found = component("D", m_System, 1);
    TestComponent* created = component("N", m_System, 2);
    {
        UpdateTransaction t;
        auto* distributor = fwk::rep::EventDistributor::m_Instance;
        // The mode is tied to one transaction and takes effect when an event is delivered: D falls
        // between enabling and disabling and becomes a discovery, while N comes after and is an
        // ordinary creation.
        distributor->enableDiscoveryModeImpl(t.id());
        distributor->enableDiscoveryModeImpl(TransactionId(-42));  // unknown: ignored
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), found);
        EXPECT_FALSE(found->isBeingCommitted());
        distributor->disableDiscoveryModeImpl(t.id());
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), created);
        // Taken before the transaction ends, while its events are still listed. The 44 is the code
        // of D.
        EXPECT_NE(distributor->toStrImpl("").find(componentType() + "  Discovered  44"),
                  std::string::npos);
    }
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("D"), false), found);
    // Only N, code 4E, is reported, although the lookup above finds D stored as well.
    EXPECT_EQ(all.lines(), std::vector<std::string>{"all created 4E"});
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &all);
}

// The second transaction's constructor has to block until the first one ends, so it runs on its
// own thread.
TEST_F(TransactionTest, TransactionsAreSerialisedAcrossThreads) {
    UpdateTransaction first;
    std::atomic<bool> secondStarted{false};
    int secondId = 0;
    std::thread other([&] {
        UpdateTransaction second;
        secondStarted = true;
        secondId = second.id().getId();
    });
    // Once the other thread is queued for the transaction lock, it must still be waiting.
    while (fwk::rep::EventDistributor::m_Instance->transactionsQueuedForTesting() < 2)
        std::this_thread::yield();
    // The loop above waits for a count of 2, the open transaction plus the queued one. Without it
    // this check could pass merely because the other thread had not run yet.
    EXPECT_FALSE(secondStarted.load());
    int firstId = first.id().getId();
    // Has to come before the join: the other thread can only finish once this transaction has
    // released the lock.
    first.end();
    other.join();
    EXPECT_TRUE(secondStarted.load());
    // The plain int is written by the other thread and read only after the join, which orders the
    // two accesses.
    EXPECT_GT(secondId, firstId);
}

// A reader that asks for the read lock again (a provider calling a controller query that locks)
// while a commit waits for the write lock: the lock prefers writers, so a second real request
// would wait for the commit, which waits for the first hold. The nested hold shares the outer one.
TEST_F(TransactionTest, NestedReadHoldDoesNotWaitBehindAWaitingCommit) {
    std::atomic<bool> committed{false};
    // Declared outside the block so that the thread can be started under the read hold and joined
    // after it is released.
    std::unique_ptr<std::thread> writer;
    {
        fwk::rep::RepositoryReadLock outer;
        writer = std::make_unique<std::thread>([&] {
            UpdateTransaction t;
            UpdateDeliveryIntf::deliverCreationEvent(t.id(), new TestComponent(oidOf("NESTED"), m_System));
            t.end();
            committed = true;
        });
        // The outer hold still keeps the commit out, so the flag is already true while a writer is
        // just waiting. That is the state in which a second real read request would hang.
        while (!fwk::rep::Repository::Instance()->isWriteLocked())
            std::this_thread::yield();
        // As a callee under the caller's hold would take it (the analysis sees one hold per
        // function).
        [&]() {
            fwk::rep::RepositoryReadLock inner;
            // The commit is waiting and has applied nothing, so the object cannot be found yet.
            EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("NESTED"), false), nullptr);
        }();
        // The inner hold's end must not have let the writer in under the outer hold.
        EXPECT_FALSE(committed.load());
        // Leaving the inner scope gives back only the nested share; the lock stays read-held until
        // the outer scope ends.
        EXPECT_TRUE(fwk::rep::Repository::Instance()->isReadLocked());
    }
    // Joining inside the block would deadlock, since the commit needs the outer hold to be gone.
    writer->join();
    EXPECT_TRUE(committed.load());
    fwk::rep::RepositoryReadLock after;
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("NESTED"), false), nullptr);
}

// The guard ends a transaction that holds no events: no listener is called and the repository
// summary is the same text before and after.
TEST_F(TransactionTest, EmptyTransactionTouchesNothing) {
    RecordingListener all("all");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &all, "");
    std::string before = RepositoryQueryIntf::toStr("summary_only");
    { UpdateTransaction t; }
    EXPECT_TRUE(all.lines().empty());
    EXPECT_EQ(RepositoryQueryIntf::toStr("summary_only"), before);
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &all);
}

// A refused delivery throws at once, adds nothing and leaves the transaction usable. One
// transaction therefore serves all the rows and still commits a good object at the end.
TEST_F(TransactionTest, DeliveryFailuresLeaveTheTransactionOpen) {
    UpdateTransaction t;
    TransactionId id = t.id();
    struct Row {
        char const* name;
        std::function<void()> call;
        // Text and detail of the exception are joined by a bar, so a message without detail ends
        // in one. The id -7 is printed as an unsigned 32-bit number: 4294967296 - 7 = 4294967289.
        char const* message;
    } rows[] = {
        {"creation null", [&] { UpdateDeliveryIntf::deliverCreationEvent(id, nullptr); }, "Invalid object pointer|"},
        {"deletion null", [&] { UpdateDeliveryIntf::deliverDeletionEvent(id, nullptr); }, "Invalid object pointer|"},
        {"informational null", [&] { UpdateDeliveryIntf::deliverInformationalEvent(id, nullptr); }, "Invalid object pointer|"},
        {"modification null", [&] { UpdateDeliveryIntf::deliverModificationEvent(id, nullptr); }, "Invalid newObject pointer|"},
        {"creation unknown id, null object",
         [&] { UpdateDeliveryIntf::deliverCreationEvent(TransactionId(-7), nullptr); },
         "transactionId not found|4294967289"},
        {"deletion unknown id", [&] { UpdateDeliveryIntf::deliverDeletionEvent(TransactionId(-7), m_System); },
         "transactionId not found|4294967289"},
    };
    // The row with both an unknown id and a null object expects the id message, which fixes the
    // order of the two checks: the transaction is looked up before the pointer is tested.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf(row.call), row.message);
    }
    // The test keeps ownership, as a refused delivery does not take the object. The stored
    // counterpart of a modification is looked up at delivery, so an OID that is not stored fails
    // here and not at the commit.
    std::unique_ptr<TestComponent> unknown(component("U", m_System, 1));
    EXPECT_EQ(failureOf([&] { UpdateDeliveryIntf::deliverModificationEvent(id, unknown.get()); }),
              "Invalid oldObject pointer|");
    UpdateDeliveryIntf::deliverCreationEvent(id, component("OK", m_System, 1));
    t.end();
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("OK"), false), nullptr);
}

// The id is valid, but the ending thread did not start the transaction. It gets the same answer as
// for an unknown id, and the owner's transaction is left as it was.
TEST_F(TransactionTest, OnlyTheOwnerEndsItsTransaction) {
    UpdateTransaction mine;
    UpdateDeliveryIntf::deliverCreationEvent(mine.id(), component("M", m_System, 1));
    TransactionId id = mine.id();
    std::string otherFailure;
    std::thread other([&] { otherFailure = failureOf([&] { UpdateDeliveryIntf::endTransaction(id); }); });
    other.join();
    // The string is written on the other thread and read only after the join.
    EXPECT_EQ(otherFailure, "transactionId not found|" + id.toStr());
    // Still open and still mine: it commits normally.
    mine.end();
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("M"), false), nullptr);
}

// Here the owning thread itself passes an id that is not its own. Unlike an attempt from another
// thread, this costs it the open transaction: the events are dropped and the lock is released.
TEST_F(TransactionTest, OwnerEndingAWrongIdAbandonsItsTransactionAndReleasesTheLock) {
    // Started without the guard, because the test ends the transaction by hand and with the wrong
    // id first.
    TransactionId id = UpdateDeliveryIntf::startTransaction();
    // The object is given away: the abandoned transaction frees it (the sanitizer build checks).
    UpdateDeliveryIntf::deliverCreationEvent(id, component("W", m_System, 1));
    TransactionId wrong(id.getId() + 1000);
    EXPECT_EQ(failureOf([&] { UpdateDeliveryIntf::endTransaction(wrong); }),
              "transactionId not found|" + wrong.toStr());
    // The real id is no longer known either, which shows that the first failure already discarded
    // the transaction.
    EXPECT_EQ(failureOf([&] { UpdateDeliveryIntf::endTransaction(id); }),
              "transactionId not found|" + id.toStr());
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("W"), false), nullptr);
    // The lock is free again.
    std::thread other([&] { commitCreation(component("X", m_System, 1)); });
    // Would never return if the failed end had kept the transaction lock.
    other.join();
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("X"), false), nullptr);
}

// The transaction lock is already held by this very thread, so waiting for it could never succeed.
// The inner start throws instead, and the outer guard still ends its own transaction.
TEST_F(TransactionTest, SecondStartOnOneThreadFailsInsteadOfDeadlocking) {
    UpdateTransaction outer;
    EXPECT_EQ(failureOf([] { UpdateTransaction inner; }), "Transaction already open on this thread|");
}

// A commit needs the write lock, which would wait for the read hold of its own thread. The start
// is refused for that reason, before any event can be delivered.
TEST_F(TransactionTest, StartUnderAReadHoldFailsAtOnceInsteadOfHanging) {
    {
        fwk::rep::RepositoryReadLock hold;
        EXPECT_EQ(failureOf([] { UpdateTransaction t; }),
                  "Transaction started while this thread holds a repository read lock|");
    }
    // Nothing was left open once the hold is released: another thread's transaction goes through.
    std::thread other([this] { commitCreation(component("AFTER", m_System, 1)); });
    // The join returns only if the refused start left the transaction lock free.
    other.join();
    fwk::rep::RepositoryReadLock hold;
    EXPECT_NE(nullptr, RepositoryQueryIntf::getInstance(oidOf("AFTER"), false));
}

// Lookups made within a lifetime scope stay usable without a read hold. A committed deletion hides
// the object and retires it, and the memory is given back at a later commit, once no scope that
// could have seen it is open.
TEST_F(TransactionTest, ADeletedObjectStaysValidUntilTheRequestsThatCouldHoldItHaveEnded) {
    commitCreation(component("GONE", m_System, 7));
    fwk::rep::Repository* repository = fwk::rep::Repository::Instance();
    std::size_t const retiredBefore = repository->retiredCountForTesting();
    // Held by pointer so that the test can end the scope in the middle of the function, before its
    // last commit.
    std::unique_ptr<fwk::rep::LifetimeScope> request(new fwk::rep::LifetimeScope());
    RepositoryObject* looked = RepositoryQueryIntf::getInstance(oidOf("GONE"), false);
    ASSERT_NE(nullptr, looked);
    // Another thread commits the deletion while the request holds no lock.
    std::thread deleter([this] {
        UpdateTransaction t;
        // The deletion is delivered with another object of the same OID; the commit finds the
        // stored one by that OID.
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), new TestComponent(oidOf("GONE"), m_System));
        t.end();
    });
    deleter.join();
    // Gone for lookups, alive for the request that found it (ASan would report a freed read).
    EXPECT_EQ(nullptr, fwk::rep::LifetimeScope::resolve(oidOf("GONE")));
    EXPECT_TRUE(looked->isDeleted());
    EXPECT_EQ(7, looked->getValueAttributeInt(1));
    // Exactly one object is added, the stored one that the open scope may still be using.
    EXPECT_EQ(retiredBefore + 1, repository->retiredCountForTesting());
    // Once the request has ended, the next commit frees it.
    request.reset();
    // Ending the scope alone frees nothing; the sweep happens during a commit, so one more is made
    // before the count is checked.
    commitCreation(component("NEXT", m_System, 1));
    EXPECT_EQ(0u, repository->retiredCountForTesting());
}

// Each row puts one bad event behind the same good ones and expects the commit to leave no trace
// of any of them. Most rows are refused by the check before the apply; the last one fails during
// the apply, so changes already made have to be undone.
TEST_F(TransactionTest, ATransactionThatCannotBeAppliedAppliesNothingAndTellsTheWriter) {
    commitCreation(component("HELD", m_System, 1));
    commitCreation(new PlainObject(oidOf("PLAIN"), m_System));
    commitCreation(new UncopyableComponent(oidOf("UNCOPYABLE"), m_System));
    // Kept over all rows: the stored object must remain the same one, with its first value, after
    // every failed commit.
    auto* held = RepositoryQueryIntf::getInstance(oidOf("HELD"), false);
    RecordingListener all("all");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &all, "");

    struct Row {
        char const* name;
        // Receives the id of the transaction opened for the row, since every row runs in a new
        // one.
        std::function<void(TransactionId)> deliverBad;
        char const* message;
    } rows[] = {
        {"OID already held, class does not persist",
         [&](TransactionId id) { UpdateDeliveryIntf::deliverCreationEvent(id, component("HELD", m_System, 2)); },
         "RepositoryObject/OID already exists"},
        {"modification of an object that is not a component",
         [&](TransactionId id) {
             auto* change = new PlainObject(oidOf("PLAIN"), m_System);
             change->addAttribute(1, new IntegralValue(3));
             UpdateDeliveryIntf::deliverModificationEvent(id, change);
         },
         "Invalid oldComponent pointer, not a Component"},
        {"modification of another value kind",
         [&](TransactionId id) {
             auto* change = new TestComponent(oidOf("HELD"), m_System);
             // The stored attribute 1 is an integral value, so a string under the same key cannot
             // replace it.
             change->addAttribute(1, new fwk::dtype::StringValue("text"));
             UpdateDeliveryIntf::deliverModificationEvent(id, change);
         },
         "Attribute kind mismatch"},
        {"creation in a system that is not held",
         [&](TransactionId id) {
             // Never committed, so the repository has no entry for it. Being static, it outlives
             // the component that points to it.
             static TestSystem stranger(oidOf("STRANGER"));
             UpdateDeliveryIntf::deliverCreationEvent(id, component("ORPHAN", &stranger, 1));
         },
         "System Map entry not found: "},
        {"deletion of an object that is not held",
         [&](TransactionId id) { UpdateDeliveryIntf::deliverDeletionEvent(id, component("NOPE", m_System, 1)); },
         "Object to delete not found in repository"},
        {"a copy that fails in the apply, the events before it applied",
         [&](TransactionId id) {
             // Passes the check, as the object is stored and is a component. It fails only when
             // its state is copied during the apply, after the good events have taken effect.
             UpdateDeliveryIntf::deliverModificationEvent(id, new UncopyableComponent(oidOf("UNCOPYABLE"), m_System));
         },
         "Memory allocation failed"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        UpdateTransaction t;
        // Good events before the bad one: none of them may be applied, nor stay applied.
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), component("NEW", m_System, 1));
        // The new system and its member are in one transaction, so the check has to accept a
        // system that is created by an earlier event of the same transaction.
        auto* other = new TestSystem(oidOf("OTHER"));
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), other);
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), component("MEMBER", other, 1));
        auto* change = new TestComponent(oidOf("HELD"), m_System);
        change->addAttribute(1, new IntegralValue(99));
        UpdateDeliveryIntf::deliverModificationEvent(t.id(), change);
        UpdateDeliveryIntf::deliverInformationalEvent(t.id(), new EventRecord(oidOf("E")));
        row.deliverBad(t.id());
        // Ended explicitly because the failure is thrown to the writer here, where its text can be
        // examined.
        std::string failure = failureOf([&] { t.end(); });
        EXPECT_NE(failure.find("Transaction not applied"), std::string::npos) << failure;
        EXPECT_NE(failure.find(row.message), std::string::npos) << failure;
        EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("NEW"), false), nullptr);
        EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("OTHER"), false), nullptr);
        EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("MEMBER"), false), nullptr);
        // Only the fixture's system is left; the one created by the good events has been taken
        // back out.
        EXPECT_EQ(oidsOf(take(RepositoryQueryIntf::getAllTopLevelSystems())), std::vector<std::string>{"S"});
        // The other two stored objects are of different classes and are not listed under this
        // type.
        EXPECT_EQ(oidsOf(take(RepositoryQueryIntf::getAllObjectsByType(typeid(TestComponent)))),
                  std::vector<std::string>{"HELD"});
        // Still 1, although the good events included a change to 99.
        EXPECT_EQ(valueOfKey1(held), "1");
        EXPECT_FALSE(held->isDeleted());
    }
    // Listeners are told only after the whole transaction has been applied, so not even the good
    // events of a failed one reach them.
    EXPECT_TRUE(all.lines().empty());
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &all);
    // The distributor is usable afterwards.
    commitCreation(component("AFTER", m_System, 1));
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("AFTER"), false), nullptr);
}

// Two cases of one object being deleted twice: the same pointer delivered two times, and a second
// object with the OID of a stored one next to the stored one itself.
TEST_F(TransactionTest, DeletingOneObjectTwiceInATransactionFreesItOnce) {
    TestComponent* twice = component("TWICE", m_System, 1);
    commitCreation(twice);
    commitCreation(component("COPY", m_System, 1));
    RecordingListener all("all");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &all, "");
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), twice);
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), twice);
        // Another object with a stored OID, and the stored one: both freed, once each.
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), component("COPY", m_System, 1));
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), RepositoryQueryIntf::getInstance(oidOf("COPY"), false));
        t.end();
    }
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("TWICE"), false), nullptr);
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("COPY"), false), nullptr);
    // Four deliveries give four callbacks: repeated deletions are not merged for the listeners,
    // although each object is freed once.
    EXPECT_EQ(all.lines().size(), 4u);
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &all);
}

// The system's event comes first, and deleting a system takes its members with it. The member's
// own event then refers to an object that is already dealt with, which must neither fail the
// commit nor free it again.
TEST_F(TransactionTest, DeletingASystemAndItsMembersInOneTransaction) {
    auto* other = new TestSystem(oidOf("T"));
    commitCreation(other);
    TestComponent* member = component("TM", other, 1);
    commitCreation(member);
    commitCreation(component("SM", m_System, 1));
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), other);
        UpdateDeliveryIntf::deliverDeletionEvent(t.id(), member);  // freed with its system first
        t.end();
    }
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("TM"), false), nullptr);
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("T"), false), nullptr);
    // The one component left is SM, which belongs to the fixture's system.
    EXPECT_EQ(take(RepositoryQueryIntf::getAllObjectsByType(typeid(TestComponent))).size(), 1u);
}

// The commit frees the delivered object, so its attributes have to be copied into the stored one.
// The copies must also keep their exact class, including the elements inside a collection.
TEST_F(TransactionTest, ModificationSharesNothingWithTheHandedObjectAndKeepsClasses) {
    TestComponent* stored = component("C", m_System, 1);
    commitCreation(stored);
    auto* change = new TestComponent(oidOf("C"), m_System);
    auto* members = new fwk::dtype::CollectionAttribute();
    members->addElement(new fwk::dtype::ReferenceValue(oidOf("R")));
    change->addAttribute(2, members);
    change->addAttribute(3, new fwk::dtype::ReferenceValue(oidOf("Q")));
    commitModification(change);  // `change` is freed by the commit
    // Attribute 2 was not on the stored object before, so the modification has to add it and not
    // just overwrite existing keys.
    auto* collection = dynamic_cast<fwk::dtype::CollectionAttribute*>(stored->getAttribute(2));
    ASSERT_NE(collection, nullptr);
    EXPECT_NE(static_cast<void*>(collection), static_cast<void*>(members));
    fwk::dtype::CollectionIterator it = collection->iterator();
    ASSERT_TRUE(it.hasNext());
    fwk::dtype::Attribute* member = it.next();
    fwk::dtype::Attribute* reference = stored->getAttribute(3);
    // Applied to the object and not the pointer, typeid gives the dynamic class, so a reference
    // copied as a plain base value would be noticed.
    EXPECT_EQ(typeid(*member), typeid(fwk::dtype::ReferenceValue));
    EXPECT_EQ(typeid(*reference), typeid(fwk::dtype::ReferenceValue));
    EXPECT_EQ(stored->getAttribute(3)->toStr(0), "Q");
}

// By the time listeners run the commit has been applied, so an exception from one of them is
// contained: the writer sees no failure and the remaining listeners are still called.
TEST_F(TransactionTest, AThrowingListenerStopsNeitherTheOtherListenersNorTheCommit) {
    struct Throwing : RecordingListener {
        explicit Throwing(bool qela) : RecordingListener("throwing"), m_Qela(qela) {}
        void processCreationEvent(OID) override {
            // The second pass throws an int, which no handler for an exception class would catch.
            // Both kinds have to be contained.
            if (m_Qela)
                throw QVK_EXCEPTION("Throwing", 1, "listener failed");
            throw 42;
        }
        bool m_Qela;
    };
    for (bool qela : {true, false}) {
        SCOPED_TRACE(qela ? "QelaException" : "other exception");
        std::vector<std::string> log;
        Throwing thrower(qela);
        RecordingListener typedAfter("typedAfter", &log);
        RecordingListener allBefore("allBefore", &log);
        RecordingListener allAfter("allAfter", &log);
        // The thrower is in both groups of the event, between listeners of each.
        EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &thrower, "");
        EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &typedAfter, "");
        EventListenerRegistrationIntf::registerRepositoryEventListener("", &allBefore, "");
        EventListenerRegistrationIntf::registerRepositoryEventListener("", &thrower, "");
        EventListenerRegistrationIntf::registerRepositoryEventListener("", &allAfter, "");
        // The object from the first pass stays stored, so the second pass needs an OID of its own.
        std::string oid = qela ? "Q1" : "O1";
        TestComponent* obj = component(oid, m_System, 1);
        // An empty string stands for no exception at all.
        EXPECT_EQ(failureOf([&] { commitCreation(obj); }), "");
        EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf(oid), false), obj);
        // Every other listener of the pass is still told, in registration order.
        ASSERT_EQ(log.size(), 3u);
        // A reverse search limited to position 0 tests for a prefix, so the rest of the entry does
        // not matter.
        EXPECT_EQ(log[0].rfind("typedAfter", 0), 0u) << log[0];
        EXPECT_EQ(log[1].rfind("allBefore", 0), 0u) << log[1];
        EXPECT_EQ(log[2].rfind("allAfter", 0), 0u) << log[2];
        EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &thrower);
        EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &typedAfter);
        EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &allBefore);
        EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &allAfter);
    }
}

TEST_F(TransactionTest, RemovalTakesEveryRegistrationAndWorksFromInsideTheCallback) {
    std::vector<std::string> log;
    struct SelfRemoving : RecordingListener {
        using RecordingListener::RecordingListener;
        void processCreationEvent(OID oid) override {
            RecordingListener::processCreationEvent(oid);
            // Runs on the thread that is delivering the event, so this removal must not wait for
            // the delivery to end, as one from another thread does. The type name given has no
            // influence on what is removed.
            EventListenerRegistrationIntf::unregisterRepositoryEventListener("unrelated", this);
        }
    };
    SelfRemoving self("self", &log);
    RecordingListener twice("twice", &log);
    EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &self, "");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &self, "");
    EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &twice, "");
    // The same registration again is not merged: the listener is called once for each one it
    // holds, here twice as typed and once as untyped.
    EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &twice, "");
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &twice, "");
    {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), component("A", m_System, 1));
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), component("B", m_System, 1));
    }
    // `self` removed itself in its first callback: nothing more reached it.
    EXPECT_EQ(log, (std::vector<std::string>{"self created 41", "twice created 41", "twice created 41",
                                             "twice created 41", "twice created 42",
                                             "twice created 42", "twice created 42"}));
    // One call with the type name removes all three registrations, the untyped one included.
    EventListenerRegistrationIntf::unregisterRepositoryEventListener(componentType(), &twice);
    std::string dump = fwk::rep::EventDistributor::toStr("");
    EXPECT_NE(dump.find("RepositoryEventLlisteners: size = 0"), std::string::npos) << dump;
    // Removing a listener that is not registered changes nothing.
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &twice);
}

// Once a removal has returned, the listener may be destroyed, so a removal from another thread has
// to wait for a callback that is still running. The recorded order shows which of the two ended
// first.
TEST_F(TransactionTest, RemovalWaitsForADeliveryInProgressOnAnotherThread) {
    std::vector<std::string> order;
    std::mutex orderMutex;
    auto note = [&](std::string what) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(what);
    };
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    struct Blocking : fwk::rep::RepositoryEventListener {
        std::function<void()> body;
        void processCreationEvent(OID) override { body(); }
    } blocking;
    // Assigned before the registration, so the callback is complete by the time it can be called.
    // It stays inside the delivery until the test allows it to leave.
    blocking.body = [&] {
        inside = true;
        while (!release)
            std::this_thread::yield();
        note("callback ended");
    };
    EventListenerRegistrationIntf::registerRepositoryEventListener("", &blocking, "");
    std::thread writer([&] { commitCreation(component("BLOCK", m_System, 1)); });
    // Makes sure the callback has been entered; a removal started earlier could return at once and
    // prove nothing.
    while (!inside)
        std::this_thread::yield();
    std::thread remover([&] {
        EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &blocking);
        note("removal returned");
    });
    // The removal has begun while the callback runs; it must wait for the callback to end.
    while (fwk::rep::EventDistributor::m_Instance->removalsWaitingForTesting() < 1)
        std::this_thread::yield();
    // Given only after the removal is counted as waiting. Releasing earlier would let the callback
    // end by itself and make the expected order a matter of luck.
    release = true;
    remover.join();
    writer.join();
    // Read without the mutex, as both threads that add entries have been joined.
    EXPECT_EQ(order, (std::vector<std::string>{"callback ended", "removal returned"}));
}

// Leaving the scope through an exception also ends the transaction, and ending means committing:
// what was delivered before the throw is stored and not discarded.
TEST_F(TransactionTest, GuardEndsTheTransactionOnEveryPath) {
    try {
        UpdateTransaction t;
        UpdateDeliveryIntf::deliverCreationEvent(t.id(), component("G", m_System, 1));
        throw std::runtime_error("writer failed");
    } catch (std::runtime_error&) {
    }
    // Ended (and committed) by the guard; the next transaction proceeds on another thread.
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("G"), false), nullptr);
    std::thread other([&] { commitCreation(component("H", m_System, 1)); });
    // Would block for good if the guard had left the transaction open on this thread.
    other.join();
    EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("H"), false), nullptr);
}

TEST_F(TransactionTest, DistributorDump) {
    RecordingListener named("named");
    EventListenerRegistrationIntf::registerRepositoryEventListener(componentType(), &named, "");
    // Kept open while the dumps are taken; it is the one partial transaction they report.
    UpdateTransaction t;
    std::string summary = fwk::rep::EventDistributor::toStr("summary_only");
    EXPECT_EQ(summary, "Event Distributor Dump: summary_only\n"
                       "  RepositoryEventLlisteners: size = 1\n"
                       "  Partial Transactions: size = 1\n"
                       "  Ready Transactions: size = 0\n");
    std::string full = fwk::rep::EventDistributor::toStr("");
    EXPECT_NE(full.find("    Listener = " + componentType() + ",  0x"), std::string::npos) << full;
    // The name shown is the one the listener was constructed with; the registration passed an
    // empty string.
    EXPECT_NE(full.find(",  named\n"), std::string::npos) << full;
    EXPECT_NE(full.find("    Transaction = " + t.id().toStr() + "\n      ObjectEventSet: trans = " +
                        t.id().toStr() + "\n"),
              std::string::npos)
        << full;
    // Ends the transaction without events, so the listener, still registered at this point, is not
    // called.
    t.end();
    EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &named);
}

// Uses no fixture, so no distributor has been set up. Each static entry point tests its own
// instance pointer first and throws a message naming it, where it would otherwise go through a
// null pointer.
TEST(TransactionWithoutDistributor, StaticMembersFailTheirCheck) {
    EXPECT_EQ(failureOf([] { UpdateDeliveryIntf::startTransaction(); }),
              "Invalid m_UpdateDeliveryIntf_Instance|");
    EXPECT_EQ(failureOf([] {
                  RecordingListener l("l");
                  EventListenerRegistrationIntf::registerRepositoryEventListener("", &l, "");
              }),
              "Invalid m_EventListenerRegistrationIntf_Instance|");
    EXPECT_EQ(failureOf([] { fwk::rep::EventDistributor::toStr(""); }), "Invalid m_Instance|");
}

} // namespace
} // namespace reptest
