// Repository store: singleton, locks, the lookup and the queries by OID, type, system, jobs and
// expiry.

#include "fwk/rep/Repository.h"

#include "fwk/dvapi/ClientChange.h"
#include "fwk/rep/EventDistributor.h"

#include "env/CatchConvention.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/Fnv1a.h"
#include "fwk/rep/RepositoryJournal.h"
#include "fwk/rep/RepositoryManagementIntf.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <memory>
#include <unordered_set>
#include <vector>

namespace fwk::rep {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::TopLevelSystem;

// Finds and lists stored objects under the map mutex, and leaves the card reads and expiry checks
// of its queries until that mutex is released. A lookup by OID starts at findHeld; a type query
// goes from a system's entry through its type map's OIDs and resolves each with lookupForList.
// That method notes volatile objects in a thread-local list, which the outermost DeferredRefresh
// works through after the query's lock has gone. Job queries read the lists and indexes kept per
// system and refresh nothing. Results are new lists of borrowed pointers, so a caller needs its
// own reader section or hold to go on using the objects.
Repository* Repository::m_Instance = nullptr;

// One clock reading serves both fields, so they start equal; setLastAccessTime later moves only
// the access time.
Repository::SystemMap::SystemMap() {
    time_t now = ::time(nullptr);
    m_CreationTime = now;
    m_LastAccessTime = now;
}

// All seven containers go together because they hold pointers to the same jobs, and m_JobPlaceOf
// records where the others file each one. Clearing only some would leave stale pointers or places
// that no longer match. The job objects themselves are not freed here.
void Repository::SystemMap::forgetJobs() {
    m_JobList.clear();
    m_ActiveJobsByElement.clear();
    m_JobsByElement.clear();
    m_UnfinishedJobs.clear();
    m_FinishedJobs.clear();
    m_FinishedByStart.clear();
    m_JobPlaceOf.clear();
}

Repository::Repository() = default;

Repository::~Repository() = default;

// Hashes the same bytes that OidEqual compares, so equal OIDs land in the same bucket. A length of
// zero or less hashes no bytes: cast straight to size_t, a negative length would become a huge
// count.
std::size_t Repository::OidHash::operator()(OID const& oid) const {
    int const length = oid.getDataLen();
    return fnv1a(oid.getData(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The lengths are compared first so that memcmp reads within both buffers: a 3-byte OID and a
// 4-byte one that starts with the same bytes are different. Two empty OIDs are equal without their
// data pointers being passed to memcmp.
bool Repository::OidEqual::operator()(OID const& lhs, OID const& rhs) const {
    return lhs.getDataLen() == rhs.getDataLen() &&
           (lhs.getDataLen() == 0 || std::memcmp(lhs.getData(), rhs.getData(), lhs.getDataLen()) == 0);
}

// Does not look at the deletion mark: an object marked by a commit in progress is still found
// here, and callers that must not list it test isDeleted themselves.
fwk::dtype::ObjectIdentity* Repository::findHeld(OID const& oid) const {
    InstanceLookup::const_iterator it = m_Lookup.find(oid);
    return it == m_Lookup.end() ? nullptr : it->second;
}

// The OID must be free. emplace does not replace an entry, so for a held OID both maps would keep
// the former object while the new one still used up an order number. The count is raised before
// use, so the first object entered gets 1; the job census relies on this order to tell older jobs
// from newer ones.
void Repository::insertHeld(OID const& oid, fwk::dtype::ObjectIdentity* obj) {
    m_InstanceMap.emplace(oid, obj);
    m_Lookup.emplace(oid, obj);
    obj->setEnteredOrder(++m_EnteredCount);
}

// Only the entries go; the object is left to the caller. `oid` must not be a reference to the key
// inside m_Lookup, because it is read again for the second erase, after that entry has been
// destroyed.
void Repository::eraseHeld(OID const& oid) {
    m_Lookup.erase(oid);
    m_InstanceMap.erase(oid);
}

// The management operations of RepositoryManagementIntf (its hooks live in the interface library).
void RepositoryManagementIntf::startup() { Repository::createInstance(); }

void RepositoryManagementIntf::shutdown() { Repository::cleanup(); }

// A checkpoint's fold never comes between a commit's record and its append (Repository::RecordSpan):
// the record, made before the fold and appended after it, would replay an older state over what
// the fold wrote (a value written in place since).
// A checkpoint a client asked for answers as not recorded when the fold did not write the file.
void RepositoryManagementIntf::persist() {
    Repository* repository = Repository::Instance();
    repository->persistData();
    // persistData does not throw, so its failure shows only in the pending flag, which has to be
    // read after the call.
    if (repository->persistPending())
        fwk::dvapi::ClientChange::noteUnrecorded(repository->unrecordedReason());
}

void RepositoryManagementIntf::restore() { Repository::Instance()->recoverPersistedObjects(); }

// Reads m_Instance directly instead of through Instance(), so without a repository this does
// nothing rather than fail the check. The timed variant below does the same.
void RepositoryManagementIntf::persistWrittenInPlace() {
    if (Repository* repository = Repository::m_Instance)
        repository->persistWrittenInPlace();
}

void RepositoryManagementIntf::persistWrittenInPlace(std::chrono::steady_clock::time_point until) {
    if (Repository* repository = Repository::m_Instance)
        repository->persistWrittenInPlace(until);
}

// Goes through the distributor because the record must be made while commits are kept out. Without
// a distributor nothing is written.
void RepositoryManagementIntf::persistNow(std::vector<fwk::dtype::OID> const& oids) {
    if (EventDistributor* distributor = EventDistributor::m_Instance)
        distributor->persistAsTheyStand(oids);
}

RepositoryHold repositoryHold;

// Returns a reference so that RepositoryReadLock can step the calling thread's own counter in
// place. Two nested holds take it from 0 to 1 to 2 and back; only the step away from 0 takes the
// real lock.
int& repositoryReadDepth() {
    thread_local int depth = 0;
    return depth;
}

Repository* Repository::Instance() {
    QVK_VERIFY(m_Instance != nullptr, "Repository::Instance", "Invalid m_Instance");
    return m_Instance;
}

// With `refresh` set, the card read happens under the map mutex the caller holds; getInstanceImpl
// therefore passes false and refreshes later itself.
RepositoryObject* Repository::getInstanceInternal(OID oid, bool refresh) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("getInstanceInternal")),
                                [&]() QVK_REQUIRES(m_MapMutex) -> RepositoryObject* {
        // The cast gives null both for an OID that is not held and for a held identity that is not
        // a RepositoryObject.
        RepositoryObject* obj = dynamic_cast<RepositoryObject*>(findHeld(oid));
        if (obj == nullptr)
            return nullptr;
        if (refresh && obj->isVolatile() && !storedValuesOnly())
            return obj->refresh();
        return obj;
    });
}

// The mutex is released on return, so what keeps the pointer valid afterwards is the caller's
// reader section or lock. The object may be marked deleted.
RepositoryObject* Repository::findStored(OID const& oid) {
    env::Lock lock(&m_MapMutex);
    return dynamic_cast<RepositoryObject*>(findHeld(oid));
}

namespace {
// The objects the calling thread's outermost query noted for a refresh after its map mutex.
thread_local std::vector<RepositoryObject*>* t_DeferredRefresh = nullptr;
// Open StoredValuesOnly scopes of the calling thread.
thread_local int t_StoredValuesOnly = 0;
} // namespace

// A count rather than a flag, so that the end of an inner scope does not switch refreshes back on
// for the outer one. It is per thread, so a scope must end on the thread that opened it.
Repository::StoredValuesOnly::StoredValuesOnly() { ++t_StoredValuesOnly; }
Repository::StoredValuesOnly::~StoredValuesOnly() { --t_StoredValuesOnly; }
bool Repository::storedValuesOnly() { return t_StoredValuesOnly > 0; }

// The first one on the thread publishes its list; a nested one finds the pointer set and leaves
// it, so the volatile objects of inner queries collect in the outer list.
Repository::DeferredRefresh::DeferredRefresh() : m_Outer(t_DeferredRefresh == nullptr) {
    if (m_Outer)
        t_DeferredRefresh = &m_Objects;
}

// Queries declare this object before their env::Lock, so it is destroyed after the lock and
// refreshes without the mutex. Its reader section is a member and ends after this body, which
// keeps the noted objects alive throughout.
Repository::DeferredRefresh::~DeferredRefresh() {
    if (!m_Outer)
        return;
    // Cleared before the loop: a lookup made from within a refresh would otherwise append to
    // m_Objects while it is being walked and could invalidate the iteration.
    t_DeferredRefresh = nullptr;
    std::set<RepositoryObject*> done;
    for (RepositoryObject* obj : m_Objects) {
        // An object can be noted more than once, for instance a system found by its OID in
        // findSystemEntry and again as a member of a type set. It is refreshed once.
        if (!done.insert(obj).second)
            continue;
        // One object that cannot refresh itself must not end a query over many: it is listed
        // with the values it holds.
        try {
            // The returned pointer is ignored because the query's list is already built; it shows
            // the new values only as far as the object is refreshed in place. No exception of a
            // refresh may leave here, since a destructor that throws ends the process.
            obj->refresh();
        } catch (env::QelaException& e) {
            env::Trace::traceErrorFormat("%s: refresh of %s failed, listed as held: %s", "lookupForList",
                                         obj->getOID().toStr(true).c_str(), e.toStr().c_str());
        } catch (...) {
            env::Trace::traceErrorFormat("%s: refresh of %s failed, listed as held", "lookupForList",
                                         obj->getOID().toStr(true).c_str());
        }
    }
}

// Answers null only when no RepositoryObject is held under the OID. In every other case the caller
// gets an object, refreshed now, noted for later, or as it stands.
RepositoryObject* Repository::lookupForList(OID const& oid, bool refresh) {
    RepositoryObject* obj = dynamic_cast<RepositoryObject*>(findHeld(oid));
    if (obj == nullptr || !refresh || storedValuesOnly())
        return obj;
    if (t_DeferredRefresh != nullptr) {
        if (obj->isVolatile())
            t_DeferredRefresh->push_back(obj);
        return obj;
    }
    // One object that cannot refresh itself must not end a query over many: it is listed with
    // the values it holds.
    try {
        // Reached only when no DeferredRefresh is open on this thread; the refresh then runs under
        // the caller's map mutex. A null answer from it falls through to the held object.
        if (obj->isVolatile()) {
            RepositoryObject* refreshed = obj->refresh();
            if (refreshed != nullptr)
                return refreshed;
        }
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: refresh of %s failed, listed as held: %s", "lookupForList",
                                     oid.toStr(true).c_str(), e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: refresh of %s failed, listed as held", "lookupForList",
                                     oid.toStr(true).c_str());
    }
    return obj;
}

// With `byOid` false only the pointer counts, and a copy of a stored system is not found. A null
// system gives end() in either case, so callers must test the result before using it.
Repository::SystemMapMap::iterator Repository::findSystemEntry(TopLevelSystem* system, bool byOid) {
    SystemMapMap::iterator it = m_SystemMap.find(system);
    if (it != m_SystemMap.end() || system == nullptr || !byOid)
        return it;
    // A copy of a stored system (same OID, another address): use the stored one.
    TopLevelSystem* stored = dynamic_cast<TopLevelSystem*>(lookupForList(system->getOID(), true));
    return stored == nullptr ? m_SystemMap.end() : m_SystemMap.find(stored);
}

// The set is allocated with the first OID of a type name and kept as a raw pointer, so code that
// drops the map entry must also free the set.
void Repository::addTypeMapEntry(TypeMap& typeMap, std::string typeName, OID oid) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("addTypeMapEntry")), [&]() {
        TypeMap::iterator it = typeMap.find(typeName);
        if (it == typeMap.end())
            it = typeMap.emplace(typeName, new fwk::dtype::OIDSet()).first;
        it->second->insert(oid);
    });
}

// The reader section opened here ends on return. A caller that goes on using the object needs a
// section or hold of its own around the call.
RepositoryObject* Repository::getInstanceImpl(OID oid, bool refresh) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("getInstanceImpl")), [&]() {
        // The refresh reads the card: it runs after the map mutex, in a reader section that keeps
        // the object alive meanwhile.
        fwk::dtype::AttributeGrace::ReaderSection section;
        RepositoryObject* obj = nullptr;
        {
            env::Lock lock(&m_MapMutex);
            obj = getInstanceInternal(oid, false);
        }
        // Tested after the mutex is released, so a commit may have marked the object deleted
        // meanwhile; it is then still readable but no longer current.
        if (obj != nullptr && refresh && obj->isVolatile() && !storedValuesOnly())
            return obj->refresh();
        return obj;
    });
}

// Lists the map's keys as they stand, without a refresh and without leaving out systems marked
// deleted.
RepositoryObjectList* Repository::getAllTopLevelSystemsImpl() {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("getAllTopLevelSystemsImpl")), [&]() {
        std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
        env::Lock lock(&m_MapMutex);
        for (SystemMapMap::value_type const& entry : m_SystemMap)
            result->push_back(entry.first);
        return result.release();
    });
}

// A null or unknown system fails a check, while a type name the system does not have gives an
// empty list.
RepositoryObjectList* Repository::getAllObjectsByTypeImpl(TopLevelSystem* system,
                                                          std::string typeName) {
    env::FunctionLogger fl("Repository::getAllObjectsByTypeImpl");
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("getAllObjectsByTypeImpl")), [&]() {
        DeferredRefresh deferred;
        env::Lock lock(&m_MapMutex);
        QVK_VERIFY(system != nullptr, fl.name(), "tls Object is NULL");
        SystemMapMap::iterator entry = findSystemEntry(system, true);
        QVK_VERIFY(entry != m_SystemMap.end(), QVK_FUNCTION_NAME("getAllObjectsByTypeImpl"),
                   "System Map entry not found", system->getOID().toStr(true));
        entry->second.setLastAccessTime();
        std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
        TypeMap::iterator type = entry->second.m_TypeMap.find(typeName);
        if (type == entry->second.m_TypeMap.end())
            return result.release();
        fwk::dtype::OIDSet* members = type->second;
        std::vector<OID> gone;
        for (OID const& oid : *members) {
            RepositoryObject* obj = lookupForList(oid, true);
            // Example: a set holds A, B and C, where B is no longer held and C is marked deleted.
            // The list gets A alone and the set keeps A and C. C stays because a dropped commit
            // can take its deletion mark back.
            if (obj == nullptr)
                gone.push_back(oid);
            else if (!obj->isDeleted())
                result->push_back(obj);
        }
        // Stale OIDs are removed after the walk, since erasing from the set inside the loop could
        // invalidate the loop's iterator.
        for (OID const& oid : gone) {
            fwk::dtype::OIDSet::iterator member = members->find(oid);
            if (member != members->end())
                members->erase(member);
        }
        return result.release();
    });
}

RepositoryObjectList* Repository::getAllObjectsByTypeImpl(TopLevelSystem* system,
                                                          std::type_info const& type) {
    // The type maps are searched by the text of type.name(), so entries must be filed under that
    // same spelling to be found.
    return getAllObjectsByTypeImpl(system, std::string(type.name()));
}

// The outer lock spans all systems, so no update comes between two of them; the inner calls take
// the recursive mutex again. Likewise the outer DeferredRefresh takes over their refreshes, which
// would otherwise run while this lock is still held. Systems come in the order of their addresses,
// which is not stable from run to run.
RepositoryObjectList* Repository::getAllObjectsByTypeImpl(std::string typeName) {
    std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
    DeferredRefresh deferred;
    env::Lock lock(&m_MapMutex);
    for (SystemMapMap::value_type& entry : m_SystemMap) {
        std::unique_ptr<RepositoryObjectList> part(getAllObjectsByTypeImpl(entry.first, typeName));
        // splice moves the list nodes without copying them and leaves `part` empty.
        result->splice(result->end(), *part);
    }
    return result.release();
}

RepositoryObjectList* Repository::getAllObjectsByTypeImpl(std::type_info const& type) {
    return getAllObjectsByTypeImpl(std::string(type.name()));
}

// Unlike the query by type, an unknown system gives an empty list here. An object filed under two
// type names is listed twice.
RepositoryObjectList* Repository::getAllObjectsForTLSImpl(TopLevelSystem* system) {
    std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
    DeferredRefresh deferred;
    env::Lock lock(&m_MapMutex);
    SystemMapMap::iterator entry = findSystemEntry(system, true);
    if (entry == m_SystemMap.end())
        return result.release();
    // The names are copied first so that no iterator into the type map is held while the inner
    // queries run.
    std::vector<std::string> typeNames;
    for (TypeMap::value_type const& type : entry->second.m_TypeMap)
        typeNames.push_back(type.first);
    for (std::string const& typeName : typeNames) {
        // Passes the stored system's own pointer, so the inner lookup succeeds by address even
        // when the caller handed in a copy.
        std::unique_ptr<RepositoryObjectList> part(getAllObjectsByTypeImpl(entry->first, typeName));
        result->splice(result->end(), *part);
    }
    return result.release();
}

// Finds the system by pointer only: a copy of it gets an empty list. The job list is copied whole,
// jobs marked deleted included.
RepositoryObjectList* Repository::getJobsImpl(TopLevelSystem* system) {
    env::FunctionLogger fl("Repository::getJobsImpl");
    std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
    env::Lock lock(&m_MapMutex);
    SystemMapMap::iterator entry = m_SystemMap.find(system);
    if (entry != m_SystemMap.end())
        *result = entry->second.m_JobList;
    return result.release();
}

// `index` is a pointer to member that selects which of the two job indexes is read, so both
// queries share one body.
RepositoryObjectList* Repository::jobsFiledUnder(TopLevelSystem* system, std::string const& elementKey,
                                                JobsByElement SystemMap::*index) {
    std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
    env::Lock lock(&m_MapMutex);
    SystemMapMap::iterator entry = m_SystemMap.find(system);
    // An empty key means that a job names no element, so it matches nothing instead of grouping
    // such jobs together.
    if (entry == m_SystemMap.end() || elementKey.empty())
        return result.release();
    JobsByElement const& byElement = entry->second.*index;
    // find rather than operator[], so that asking for an unknown key does not add an empty entry.
    auto const jobs = byElement.find(elementKey);
    if (jobs != byElement.end())
        result->assign(jobs->second.begin(), jobs->second.end());
    return result.release();
}

RepositoryObjectList* Repository::getActiveJobsOfImpl(TopLevelSystem* system, std::string const& elementKey) {
    return jobsFiledUnder(system, elementKey, &SystemMap::m_ActiveJobsByElement);
}

RepositoryObjectList* Repository::getJobsOfImpl(TopLevelSystem* system, std::string const& elementKey) {
    return jobsFiledUnder(system, elementKey, &SystemMap::m_JobsByElement);
}

void Repository::getJobCensusImpl(TopLevelSystem* system, long long keptFrom, long long keptTo, std::size_t oldest,
                                  std::vector<OID> const& passedOver, JobCensus& census) {
    // Reset before the system is looked up, so that a census reused by the caller holds nothing
    // old when the system is unknown.
    census = JobCensus();
    env::Lock lock(&m_MapMutex);
    SystemMapMap::iterator found = m_SystemMap.find(system);
    if (found == m_SystemMap.end())
        return;
    SystemMap& entry = found->second;
    // OIDs not held are skipped, and a set keeps an OID given twice from being subtracted twice
    // further down.
    std::unordered_set<RepositoryObject*> passed;
    for (OID const& oid : passedOver)
        if (auto* obj = dynamic_cast<RepositoryObject*>(findHeld(oid)))
            passed.insert(obj);
    auto listed = [&](RepositoryObject* job) { return !job->isDeleted() && passed.count(job) == 0; };
    for (auto const& job : entry.m_UnfinishedJobs)
        if (listed(job.second))
            census.unfinished.push_back(job.second);
    // The finished ones started before keptFrom or after keptTo (each range once, also when the
    // two meet), by entered order.
    std::vector<RepositoryObject*> outside;
    // Both bounds belong to the kept range. With keptFrom 100 and keptTo 200, finished jobs
    // started at 50, 100, 200 and 250 put 50 and 250 outside; a finished job without a start time
    // is not in this map and so counts as inside.
    auto const before = entry.m_FinishedByStart.lower_bound(keptFrom);
    for (auto it = entry.m_FinishedByStart.begin(); it != before; ++it)
        outside.push_back(it->second);
    // When keptFrom is above keptTo the second walk goes on where the first ended. With 200 and
    // 100 and starts 50, 150 and 250, the first takes 50 and 150 and the second 250; beginning at
    // upper_bound(100) would list 150 twice.
    for (auto it = keptFrom > keptTo ? before : entry.m_FinishedByStart.upper_bound(keptTo);
         it != entry.m_FinishedByStart.end(); ++it)
        outside.push_back(it->second);
    std::sort(outside.begin(), outside.end(),
              [](RepositoryObject* a, RepositoryObject* b) { return a->enteredOrder() < b->enteredOrder(); });
    std::unordered_set<RepositoryObject*> const out(outside.begin(), outside.end());
    for (RepositoryObject* job : outside)
        if (listed(job))
            census.startedOutside.push_back(job);
    // Those passed over among the others are not counted (a job marked deleted has left the census).
    std::size_t passedInside = 0;
    for (RepositoryObject* job : passed) {
        auto const place = entry.m_JobPlaceOf.find(job);
        // Only a job that is in this system's finished census and not already outside may be
        // subtracted. An unfinished job, or one of another system, was never part of the total.
        if (place != entry.m_JobPlaceOf.end() && place->second.counted && place->second.finished && out.count(job) == 0)
            ++passedInside;
    }
    // The two groups subtracted are disjoint parts of m_FinishedJobs, which keeps the unsigned
    // result from wrapping below zero. With 5 finished, 2 outside and 1 passed over inside, 2
    // remain.
    census.inside = entry.m_FinishedJobs.size() - outside.size() - passedInside;
    // The map is keyed by entered order, so the walk meets the oldest first and stops at `oldest`
    // entries; 0 lists none.
    for (auto const& job : entry.m_FinishedJobs) {
        if (census.oldestInside.size() >= oldest)
            break;
        if (listed(job.second) && out.count(job.second) == 0)
            census.oldestInside.push_back(job.second);
    }
}

RepositoryObjectList* Repository::getAllExpiredObjectsImpl() {
    env::FunctionLogger fl("Repository::getAllExpiredObjectsImpl");
    std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
    // A job asks its controller's clock whether it expired: asked after the map mutex, in a
    // reader section that keeps the objects alive meanwhile (as a refresh is).
    fwk::dtype::AttributeGrace::ReaderSection section;
    std::vector<RepositoryObject*> held;
    {
        env::Lock lock(&m_MapMutex);
        held.reserve(m_InstanceMap.size());
        // Walks the ordered map rather than the hash table, so the result comes in OID order.
        for (InstanceMap::value_type const& entry : m_InstanceMap) {
            RepositoryObject* obj = dynamic_cast<RepositoryObject*>(entry.second);
            if (obj != nullptr && !obj->isDeleted())
                held.push_back(obj);
        }
    }
    // The mutex is free by now, so a commit may mark an object deleted between the collection and
    // its check; the result can then contain it.
    for (RepositoryObject* obj : held) {
        // An object that cannot tell whether it expired stays: it is asked again next time.
        bool expired = false;
        try {
            expired = obj->isExpired();
        } catch (env::QelaException& e) {
            env::Trace::traceErrorFormat("%s: expiry check of %s failed: %s", fl.name(),
                                         obj->getOID().toStr(true).c_str(), e.toStr().c_str());
        } catch (...) {
            env::Trace::traceErrorFormat("%s: expiry check of %s failed", fl.name(),
                                         obj->getOID().toStr(true).c_str());
        }
        if (expired)
            result->push_back(obj);
    }
    return result.release();
}

} // namespace fwk::rep
