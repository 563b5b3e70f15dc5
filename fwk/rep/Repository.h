#ifndef FWK_REP_REPOSITORY_H
#define FWK_REP_REPOSITORY_H

// The in-memory store of every repository object: one object tree per managed system (a
// controller, whose root is a fwk::dtype::TopLevelSystem), each object known by its OID. One
// object per process, created at start-up (which restores the persisted objects from
// DATA_DIR/repository.xml) and cleaned up at unload (which writes the file a last time).
//
// Reading goes through RepositoryQueryIntf (queries) and RepositoryReadLock (to keep the objects
// of a result alive). Changing goes only through update transactions: the event distributor's
// commit calls the update operations below under the repository's write lock.
//
// Ownership: the repository owns every object in its instance map, every OID set of its type maps
// and every index; query results are new lists owned by the caller, holding borrowed objects.
//
// Object lifetime: a deleted object leaves the maps at its commit and is retired, not freed: it is
// freed once every reader section (fwk::dtype::AttributeGrace) that was open at its deletion has
// ended. A CIM request runs in one such section (LifetimeScope, carried by the CIM layer's
// request scope), so an object it looked up stays valid until the request ends, whatever commits
// meanwhile; it may be marked deleted. Every commit ends by freeing what no section can hold.
//
// Threads and locks: the order is env/LockRank.h's (file mutex, read/write lock, map mutex, an
// object's own mutex). m_RWLock: readers walk objects or write the file; the writer applies a
// commit. m_MapMutex (recursive): every query and update holds it for its whole run. No operation
// takes the read/write lock while holding the map mutex (except the final clean-up, when no other
// thread uses the repository), and none does card I/O under either: a volatile object's refresh
// runs before the map mutex is taken.

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/ReadWriteLock.h"
#include "env/ThreadSafety.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/OID.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace fwk {
namespace dtype {
class ObjectIdentity;
class RepositoryObject;
class TopLevelSystem;
class ValueAttribute;
} // namespace dtype

namespace dvapi {
class ObjectEvent;
}

namespace persist {
class DocumentFragment;
}

namespace rep {

class Index;
class RepositoryJournal;
struct JournalBase;
struct JournalContent;
template <typename Guard>
class RepositoryLock;

// Element name of one persisted object in the repository file (persisted format: must not change).
inline constexpr char PERSISTED_REP_OBJ_TAG[] = "RepositoryObject";

class Repository final : public RepositoryQueryIntf {
public:
    // The key of an attribute index: type name, then attribute key.
    struct IndexKey {
        IndexKey(std::string typeName, int key) : m_TypeName(std::move(typeName)), m_Key(key) {}
        bool operator<(IndexKey const& rhs) const {
            if (m_TypeName != rhs.m_TypeName)
                return m_TypeName < rhs.m_TypeName;
            return m_Key < rhs.m_Key;
        }
        std::string m_TypeName;
        int m_Key;
    };

    typedef std::map<std::string, fwk::dtype::OIDSet*> TypeMap;
    // Job components by the key of an element, each key's in the order they took it.
    typedef std::unordered_map<std::string, std::vector<fwk::dtype::RepositoryObject*>> JobsByElement;
    typedef std::map<IndexKey, Index*> IndexMap;
    typedef std::multimap<std::string, Index*> IndexTypeMap;

    // What the repository keeps per managed system. A value type: copies share the sets and
    // indexes they point to (the repository owns and frees them).
    struct SystemMap {
        SystemMap();
        void setLastAccessTime() { m_LastAccessTime = ::time(nullptr); }
        // Empties the job list, the keys of the jobs at work and the census.
        void forgetJobs();

        TypeMap m_TypeMap;            // type name -> OIDs of the system's objects of that type
        IndexMap m_IndexMap;          // (type name, key) -> index
        IndexTypeMap m_IndexTypeMap;  // type name -> every index of the type
        std::list<fwk::dtype::RepositoryObject*> m_JobList;  // job components, creation order
        // Where a job stands as it last took its place: the key of the element it names and,
        // while it is at work, the same key ("" for none), whether it has finished and its start
        // time (when it has one), and whether it is in the census (a job marked deleted has left
        // it).
        struct JobPlace {
            std::string elementKey;
            std::string activeKey;
            bool finished = false;
            bool timed = false;
            long long start = 0;
            bool counted = true;
        };
        // The jobs at work by the key of the element each works on (JobComponent::activeElementKey:
        // finished jobs have none), each key's in the order they took it: an element's jobs at
        // work are found without walking every job kept.
        JobsByElement m_ActiveJobsByElement;
        // Every job by the key of the element it names (JobComponent::elementKey), at work or
        // finished, each key's in the order they took it.
        JobsByElement m_JobsByElement;
        // The census of the jobs (getJobCensus): those not finished and those finished by entered
        // order, and the finished ones with a start time by it, so that a job's creation finds
        // the oldest and the expired of them without walking every job kept.
        std::map<std::uint64_t, fwk::dtype::RepositoryObject*> m_UnfinishedJobs;
        std::map<std::uint64_t, fwk::dtype::RepositoryObject*> m_FinishedJobs;
        std::multimap<long long, fwk::dtype::RepositoryObject*> m_FinishedByStart;
        std::unordered_map<fwk::dtype::RepositoryObject*, JobPlace> m_JobPlaceOf;
        time_t m_CreationTime;
        time_t m_LastAccessTime;
    };

    typedef std::map<fwk::dtype::OID, fwk::dtype::ObjectIdentity*> InstanceMap;
    // Hash of an OID's bytes, for the lookup table beside the ordered instance map.
    struct OidHash {
        std::size_t operator()(fwk::dtype::OID const& oid) const;
    };
    struct OidEqual {
        bool operator()(fwk::dtype::OID const& lhs, fwk::dtype::OID const& rhs) const;
    };
    typedef std::unordered_map<fwk::dtype::OID, fwk::dtype::ObjectIdentity*, OidHash, OidEqual> InstanceLookup;
    typedef std::map<fwk::dtype::TopLevelSystem*, SystemMap> SystemMapMap;

    // Scoped write lock of the singleton (the commit holds it while it applies and removes).
    using RepositoryWriteLock = RepositoryLock<env::WriteLock>;

    // ---- singleton and life cycle ----
    // Makes the singleton once and restores the persisted objects; later calls return it. The
    // data directory is held for this process first (DataDirectoryHold.h), waiting for another
    // process that holds it: when that one does not end in time, nothing is made or read and
    // env::QelaException (code 1) names the directory and the holder. A failed restore leaves the
    // singleton set and throws env::QelaException.
    static Repository* createInstance();
    // The singleton; fails the check "Invalid m_Instance" (code 1) when there is none.
    static Repository* Instance();
    // Stops the job monitor, writes the file, frees every object and the singleton, and gives the
    // data directory back.
    static void cleanup();
    // What a clean-up does with the file: folds the journal into it, or, for a process that ends
    // right after, leaves a journal that holds every commit on the disk beside it (the next start
    // replays it), so that the end waits for no file write, but for one record of what was written
    // in place onto stored objects outside the commits. Without a journal, or while a write
    // failed, it folds either way.
    enum class Fold { ALWAYS, UNLESS_JOURNALLED };
    static void cleanup(Fold fold);
    // How many objects the commits have entered, changed or removed since the process started,
    // and how many repositories were made: a value worked out from stored objects is still what
    // they hold while the count is the one it was worked out at.
    static std::uint64_t changeCount() { return s_ChangeCount.load(std::memory_order_acquire); }
    // The same for the objects of one class (`type`, the class getAllObjectsByType(type) lists):
    // it moves with every commit that enters, changes or removes an object of that class, with
    // every removal of a whole system, every restore and every new repository. A value worked out
    // from the stored objects of that class alone is still what they hold while this count is the
    // one it was worked out at, whatever commits of other classes landed meanwhile. Classes share
    // a few counters, so the count may also move for another class; it never stays through a
    // change of its own.
    static std::uint64_t changeCountOf(std::type_info const& type);

    // ---- locks (taken through RepositoryReadLock and RepositoryWriteLock) ----
    bool isLocked() { return m_RWLock.isLocked(); }
    bool isReadLocked() { return m_RWLock.isReadLocked(); }
    bool isWriteLocked() { return m_RWLock.isWriteLocked(); }

    // ---- queries (see RepositoryQueryIntf) ----
    std::string toStrImpl(std::string options) override;
    fwk::dtype::RepositoryObject* getInstanceImpl(fwk::dtype::OID oid, bool refresh) override;
    RepositoryObjectList* getAllTopLevelSystemsImpl() override;
    RepositoryObjectList* getAllObjectsForTLSImpl(fwk::dtype::TopLevelSystem* system) override;
    RepositoryObjectList* getAllExpiredObjectsImpl() override;
    RepositoryObjectList* getJobsImpl(fwk::dtype::TopLevelSystem* system) override;
    RepositoryObjectList* getActiveJobsOfImpl(fwk::dtype::TopLevelSystem* system,
                                              std::string const& elementKey) override;
    RepositoryObjectList* getJobsOfImpl(fwk::dtype::TopLevelSystem* system, std::string const& elementKey) override;
    void getJobCensusImpl(fwk::dtype::TopLevelSystem* system, long long keptFrom, long long keptTo,
                          std::size_t oldest, std::vector<fwk::dtype::OID> const& passedOver,
                          JobCensus& census) override;
    RepositoryObjectList* getAllObjectsByTypeImpl(std::type_info const& type) override;
    RepositoryObjectList* getAllObjectsByTypeImpl(std::string typeName) override;
    RepositoryObjectList* getAllObjectsByTypeImpl(fwk::dtype::TopLevelSystem* system,
                                                  std::type_info const& type) override;
    RepositoryObjectList* getAllObjectsByTypeImpl(fwk::dtype::TopLevelSystem* system,
                                                  std::string typeName) override;
    RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::ValueAttribute const& value,
                                                    int key, std::type_info const& type) override;
    RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::ValueAttribute const& value,
                                                    int key, std::string typeName) override;
    RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::TopLevelSystem* system,
                                                    fwk::dtype::ValueAttribute const& value, int key,
                                                    std::type_info const& type) override;
    RepositoryObjectList* getObjectsByAttributeImpl(fwk::dtype::TopLevelSystem* system,
                                                    fwk::dtype::ValueAttribute const& value, int key,
                                                    std::string typeName) override;
    // Rebuilds the index of (type name, key) in every system.
    void buildIndexImpl(int key, std::string typeName) override;

    // ---- indexes (caller holds the map mutex) ----
    Index* findIndex(SystemMap& entry, int key, std::string typeName) QVK_REQUIRES(m_MapMutex);
    // The system's index of `wanted`, the entry marked used: the one it has, else the one
    // buildIndexImpl makes now. Throws as buildIndexImpl does, and when no index results (the check
    // named `context`).
    Index* indexOf(SystemMap& entry, IndexKey const& wanted, const char* context) QVK_REQUIRES(m_MapMutex);
    // The system's index of the pair, made and registered empty when there was none.
    Index* getIndex(SystemMap& entry, int key, std::string typeName) QVK_REQUIRES(m_MapMutex);
    // (Re)builds the index of the pair in one system from its type map. Objects without a scalar
    // attribute under the key are left out. When the build fails (a value that cannot be ordered
    // with the others) the index is unregistered and freed, and the failure is thrown.
    Index* buildIndexImpl(SystemMap& entry, int key, std::string typeName) QVK_REQUIRES(m_MapMutex);
    // New list of the objects entered in the index under the value.
    RepositoryObjectList* buildListFromIndex(fwk::dtype::ValueAttribute const& value, Index* index)
        QVK_REQUIRES(m_MapMutex);

    // ---- the lookup every query uses (caller holds the map mutex) ----
    fwk::dtype::RepositoryObject* getInstanceInternal(fwk::dtype::OID oid, bool refresh)
        QVK_REQUIRES(m_MapMutex);
    // Adds the OID to the type name's set in the type map, making the set on first use.
    void addTypeMapEntry(TypeMap& typeMap, std::string typeName, fwk::dtype::OID oid);

    // ---- updates: called by the commit under the write lock ----
    static void updateCreationObject(fwk::dtype::RepositoryObject* obj, std::string unused);
    static void updateModificationObject(fwk::dtype::RepositoryObject* obj, std::string unused);
    static void updateDeletionObject(fwk::dtype::RepositoryObject* obj, std::string unused);
    static void deleteObjectFromRepository(fwk::dtype::ObjectIdentity* obj);

    // Enters the object, or, when its OID is held and its class persists, merges copies of its
    // attributes into the stored object (the handed object stays the caller's). A held OID of a
    // class that does not persist throws "RepositoryObject/OID already exists". Returns true when
    // the repository took the object over.
    bool updateCreationObjectImpl(fwk::dtype::RepositoryObject* obj);
    // Merges copies of the handed object's attributes into the stored object of its OID; the
    // handed object stays the caller's and shares nothing with the stored one afterwards.
    void updateModificationObjectImpl(fwk::dtype::RepositoryObject* newObj);
    // Marks the handed object, and the stored object of its OID, deleted.
    void updateDeletionObjectImpl(fwk::dtype::RepositoryObject* obj);
    // Takes back the deletion mark of `stored`, an object the repository holds (a dropped commit's
    // deletion): it counts among its system's jobs again. Nothing for an object not held.
    void takeBackDeletionImpl(fwk::dtype::RepositoryObject* stored);
    // Takes back what a dropped commit merged into `stored`, an object the repository holds, from
    // `merged` (the handed object of a modification, or of a creation merged into a persisted
    // object): each key `merged` holds gets back what `before` (a copy of `stored` made before that
    // merge, the caller's) holds under it (a scalar its value, in place; anything else a copy), and
    // a key `before` lacks leaves `stored`. Keeps the indexes and the place of a job as a
    // modification does; raises nothing and writes no file. Nothing for an object not held, or
    // when `merged` is `stored`. A key that cannot be taken back is traced and left as it is.
    // Caller holds the write lock.
    void takeBackMergeImpl(fwk::dtype::RepositoryObject* stored, fwk::dtype::RepositoryObject* before,
                           fwk::dtype::RepositoryObject* merged);
    // Removes the stored object of the OID (with its whole system when it is a top-level system)
    // and frees it; a handed object that is another object with that OID is freed too.
    void deleteObjectFromRepositoryImpl(fwk::dtype::ObjectIdentity* obj);
    // Makes the system entry of a top-level system (true), or finds the entry of the object's
    // system (false, `position` set). Caller holds the map mutex.
    bool checkTlsAddSysmapEntry(fwk::dtype::RepositoryObject* obj, SystemMapMap::iterator& position)
        QVK_REQUIRES(m_MapMutex);

    // Checks, before anything is applied, that every event of a transaction can be applied in
    // order (objects present, OIDs free or mergeable, systems held or created earlier in the set,
    // stored objects of modifications are components, attribute kinds compatible, objects to
    // delete held). Throws env::QelaException code 1 naming the first event that cannot.
    // Caller holds the write lock.
    void checkTransactionEvents(std::vector<fwk::dvapi::ObjectEvent> const& events);
    // The stored object of the OID, or null (map mutex taken; no refresh).
    fwk::dtype::RepositoryObject* findStored(fwk::dtype::OID const& oid);

    // ---- persistence ----
    // What persisting a commit (or a record of objects) did: the number to pass to waitDurable
    // (0: nothing to wait for), and whether what it had to write was written (appended to the
    // journal, flush still to come, or in a fold that put the file in place); a commit that
    // touches no persisted object has nothing of its own to write.
    struct Persisted {
        std::uint64_t sequence = 0;
        bool written = true;
    };
    // Reads DATA_DIR/repository.xml and replays the journal beside it (RepositoryJournal.h) into
    // the repository (see RepositoryPersist.cpp for the rules). When the repository then holds
    // every object of the file and nothing else (no element skipped, no journal record beside the
    // file), an empty journal is started over the file, so that the first commit appends to it
    // instead of writing back the file just read.
    void recoverPersistedObjects();
    // Folds: writes every persistent object to DATA_DIR/repository.xml through a temporary file
    // that is flushed and renamed over it, with an empty journal over the new file made before the
    // rename and renamed over the journal after it; never
    // throws (a failure is traced at ERROR, the former file and journal stay and the fold stays
    // pending). Writers are serialised.
    void persistData();
    // RepositoryManagementIntf::persistWrittenInPlace: journalWrittenInPlace, or a fold (the
    // journal goes on) when it cannot journal. Never throws. Waits only for another writer of
    // the file: a commit's record and its append (RecordSpan), a fold; with `until`, for those and
    // for the read/write lock only until the steady clock reaches it, and then writes nothing
    // (traced at ERROR): a process's end must not wait behind a reader that does not let go.
    void persistWrittenInPlace();
    void persistWrittenInPlace(std::chrono::steady_clock::time_point until);
    // The record that puts on the disk what was written in place onto the stored persistent
    // objects of `oids` (a method's record of its call on its job), for a caller that keeps every
    // commit out meanwhile (EventDistributor::persistAsTheyStand): one journal record of those of
    // them marked written in place, as they stand, appended; or a fold when the journal cannot take
    // it. Returns the number to pass to waitDurable (0: a fold wrote it, or nothing was to be written
    // and nothing is unflushed) and whether the record or the fold was written. An object a commit
    // or a fold wrote since is not written again: the number then covers that commit's record.
    // Never throws (traced).
    Persisted journalObjects(std::vector<fwk::dtype::OID> const& oids);
    // Held by a commit from the making of its journal record (journalRecordOf) to its append
    // (persistCommit), and through the take-back of a commit whose record was not written: no
    // other writer of the file (a checkpoint's fold, the record of what was written in place)
    // comes between them, which would replay an older state of an object over a newer one, or
    // write a commit that is being taken back. What it keeps out is disk work only: a commit's
    // card reads come before it. Takes the file mutex (ranked after the distributor's mutex,
    // before the read/write lock, which the take-back takes under it).
    class RecordSpan {
    public:
        explicit RecordSpan(Repository& repository);
        ~RecordSpan();
        RecordSpan(RecordSpan const&) = delete;
        RecordSpan& operator=(RecordSpan const&) = delete;

    private:
        env::Lock m_Lock;
    };
    // The journal record of a commit's events, made after they were applied and before its
    // deletions free anything: the persisted objects it created or changed as they now stand,
    // then the OIDs of the persisted objects it deletes. "" when it touches none, and when the
    // record cannot be made (traced; the commit then folds).
    std::string journalRecordOf(std::vector<fwk::dvapi::ObjectEvent> const& events);
    // Persists one commit: appends `record` (journalRecordOf) to the journal, written but not yet
    // flushed, or folds when no journal is open, a fold is pending, the record is empty, the
    // journal would outgrow repository.xml with it or the append failed. A commit that does not
    // touch persisted objects only does a pending fold. Never throws; a failure is traced once
    // (writesFailing) and leaves the fold pending.
    Persisted persistCommit(std::string const& record, bool touchesPersisted);
    // Returns once the journal records up to `sequence` are on the disk; commits waiting at the
    // same time share one flush. Called with no lock held. A failed flush (traced once) is
    // followed at once by a fold, which writes every record the journal may have lost: true when
    // that put the file in place, false when it could not either (the fold stays pending). Never
    // throws.
    bool waitDurable(std::uint64_t sequence);
    // True while the file or the journal could not be written: the next commit folds even when
    // it touches no persistent object.
    bool persistPending() const { return m_WritePending.load(); }
    // True from a failed write of the file or the journal until a fold puts the file in place
    // again: the first failure is traced at ERROR ("... cannot be written (<reason>) ...") and the
    // return of writes at INFO, once each, whatever number of commits try in between.
    bool writesFailing() const { return m_WritesFailing.load(); }
    // What a client whose change could not be recorded is told: the data directory, that it
    // cannot be written and why ("No space left on device"). Takes the file mutex.
    std::string unrecordedReason();
    // Folds (the file then holds every persistent object and the journal is removed) as `fold`
    // says, then frees every index, OID set and object (retired ones included) and empties the
    // maps. A clean-up that leaves the journal first appends to it, and flushes, one record of the
    // persistent objects written in place since they were last written
    // (RepositoryObject::takeWrittenInPlace), so that the next start restores them as they are
    // now; it folds instead when that record cannot be written.
    void cleanupRepositoryData(Fold fold = Fold::ALWAYS);

    // ---- a commit under way ----
    // From the apply of a commit to the making of its journal record, the repository holds what
    // it applied while the file and the journal do not: the writers of the file that do not wait for
    // commits (a checkpoint's fold, the records of what was written in place) then write each
    // persistent object the commit touches as it stood before it, so that the files never hold part
    // of a commit (its record, appended after, holds it whole). A commit notes each persistent
    // object as it applies it, under the write lock: one it enters (left out: no file holds it yet),
    // changes (with its copy as it stood) or deletes (written as it stands; its deletion is the only
    // change). The first note of an object holds, but for a copy that comes for an object noted
    // deleted. Only one commit is under way at a time: its thread holds the transaction lock.
    enum class BeforeCommit { ENTERED, CHANGED, DELETED };
    // `image`: for CHANGED, the object as it stood (borrowed: it must live until the state ends), or
    // null to have the repository copy `stored` now; ignored otherwise. Caller holds the write lock.
    void noteBeforeCommit(fwk::dtype::RepositoryObject* stored, BeforeCommit kind, fwk::dtype::RepositoryObject* image);
    // The commit's record is being made (its RecordSpan is held): nothing is under way any more.
    // Frees the repository's copies.
    void endCommitUnderWay();
    // A commit dropped after its apply began: the deletion marks it set on `marked` (stored objects)
    // are taken back, so that they stay, as the running repository goes on holding them, and
    // nothing is under way any more. Takes the file mutex and the write lock.
    void dropCommitUnderWay(std::vector<fwk::dtype::RepositoryObject*> const& marked);
    // Whether the commit under way noted anything (read on its own thread only).
    bool commitUnderWay() const { return m_UnderWayNoted; }

    // ---- retired objects ----
    // Frees the retired objects that no open reader section can hold any more. Every commit ends
    // with it, outside the write lock, so a deleted object is freed by the first commit after the
    // last request that could hold it has ended.
    void reclaimRetiredObjects();
    // Test hook: objects deleted from the maps and not yet freed.
    std::size_t retiredCountForTesting();

    // ---- look-ups without card reads ----
    // While one is open on a thread, that thread's look-ups answer volatile objects with the
    // values they hold, without refreshing them (a refresh reads the card). The distributor opens
    // one while it tells the listeners of a commit: a commit, which holds the transaction lock and
    // the distributor's mutex, never waits for the card; the listeners describe the committed
    // values. Nests.
    class StoredValuesOnly {
    public:
        StoredValuesOnly();
        ~StoredValuesOnly();
        StoredValuesOnly(StoredValuesOnly const&) = delete;
        StoredValuesOnly& operator=(StoredValuesOnly const&) = delete;
    };
    // True while the calling thread has a StoredValuesOnly open.
    static bool storedValuesOnly();

    // ---- dumps ----
    std::string toStrSystemMap(SystemMapMap::iterator entry, bool summary);
    std::string toStrTypeMap(TypeMap& typeMap, bool summary);
    // asctime layout of the local time, without its line end.
    static std::string time2Str(long time);

    static Repository* m_Instance;
    static std::atomic<std::uint64_t> s_ChangeCount;

private:
    template <typename Guard>
    friend class RepositoryLock;

    Repository();
    ~Repository();
    Repository(Repository const&) = delete;
    Repository& operator=(Repository const&) = delete;

    // ---- the change counts of the classes (changeCountOf) ----
    // Moves the count of `type`'s class; called where a commit moves s_ChangeCount, before the
    // change is applied, for the handed object's class and for the stored object's when it is
    // another.
    static void countChangeOf(std::type_info const& type);
    // Moves the count of every class: objects of any class entered or left without a commit of
    // each (a restore, a new repository, a whole system removed).
    static void countChangeOfEveryClass();
    static constexpr std::size_t CLASS_COUNTERS = 64;  // classes share them by hash
    static std::atomic<std::uint64_t> s_ClassChangeCounts[CLASS_COUNTERS];
    static std::atomic<std::uint64_t> s_EveryClassChangeCount;

    // Card I/O stays out of the map mutex: a query declares one of these before it takes the
    // mutex; volatile objects it finds are noted instead of refreshed (lookupForList), and
    // refreshed in place once the mutex is released, inside a reader section that keeps them
    // alive. Nested queries leave the refresh to the outermost.
    class DeferredRefresh {
    public:
        DeferredRefresh();
        ~DeferredRefresh();
        DeferredRefresh(DeferredRefresh const&) = delete;
        DeferredRefresh& operator=(DeferredRefresh const&) = delete;

    private:
        // Begins before the map mutex is taken: what the query finds stays alive for the refresh.
        fwk::dtype::AttributeGrace::ReaderSection m_Section;
        bool m_Outer;
        std::vector<fwk::dtype::RepositoryObject*> m_Objects;
    };
    // Finds a system's entry by pointer, else by the OID of a stored top-level system.
    SystemMapMap::iterator findSystemEntry(fwk::dtype::TopLevelSystem* system, bool byOid)
        QVK_REQUIRES(m_MapMutex);
    // getInstanceInternal for list queries: a failing refresh is traced and the object listed as
    // it is.
    fwk::dtype::RepositoryObject* lookupForList(fwk::dtype::OID const& oid, bool refresh)
        QVK_REQUIRES(m_MapMutex);
    // Merges copies of `source`'s attributes into `stored` and keeps the indexes of `system`.
    void mergeAttributes(fwk::dtype::RepositoryObject* stored, fwk::dtype::RepositoryObject* source)
        QVK_REQUIRES(m_MapMutex);
    // Runs `change(position, key)` for each of `keys` in turn on `stored`, each key's entries in
    // the indexes of its system taken out before and put in again after, then gives a job whose
    // element, state or start time may have changed its place again. A change that throws
    // env::QelaException is traced (naming `context`) and the others still run.
    // A template (defined where its callers are), so that a commit's merge calls no function
    // object per attribute.
    template <class Change>
    void changeAttributes(fwk::dtype::RepositoryObject* stored, std::vector<int> const& keys, char const* context,
                          Change const& change) QVK_REQUIRES(m_MapMutex);
    // Index maintenance that never fails the caller: values that cannot be entered are traced.
    void indexPut(Index* index, fwk::dtype::RepositoryObject* obj);
    void indexRemove(Index* index, fwk::dtype::RepositoryObject* obj);
    // Unregisters and frees one index of a system.
    void discardIndex(SystemMap& entry, Index* index) QVK_REQUIRES(m_MapMutex);
    // Removes one object (not a system) from its system's maps; caller holds the map mutex.
    void removeFromSystem(fwk::dtype::RepositoryObject* obj, SystemMap& entry)
        QVK_REQUIRES(m_MapMutex);
    // The job list, the keys of the jobs at work and the census: a job component entered in its
    // system, one that leaves it, one whose affected element, state or start time a commit
    // changed (it takes its place again), one marked deleted (it leaves the census) and one whose
    // mark is taken back (it enters it again). Other objects change nothing.
    void enterJob(SystemMap& entry, fwk::dtype::RepositoryObject* obj) QVK_REQUIRES(m_MapMutex);
    void leaveJob(SystemMap& entry, fwk::dtype::RepositoryObject* obj) QVK_REQUIRES(m_MapMutex);
    void rekeyJob(SystemMap& entry, fwk::dtype::RepositoryObject* obj) QVK_REQUIRES(m_MapMutex);
    void uncountJob(SystemMap& entry, fwk::dtype::RepositoryObject* obj) QVK_REQUIRES(m_MapMutex);
    void recountJob(SystemMap& entry, fwk::dtype::RepositoryObject* obj) QVK_REQUIRES(m_MapMutex);
    // The jobs of `system` that its `index` files under `elementKey`, in their order; none for ""
    // or a system not held. Takes the map mutex.
    RepositoryObjectList* jobsFiledUnder(fwk::dtype::TopLevelSystem* system, std::string const& elementKey,
                                         JobsByElement SystemMap::*index);
    // The held object of the OID, or null (caller holds the map mutex). Constant time, so that a
    // lookup costs the same in a small and a large repository.
    fwk::dtype::ObjectIdentity* findHeld(fwk::dtype::OID const& oid) const QVK_REQUIRES(m_MapMutex);
    // Enters / removes an object in both the ordered instance map and the lookup table; an entered
    // object gets the next entered order (ObjectIdentity::enteredOrder).
    void insertHeld(fwk::dtype::OID const& oid, fwk::dtype::ObjectIdentity* obj)
        QVK_REQUIRES(m_MapMutex);
    void eraseHeld(fwk::dtype::OID const& oid) QVK_REQUIRES(m_MapMutex);
    // Takes a deleted object out of use: marks it deleted and keeps it until no reader section
    // that could have looked it up is open (its stamp; see AttributeGrace).
    void retireObject(fwk::dtype::RepositoryObject* obj) QVK_REQUIRES(m_MapMutex);
    // Restores one element of the file; false when it was skipped.
    bool restoreElement(fwk::persist::DocumentFragment* element) QVK_REQUIRES(m_MapMutex);
    // At restore, what a fold cut short left: a journal it prepared and did not rename is removed,
    // and when it names the file beside (`fileBase`, of a file that was read) as its base while
    // the journal there (`journal`) names another, that journal continued the file the fold
    // replaced and is removed too (INFO trace): true then, and the journal is neither replayed nor
    // kept.
    bool settleInterruptedFold(bool fileRead, JournalBase const& fileBase, JournalContent const& journal,
                               char const* context);
    // journalRecordOf without its failure handling: throws what serialising throws.
    std::string makeJournalRecord(std::vector<fwk::dvapi::ObjectEvent> const& events);
    // The payload of a journal record of every persistent object marked written in place, their
    // marks cleared; "" when none is marked. An object a commit under way touches is written as it
    // stood before that commit, and only when it was marked then. Throws what serialising throws;
    // with `until`, throws code 1 "the repository's lock was not had in time" when the read/write
    // lock was not had by then. Caller holds the file mutex.
    std::string writtenInPlaceRecord(std::chrono::steady_clock::time_point const* until = nullptr)
        QVK_REQUIRES(m_PersistMutex);
    // Appends writtenInPlaceRecord (when it holds anything) to the open journal and waits for its
    // flush. True once it is on the disk or there was nothing to write; false when no journal is
    // open or a write is pending, and (traced) when the record cannot be made, would outgrow the
    // journal's limit, or could not be written or flushed: the caller folds then; `context` names
    // the caller in the traces. Caller holds the file mutex, which keeps it out of a commit's
    // record span (RecordSpan). `until` as for writtenInPlaceRecord.
    bool journalWrittenInPlace(char const* context, std::chrono::steady_clock::time_point const* until = nullptr)
        QVK_REQUIRES(m_PersistMutex);
    // The commit under way's note of the OID, or null; caller holds the file mutex and the
    // read/write lock (or the write lock alone, on the commit's thread).
    struct UnderWay;
    UnderWay* underWayOf(fwk::dtype::OID const& oid);
    // persistData under the file mutex; `final` (unload) removes the journal instead of starting
    // a new one, and retries a failed write once. With `until`, the read/write lock is waited for
    // only until then: false when it was not had (nothing is written; a fold stays pending).
    // `written`, when given, tells whether the new file was put in place (renamed and flushed;
    // also without a data directory, where there is nothing to write).
    bool foldLocked(bool final, std::chrono::steady_clock::time_point const* until = nullptr,
                    bool* written = nullptr) QVK_REQUIRES(m_PersistMutex);
    // A write of the file or the journal failed: `what` names the step and the file, `error` is
    // its errno (0: none tells). Traced at ERROR under `context` when writes worked until now (with
    // what the calls then answer), at DEBUG while they keep failing. Takes the file mutex.
    void noteWriteFailed(char const* context, std::string const& what, int error);
    // A fold put the file in place: when writes failed until now, traced once at INFO. Caller holds
    // the file mutex.
    void noteWritesWork(char const* context) QVK_REQUIRES(m_PersistMutex);
    // Tries again to set aside each file of m_UnreadInPlace (traced when it is); true once none is
    // left in place.
    bool unreadFilesSetAside(char const* context) QVK_REQUIRES(m_PersistMutex);
    // Writes the persistent objects to `tmpPath` and flushes it; false when the file could not be
    // written whole (traced), an exception when the objects could not be serialised.
    // Caller holds the read/write lock shared: the maps change under the write lock only (the
    // start-up restore runs before any writer of the file).
    bool writeDocument(std::string const& tmpPath) QVK_REQUIRES_SHARED(m_RWLock);

    env::Mutex m_PersistMutex QVK_ACQUIRED_BEFORE(m_RWLock){env::LockRank::REPOSITORY_FILE};  // serialises writers of the file
    env::ReadWriteLock m_RWLock QVK_ACQUIRED_BEFORE(m_MapMutex){env::LockRank::REPOSITORY_RW};
    env::Mutex m_MapMutex{env::LockRank::REPOSITORY_MAP};       // guards the maps below and everything inside them
    std::atomic<bool> m_WritePending{false};  // see persistPending
    std::atomic<bool> m_WritesFailing{false};  // see writesFailing; changed under m_PersistMutex
    // Why writes fail ("No space left on device"), while m_WritesFailing.
    std::string m_WriteFailure QVK_GUARDED_BY(m_PersistMutex);
    std::unique_ptr<RepositoryJournal> m_Journal;  // made at restore; start, append, finish under m_PersistMutex
    // A file the restore could not read (the file or its journal) and could not set aside either:
    // it stays where it is, with what its ERROR trace said, and no fold replaces it (nor starts a
    // journal over it) until a retry sets it aside.
    struct UnreadFile {
        std::string path;
        std::string why;
        char const* outcome;
        bool reported;  // the ERROR trace of a fold it holds back was given
    };
    std::vector<UnreadFile> m_UnreadInPlace QVK_GUARDED_BY(m_PersistMutex);
    // Journal bytes that make a commit fold; written under m_PersistMutex, read without it by
    // journalRecordOf to tell a commit that will fold anyway.
    std::atomic<std::uint64_t> m_FoldLimit{0};
    InstanceMap m_InstanceMap QVK_GUARDED_BY(m_MapMutex);   // owns the objects; OID order
    InstanceLookup m_Lookup QVK_GUARDED_BY(m_MapMutex);     // the same entries, hashed
    std::uint64_t m_EnteredCount QVK_GUARDED_BY(m_MapMutex) = 0;  // objects entered so far
    SystemMapMap m_SystemMap QVK_GUARDED_BY(m_MapMutex);    // owns sets and indexes
    struct RetiredObject {
        fwk::dtype::RepositoryObject* object;  // owned; out of every map
        unsigned long long stamp;              // AttributeGrace::stampRetirement at its deletion
    };
    std::vector<RetiredObject> m_Retired QVK_GUARDED_BY(m_MapMutex);
    // The notes of the commit under way (noteBeforeCommit), by OID. Written by that commit's thread
    // only, under the write lock (notes) or the file mutex (their end); read by the writers of the
    // file, which hold both. The analysis knows one guard per field: the functions that use it say
    // which they hold.
    struct UnderWay {
        BeforeCommit kind = BeforeCommit::ENTERED;
        fwk::dtype::RepositoryObject* image = nullptr;  // CHANGED: as it stood (borrowed or `copy`)
        std::unique_ptr<fwk::dtype::RepositoryObject> copy;  // the repository's own copy, if any
        bool markedInPlace = false;  // it had been written in place before the commit
    };
    std::unordered_map<fwk::dtype::OID, UnderWay, OidHash, OidEqual> m_UnderWay;
    bool m_UnderWayNoted = false;  // m_UnderWay holds notes; read and written by the commit's thread
};

// Scoped hold of the singleton's read/write lock through `Guard` (env::ReadLock or
// env::WriteLock). The constructor fails the check "Invalid m_Instance" when there is no
// repository; the hold releases the repository it locked, which must outlive it (clean-up runs
// when no reader is left). Every hold is also a reader section of fwk::dtype::AttributeGrace:
// attribute pointers obtained under it stay valid until it ends, also on objects that reclaim what
// their refreshes replace. A hold begins and ends on one thread.
template <typename Guard>
class RepositoryLock {
public:
    RepositoryLock() : m_Guard(Repository::Instance()->m_RWLock) { fwk::dtype::AttributeGrace::enterReader(); }
    // The reader section ends before the guard (a member) releases the lock.
    ~RepositoryLock() { fwk::dtype::AttributeGrace::leaveReader(); }
    RepositoryLock(RepositoryLock const&) = delete;
    RepositoryLock& operator=(RepositoryLock const&) = delete;

private:
    Guard m_Guard;
};

// Read holds the calling thread has open (RepositoryReadLock below).
int& repositoryReadDepth();

// The repository's read hold as a capability for clang's thread-safety analysis: helpers that
// expect the caller to hold a RepositoryReadLock say QVK_REQUIRES_SHARED(repositoryHold).
struct QVK_CAPABILITY("repository read hold") RepositoryHold {};
extern RepositoryHold repositoryHold;

// Scoped read lock of the singleton: while one is held, no commit changes objects (and none is
// freed while a reader section is open anyway; see the object lifetime above).
// Re-entrant per thread: a read hold taken while the thread already has one shares the outer hold
// instead of asking the lock again. The lock is writer-preferring, so a second real read request
// behind a waiting writer would wait for that writer, which waits for the outer hold: providers
// and controller queries that call one another under a hold would hang the request and the event
// thread. A thread that holds a read hold must not start a transaction: its commit would wait for
// this very hold; the start fails at once instead (EventDistributor::startTransactionImpl).
template <>
class QVK_SCOPED_CAPABILITY RepositoryLock<env::ReadLock> {
public:
    RepositoryLock() QVK_ACQUIRE_SHARED(repositoryHold) {
        int& depth = repositoryReadDepth();
        if (depth == 0)
            m_Guard = std::make_unique<env::ReadLock>(Repository::Instance()->m_RWLock);
        ++depth;
        fwk::dtype::AttributeGrace::enterReader();
    }
    ~RepositoryLock() QVK_RELEASE() {
        fwk::dtype::AttributeGrace::leaveReader();
        --repositoryReadDepth();
        m_Guard.reset();
    }
    RepositoryLock(RepositoryLock const&) = delete;
    RepositoryLock& operator=(RepositoryLock const&) = delete;

private:
    std::unique_ptr<env::ReadLock> m_Guard;  // set in the thread's outermost hold only
};

using RepositoryReadLock = RepositoryLock<env::ReadLock>;

} // namespace rep
} // namespace fwk

#endif // FWK_REP_REPOSITORY_H
