#ifndef FWK_REP_EVENTDISTRIBUTOR_H
#define FWK_REP_EVENTDISTRIBUTOR_H

// The one process-wide object through which the repository changes: it implements the update
// delivery interface (open a transaction, deliver events, end it) and the listener registration
// interface. A creation of a family with a keep rule (KeepRules.h) brings the deletions that keep
// its system within the family's bound into the same transaction, as it is delivered. Ending a
// transaction runs its commit on the ending thread:
//   1. check: every event is checked against the repository before anything is applied; a
//      transaction that cannot be applied as a whole is not applied at all;
//   2. apply: under the repository's write lock, in delivery order (creations enter the store or
//      merge into a persisted object of the same OID, modifications merge copies of the handed
//      attributes, deletions only mark the objects); the stored object a modification or a
//      merged creation changes is first copied as it stood (its old-state copy), and each
//      persistent object is noted with the repository as it stood (Repository::noteBeforeCommit,
//      that copy as its image), so that a fold or a record of what was written in place made
//      before this commit's record writes none of it;
//   3. record: when any object of the transaction persists, its changes are appended to the
//      repository's journal (or the file is folded, see Repository::persistCommit), the making of
//      that record and its append under the repository's file mutex (Repository::RecordSpan), so
//      that no other writer of the file comes between them (the notes of step 2 end there);
//   4. notify: per event, first the listeners registered for its type, then those registered for
//      every type (""), each group in registration order; discoveries reach no listener;
//   5. commit: deleted objects are removed and freed, informational objects, old-state copies and
//      the bare objects of modifications and merged creations are freed; endTransaction returns
//      once the journal record is flushed, which it waits for after releasing the locks, and the
//      commit's tail (setCommitTail) has run.
// A transaction that fails the check or the apply is dropped and leaves nothing of it: what its
// apply did before the failure is taken back under the same write lock (objects it entered leave
// the repository again as a deletion takes them out, retired, raising nothing; objects it merged
// into get back, from their old-state copies, the attributes the merge changed; the deletion marks
// it set are cleared), no listener is told, no record is written, the objects handed to it that
// the repository never took over are freed (never a stored one) and endTransaction throws after
// releasing the transaction lock.
// A transaction whose record must reach the disk to stand (a client's change, run under a
// fwk::dvapi::ClientChange, and one that creates a persistent job) and whose record (the append, or
// the fold that writes it instead) was not written is taken back the same way in step 3, inside the
// record span, so that no fold writes it meanwhile; endTransaction throws ("... its record was not
// written: the data directory ... cannot be written (<reason>)") and the ClientChange learns why.
// Readers may have seen it between its apply and its record, as they see every commit before its
// record is flushed. Any other transaction (the card's reports, the job monitor's, a start's)
// stays applied, as the card holds it, and its write stays pending: the next commit that writes,
// or a fold, puts it on the disk. A flush that fails after the locks are released is followed by
// a fold at once (Repository::waitDurable); when that fails too, the transaction stays applied
// (it was told, and later commits may stand on it) and a ClientChange learns that it is not
// recorded.
//
// Ownership: see UpdateDeliveryIntf.h. Listeners are not owned.
//
// Threads and locks: m_TransactionLock (write mode only) is held from startTransaction to
// endTransaction, so one transaction is open at a time; only the thread that opened it can end it.
// persistAsTheyStand takes it as well, for the making and the append of its record only: that
// record takes its turn among the commits (it waits for the transaction open to end, and none
// opens meanwhile), and its flush is waited for once the lock is released; a thread that holds a
// repository read hold or has a transaction open is refused, as its turn would never come. The
// other writers of the file (a fold, Repository::persistWrittenInPlace) take no turn: they wait
// for no commit as a whole, only for its apply's write lock and its record span, and write what a
// commit under way touches as it stood before it.
// m_Mutex (recursive) guards the listener table and the transaction tables and is held through
// the whole commit, so registration and removal wait while listeners are being notified. Order:
// m_TransactionLock, m_Mutex, then the repository's locks (persistAsTheyStand: m_TransactionLock,
// then the repository's file mutex and read/write lock, never m_Mutex).

#include "env/Mutex.h"
#include "env/ReadWriteLock.h"
#include "env/ThreadSafety.h"
#include "fwk/dtype/OID.h"
#include "fwk/dvapi/ObjectEventSet.h"
#include "fwk/dvapi/TransactionId.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fwk {
namespace dtype {
class RepositoryObject;
}

namespace rep {

class RepositoryEventListener;

// The notify step of a commit on the calling thread: open while the distributor tells the
// listeners of one commit's events (step 3 above). A listener runs inside the commit's locks, so
// it must not wait for a card: the card funnel refuses a command sent while one is open
// (vxk/adap/CardFunnel.h). Nests. Threads: per thread.
class CommitDelivery {
public:
    CommitDelivery();
    ~CommitDelivery();
    CommitDelivery(CommitDelivery const&) = delete;
    CommitDelivery& operator=(CommitDelivery const&) = delete;
    // True while the calling thread has one open.
    static bool active();
};

class EventDistributor : public fwk::dvapi::UpdateDeliveryIntf, public EventListenerRegistrationIntf {
public:
    // Creates the singleton once, registers it as the update delivery and listener registration
    // instance, and returns it; later calls return it.
    static EventDistributor* createInstance();
    // Destroys the singleton (listeners and open transactions are forgotten, not freed) and
    // clears the instance pointers; nothing when there is none.
    static void cleanup();
    // The dump of the singleton; fails the check "Invalid m_Instance" when there is none.
    static std::string toStr(std::string options);
    // "Event Distributor Dump: <options>", the listeners, the open and the ready transactions;
    // "summary_only" in `options` leaves out the per-entry lines.
    std::string toStrImpl(std::string options);

    fwk::dvapi::TransactionId startTransactionImpl() override;
    void endTransactionImpl(fwk::dvapi::TransactionId& id) override;
    void deliverCreationImpl(fwk::dvapi::TransactionId id, fwk::dtype::RepositoryObject* obj) override;
    void deliverModificationImpl(fwk::dvapi::TransactionId id,
                                 fwk::dtype::RepositoryObject* obj) override;
    void deliverDiscoveryImpl(fwk::dvapi::TransactionId id, fwk::dtype::RepositoryObject* obj) override;
    void deliverDeletionImpl(fwk::dvapi::TransactionId id, fwk::dtype::RepositoryObject* obj) override;
    void deliverInformationalImpl(fwk::dvapi::TransactionId id,
                                  fwk::dtype::RepositoryObject* obj) override;
    // An unknown id is ignored.
    void enableDiscoveryModeImpl(fwk::dvapi::TransactionId id) override;
    void disableDiscoveryModeImpl(fwk::dvapi::TransactionId id) override;

    void registerRepositoryEventListenerImpl(std::string typeName, RepositoryEventListener* listener,
                                             std::string description) override;
    void unregisterRepositoryEventListenerImpl(std::string typeName,
                                               RepositoryEventListener* listener) override;

    // The event set of an open transaction (valid until it ends); unknown ids throw code 1
    // "transactionId not found".
    fwk::dvapi::ObjectEventSet* findTransaction(fwk::dvapi::TransactionId& id);
    void appendToEventSet(fwk::dvapi::TransactionId& id, fwk::dvapi::ObjectEvent& event);
    // Applies, notifies and commits every ready set, each leaving the list whatever happens.
    // Returns the failure text of each set that could not be applied, by transaction number.
    std::map<int, std::string> processReadyTransactions() QVK_REQUIRES(m_Mutex);
    // Marks, on the stored object, every attribute the modification carried as updated.
    void updateOldRepositoryObjectFlags(fwk::dtype::RepositoryObject* newObject,
                                        fwk::dtype::RepositoryObject* oldObject);

    // Whether the calling thread has a transaction open (also while its commit tells the
    // listeners): such a thread cannot commit another.
    static bool transactionOpenOnThisThread();

    // RepositoryManagementIntf::persistNow: takes its turn on the transaction lock, so that no
    // commit is under way while the record of the objects is made (Repository::journalObjects), and
    // waits for its flush once the lock is released. A failed flush folds. Never throws (traced).
    void persistAsTheyStand(std::vector<fwk::dtype::OID> const& oids);

    // What a layer above has every thread do at the end of each of its commits, once the commit
    // is done and every lock of the distributor and the repository is released (after its
    // journal record is flushed), on every path out of endTransaction: the indication queue
    // waits there for room, which it must never do while a commit's locks are held. The tail
    // must not throw. Null: nothing. May be set on any thread at any time.
    using CommitTail = void (*)() noexcept;
    static void setCommitTail(CommitTail tail);

    // Test hook: threads whose transaction is open or that wait in startTransaction.
    int transactionsQueuedForTesting();
    // Test hook: listener removals waiting for a commit that notifies on another thread (counted
    // before the removal takes m_Mutex).
    int removalsWaitingForTesting() const { return m_RemovalsWaiting.load(); }

    static EventDistributor* m_Instance;

private:
    // What applying one event left for the commit.
    struct AppliedEvent {
        fwk::dtype::OID oid;
        fwk::dtype::RepositoryObject* stored = nullptr;   // the repository's object of the OID
        // Modifications and creations merged into a stored object: that object as it stood before
        // (the commit's to free; the note of a persistent one, Repository::noteBeforeCommit).
        fwk::dtype::RepositoryObject* oldCopy = nullptr;
        bool freeHanded = false;                          // the handed object is the commit's to free
        bool entered = false;  // creations: the repository took the handed object over
    };

    EventDistributor();
    ~EventDistributor() override;

    // Runs the four steps for one set; returns "" or the reason it was not applied.
    std::string processTransaction(fwk::dvapi::ObjectEventSet& set) QVK_REQUIRES(m_Mutex);
    // Steps 1 and 2: checks and applies every event of `set` under the repository's write lock,
    // one entry per event in `applied`. On failure (thrown) what was applied is taken back under
    // that same lock (takeBackApplied); the deletion marks are left to takeBackDroppedDeletions.
    void processTransactionToRepository(fwk::dvapi::ObjectEventSet& set,
                                        std::vector<AppliedEvent>& applied);
    // The apply itself, in delivery order; each event's entry is in `applied` before the event
    // is applied. Throws what an event's apply throws. Caller holds the write lock.
    void applyEvents(fwk::dvapi::ObjectEventSet& set, std::vector<AppliedEvent>& applied);
    // Takes back, last first, what the events of `applied` applied: an object a creation entered
    // leaves the repository again as a deletion would take it out (indexes, type map, jobs; it is
    // retired and `entered` says so), and an object a modification or a creation merged into
    // gets back the attributes the merge changed, from its old-state copy. Raises nothing and
    // writes no file; a step that fails is traced and the others still run. Caller holds the
    // write lock.
    void takeBackApplied(fwk::dvapi::ObjectEventSet& set, std::vector<AppliedEvent>& applied);
    // Step 3 of the commit: the record of a set that was applied, appended (or folded) under the
    // repository's record span, its journal number kept in m_CommitSequence. When what it had to
    // write was not written and the set must be recorded (mustBeRecorded), what it applied is
    // taken back inside the span (takeBackUnrecorded), the calling thread's ClientChange learns
    // why, and the answer is the failure text for endTransaction; "" otherwise (a set that need
    // not be recorded stays applied, its write pending for the next commit).
    std::string recordTransaction(fwk::dvapi::ObjectEventSet& set, std::vector<AppliedEvent>& applied)
        QVK_REQUIRES(m_Mutex);
    // Whether the events must be on the disk to stand: the calling thread has a client's change
    // open (fwk::dvapi::ClientChange), or they create a persistent job, whose number a start would
    // otherwise hand out again.
    static bool mustBeRecorded(std::vector<fwk::dvapi::ObjectEvent> const& events);
    // Takes back, under the repository's write lock, what the set applied (takeBackApplied) and the
    // deletion marks it set, as a dropped set's are.
    void takeBackUnrecorded(fwk::dvapi::ObjectEventSet& set, std::vector<AppliedEvent>& applied);
    void processTransactionToListeners(fwk::dvapi::ObjectEventSet& set) QVK_REQUIRES(m_Mutex);
    void propagateListenerNotifications(fwk::dvapi::ObjectEvent const& event, std::string const& key)
        QVK_REQUIRES(m_Mutex);
    void commitCompleteTransaction(fwk::dvapi::ObjectEventSet& set,
                                   std::vector<AppliedEvent> const& applied) QVK_REQUIRES(m_Mutex);
    // The commit step's frees: deleted objects leave the repository (and are retired), and the
    // objects, old-state copies and bare objects the commit no longer needs are freed, each once.
    void freeCommitted(std::vector<fwk::dvapi::ObjectEvent>& events, std::vector<AppliedEvent> const& applied)
        QVK_REQUIRES(m_Mutex);
    // A transaction dropped after its apply began: the deletion marks it set are taken back (the
    // objects stay, as the repository still holds them) and nothing of it is under way any more.
    void takeBackDroppedDeletions(fwk::dvapi::ObjectEventSet& set);
    // Frees what a dropped transaction was given: every distinct object of its events that the
    // repository does not hold and never took over, and the old-state copies made.
    void releaseDroppedTransaction(fwk::dvapi::ObjectEventSet& set,
                                   std::vector<AppliedEvent> const& applied);
    bool isRegistered(RepositoryEventListener* listener) QVK_REQUIRES(m_Mutex);
    void releaseTransactionLock() QVK_REQUIRES(m_Mutex);
    void deliver(char const* context, int eventType, fwk::dvapi::TransactionId& id,
                 fwk::dtype::RepositoryObject* obj);
    // After the creation of `made` was delivered: delivers, in the same transaction, the deletions
    // the keep rules of its family ask for (KeepRules.h). A rule that cannot be applied is traced
    // and leaves the creation as it is.
    void applyKeepRules(fwk::dvapi::TransactionId& id, fwk::dtype::RepositoryObject* made);

    env::ReadWriteLock m_TransactionLock QVK_ACQUIRED_BEFORE(m_Mutex){env::LockRank::TRANSACTION};
    env::Mutex m_Mutex{env::LockRank::DISTRIBUTOR};
    // The write hold of m_TransactionLock while a transaction is open (taken by the opening
    // thread before m_Mutex, handed in under it).
    std::unique_ptr<env::WriteLock> m_TransactionHold QVK_GUARDED_BY(m_Mutex);
    std::multimap<std::string, RepositoryEventListener*> m_Listeners QVK_GUARDED_BY(m_Mutex);
    std::map<fwk::dvapi::TransactionId, fwk::dvapi::ObjectEventSet> m_PartialTransactions
        QVK_GUARDED_BY(m_Mutex);
    std::list<fwk::dvapi::ObjectEventSet> m_ReadyTransactions QVK_GUARDED_BY(m_Mutex);
    bool m_LockHeld QVK_GUARDED_BY(m_Mutex);               // m_TransactionLock held by m_LockHolder
    std::thread::id m_LockHolder QVK_GUARDED_BY(m_Mutex);  // the thread whose transaction is open
    int m_LockHolderId QVK_GUARDED_BY(m_Mutex);            // the number of that transaction
    // The journal number of the commit being processed (Repository::persistCommit), which its
    // thread waits for once it has released the locks; 0: nothing to wait for.
    std::uint64_t m_CommitSequence QVK_GUARDED_BY(m_Mutex) = 0;
    // Counts removals, so a notification skips removed listeners.
    unsigned long m_ListenerRemovals QVK_GUARDED_BY(m_Mutex);
    std::atomic<int> m_RemovalsWaiting;  // removals not yet holding m_Mutex (test hook only)
};

} // namespace rep
} // namespace fwk

#endif // FWK_REP_EVENTDISTRIBUTOR_H
