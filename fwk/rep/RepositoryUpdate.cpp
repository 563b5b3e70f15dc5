// Repository updates: creation, modification, deletion marking and removal of objects, the
// system entries, index maintenance, and the check of a whole transaction before it is applied.

#include "fwk/rep/Repository.h"

#include "fwk/dtype/AttributeGrace.h"

#include "env/CatchConvention.h"
#include "env/FunctionName.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/ObjectEvent.h"
#include "fwk/rep/AttributeCopy.h"
#include "fwk/rep/Index.h"

#include <algorithm>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

namespace fwk::rep {

using fwk::dtype::Attribute;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::TopLevelSystem;
using fwk::dtype::ValueAttribute;

namespace {

std::string typeNameOf(RepositoryObject* obj) { return typeid(*obj).name(); }

// The entries of an object's attribute map, read under its mutex.
std::vector<std::pair<int, Attribute*>> attributesOf(RepositoryObject* obj) {
    std::vector<std::pair<int, Attribute*>> entries;
    obj->forEachAttribute([&](int key, Attribute* attribute) { entries.emplace_back(key, attribute); });
    return entries;
}

// Whether `update` can be merged into `stored` the way mergeAttributes does: scalars of the same
// kind (or one of them empty), tuples with tuples, collections with collections.
bool canMerge(Attribute* stored, Attribute* update) {
    if (auto* value = dynamic_cast<ValueAttribute*>(stored)) {
        auto* newValue = dynamic_cast<ValueAttribute*>(update);
        if (newValue == nullptr)
            return false;
        int kind = value->getKind();
        int newKind = newValue->getKind();
        return kind == newKind || kind == ValueAttribute::KIND_EMPTY ||
               newKind == ValueAttribute::KIND_EMPTY;
    }
    if (dynamic_cast<fwk::dtype::TupleAttribute*>(stored) != nullptr)
        return dynamic_cast<fwk::dtype::TupleAttribute*>(update) != nullptr;
    if (dynamic_cast<fwk::dtype::CollectionAttribute*>(stored) != nullptr)
        return dynamic_cast<fwk::dtype::CollectionAttribute*>(update) != nullptr;
    return true;
}

// Takes `job` out of the jobs of `key`, and the key with its last job.
void dropJobKey(std::unordered_map<std::string, std::vector<RepositoryObject*>>& byElement, std::string const& key,
                RepositoryObject* job) {
    auto const jobs = byElement.find(key);
    if (jobs == byElement.end())
        return;
    std::vector<RepositoryObject*>& members = jobs->second;
    members.erase(std::remove(members.begin(), members.end(), job), members.end());
    if (members.empty())
        byElement.erase(jobs);
}

// Files `job` under `now` in `byElement` when that is another key than `filed` ("" files it under
// none), and `filed` becomes `now`.
void refileJob(std::unordered_map<std::string, std::vector<RepositoryObject*>>& byElement, std::string& filed,
               std::string now, RepositoryObject* job) {
    if (now == filed)
        return;
    dropJobKey(byElement, filed, job);
    if (!now.empty())
        byElement[now].push_back(job);
    filed = std::move(now);
}

} // namespace

std::atomic<std::uint64_t> Repository::s_ChangeCount{0};
std::atomic<std::uint64_t> Repository::s_ClassChangeCounts[Repository::CLASS_COUNTERS] = {};
std::atomic<std::uint64_t> Repository::s_EveryClassChangeCount{0};

namespace {

// A class's counter is picked by its hash_code, which is the same for one class in every library
// of the process (it hashes the class's name): a query's typeid(Pool) meets a stored Pool's. The
// hash is worked out once per type_info object (each library may have its own of a class) and
// kept in a table keyed by its address, so that a commit pays a look-up, not a hash of the name.
// The table is filled without a lock: a slot's address is claimed first and its counter, plus one,
// published after it; a reader that finds the counter not yet published hashes for itself. A type
// that finds no free slot is hashed every time.
constexpr std::size_t TYPE_SLOTS = 512;  // far more type_info objects than the classes of the process
std::atomic<std::type_info const*> g_TypeOfSlot[TYPE_SLOTS];
std::atomic<std::size_t> g_CounterOfSlot[TYPE_SLOTS];  // counter + 1; 0: not yet published
constexpr std::size_t TYPE_PROBES = 8;

std::size_t counterOf(std::type_info const& type, std::size_t counters) {
    auto const address = reinterpret_cast<std::uintptr_t>(&type);
    std::size_t const first = static_cast<std::size_t>((address >> 4) ^ (address >> 13)) % TYPE_SLOTS;
    for (std::size_t probe = 0; probe < TYPE_PROBES; ++probe) {
        std::size_t const slot = (first + probe) % TYPE_SLOTS;
        std::type_info const* held = g_TypeOfSlot[slot].load(std::memory_order_acquire);
        if (held == nullptr) {
            std::type_info const* none = nullptr;
            if (!g_TypeOfSlot[slot].compare_exchange_strong(none, &type, std::memory_order_acq_rel)) {
                held = none;
            } else {
                std::size_t const counter = type.hash_code() % counters;
                g_CounterOfSlot[slot].store(counter + 1, std::memory_order_release);
                return counter;
            }
        }
        if (held == &type) {
            std::size_t const published = g_CounterOfSlot[slot].load(std::memory_order_acquire);
            return published != 0 ? published - 1 : type.hash_code() % counters;
        }
    }
    return type.hash_code() % counters;
}

} // namespace

std::uint64_t Repository::changeCountOf(std::type_info const& type) {
    // Two counters that only grow: their sum moves whenever either does.
    return s_EveryClassChangeCount.load(std::memory_order_acquire) +
           s_ClassChangeCounts[counterOf(type, CLASS_COUNTERS)].load(std::memory_order_acquire);
}

void Repository::countChangeOf(std::type_info const& type) {
    s_ClassChangeCounts[counterOf(type, CLASS_COUNTERS)].fetch_add(1, std::memory_order_acq_rel);
}

void Repository::countChangeOfEveryClass() { s_EveryClassChangeCount.fetch_add(1, std::memory_order_acq_rel); }

void Repository::updateCreationObject(RepositoryObject* obj, std::string) {
    m_Instance->updateCreationObjectImpl(obj);
}

void Repository::updateModificationObject(RepositoryObject* obj, std::string) {
    m_Instance->updateModificationObjectImpl(obj);
}

void Repository::updateDeletionObject(RepositoryObject* obj, std::string) {
    m_Instance->updateDeletionObjectImpl(obj);
}

void Repository::deleteObjectFromRepository(fwk::dtype::ObjectIdentity* obj) {
    m_Instance->deleteObjectFromRepositoryImpl(obj);
}

bool Repository::checkTlsAddSysmapEntry(RepositoryObject* obj, SystemMapMap::iterator& position) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("checkTlsAddSysmapEntry")),
                                [&]() QVK_REQUIRES(m_MapMutex) {
        if (auto* system = dynamic_cast<TopLevelSystem*>(obj)) {
            std::string oidText = obj->getOID().toStr(true);
            QVK_VERIFY(m_SystemMap.find(system) == m_SystemMap.end(), QVK_FUNCTION_NAME("checkTlsAddSysmapEntry"),
                       "System Map entry already exists", oidText);
            m_SystemMap.emplace(system, SystemMap());
            SystemMapMap::iterator entry = m_SystemMap.find(system);
            QVK_VERIFY(entry != m_SystemMap.end(), QVK_FUNCTION_NAME("checkTlsAddSysmapEntry"),
                       "Created System Map entry not found", oidText);
            addTypeMapEntry(entry->second.m_TypeMap, typeNameOf(obj), obj->getOID());
            return true;
        }
        TopLevelSystem* system = obj->getTopLevelSystem();
        QVK_VERIFY(system != nullptr, QVK_FUNCTION_NAME("checkTlsAddSysmapEntry"),
                   "Repository Object has NULL TLS pointer", obj->getOID().toStr(true));
        position = m_SystemMap.find(system);
        if (position == m_SystemMap.end()) {
            QVK_VERIFY(false, QVK_FUNCTION_NAME("checkTlsAddSysmapEntry"), "System Map entry not found: ",
                       system->getOID().toStr(true));
        }
        return false;
    });
}

void Repository::indexPut(Index* index, RepositoryObject* obj) {
    // Objects without a scalar value under the key are not in the index; a value that cannot be
    // ordered with the index's values (another kind) is left out as well, with a trace.
    auto* value = dynamic_cast<ValueAttribute*>(obj->getAttribute(index->getKey()));
    if (value == nullptr)
        return;
    try {
        index->putOID(*value, obj->getOID());
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: %s not indexed under key %d: %s", "indexPut",
                                     obj->getOID().toStr(true).c_str(), index->getKey(),
                                     e.toStr().c_str());
    }
}

void Repository::indexRemove(Index* index, RepositoryObject* obj) {
    auto* value = dynamic_cast<ValueAttribute*>(obj->getAttribute(index->getKey()));
    if (value == nullptr)
        return;
    try {
        index->deleteEntry(*value, obj->getOID());
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: %s not removed from index of key %d: %s", "indexRemove",
                                     obj->getOID().toStr(true).c_str(), index->getKey(),
                                     e.toStr().c_str());
    }
}

template <class Change>
void Repository::changeAttributes(RepositoryObject* stored, std::vector<int> const& keys, char const* context,
                                  Change const& change) {
    SystemMapMap::iterator system = m_SystemMap.find(stored->getTopLevelSystem());
    SystemMap* entry = system == m_SystemMap.end() ? nullptr : &system->second;
    std::string typeName = typeNameOf(stored);
    bool jobKeyChanged = false;
    for (std::size_t position = 0; position < keys.size(); ++position) {
        int const key = keys[position];
        jobKeyChanged = jobKeyChanged || key == fwk::dtype::JOB_AFFECTED_ELEMENT_KEY ||
                        key == fwk::dtype::JOB_STATE_KEY || key == fwk::dtype::JOB_START_TIME_KEY;
        Index* index = entry == nullptr ? nullptr : findIndex(*entry, key, typeName);
        if (index != nullptr)
            indexRemove(index, stored);
        try {
            change(position, key);
        } catch (env::QelaException& e) {
            // Checked before the transaction was applied; an object that changed itself since
            // keeps its own value for this key.
            env::Trace::traceErrorFormat("%s: attribute %d of %s not updated: %s", context, key,
                                         stored->getOID().toStr(true).c_str(), e.toStr().c_str());
        }
        if (index != nullptr)
            indexPut(index, stored);
    }
    if (jobKeyChanged && entry != nullptr)
        rekeyJob(*entry, stored);
    // A reader of the read lock holds no attribute pointer now; a refresh, which reads the card
    // outside the read lock in a reader section of its own, may: what it can hold stays.
    stored->reclaimRetiredAttributes();
}

void Repository::mergeAttributes(RepositoryObject* stored, RepositoryObject* source) {
    std::vector<std::pair<int, Attribute*>> const updates = attributesOf(source);
    std::vector<int> keys;
    for (std::pair<int, Attribute*> const& update : updates)
        keys.push_back(update.first);
    changeAttributes(stored, keys, "updateModificationObjectImpl", [&](std::size_t position, int key) {
        Attribute* const update = updates[position].second;
        Attribute* current = stored->getAttribute(key);
        if (current != nullptr) {
            QVK_VERIFY(update != nullptr, QVK_FUNCTION_NAME_FOR("updateModificationObjectImpl"),
                       "Invalid attribute from newObj", stored->getOID().toStr(true));
            // A scalar takes the value over (a copy); a tuple or collection is replaced by a
            // copy, so that the stored object shares nothing with the handed one.
            if (dynamic_cast<ValueAttribute*>(current) != nullptr)
                current->applyUpdate(update);
            else
                stored->addAttribute(key, copyAttribute(update));
        } else {
            stored->addAttribute(key, copyAttribute(update));
        }
    });
}

void Repository::takeBackMergeImpl(RepositoryObject* stored, RepositoryObject* before, RepositoryObject* merged) {
    s_ChangeCount.fetch_add(1, std::memory_order_acq_rel);
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("takeBackMergeImpl")), [&]() {
        QVK_VERIFY(stored != nullptr && before != nullptr && merged != nullptr,
                   QVK_FUNCTION_NAME("takeBackMergeImpl"), "Invalid RepositoryObject input parameter");
        countChangeOf(typeid(*stored));
        env::Lock lock(&m_MapMutex);
        if (findHeld(stored->getOID()) != stored || stored == merged)
            return;
        std::vector<int> keys;
        for (std::pair<int, Attribute*> const& update : attributesOf(merged))
            keys.push_back(update.first);
        changeAttributes(stored, keys, "takeBackMergeImpl", [&](std::size_t, int key) {
            Attribute* const was = before->getAttribute(key);
            if (was == nullptr) {
                stored->removeAttribute(key);
                return;
            }
            // A scalar takes its value back in place, as the merge changed it; anything else is
            // replaced by a copy.
            auto* current = dynamic_cast<ValueAttribute*>(stored->getAttribute(key));
            auto* wasValue = dynamic_cast<ValueAttribute*>(was);
            if (current != nullptr && wasValue != nullptr)
                current->deepCopy(wasValue);
            else
                stored->addAttribute(key, copyAttribute(was));
        });
    });
}

bool Repository::updateCreationObjectImpl(RepositoryObject* obj) {
    s_ChangeCount.fetch_add(1, std::memory_order_acq_rel);
    // A held OID merges into the stored object: updateModificationObjectImpl counts its class.
    if (obj != nullptr)
        countChangeOf(typeid(*obj));
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("updateCreationObjectImpl")), [&]() {
        env::Lock lock(&m_MapMutex);
        OID oid = obj->getOID();
        if (findHeld(oid) != nullptr) {
            std::string oidText = oid.toStr(true);
            if (!obj->persist()) {
                env::Trace::traceErrorFormat(
                    "%s - Attempt to create object in repository that already exists (OID): %s",
                    "updateCreationObjectImpl", oidText.c_str());
                throw QVK_EXCEPTION(QVK_FUNCTION_NAME("updateCreationObjectImpl"), 1,
                                    "RepositoryObject/OID already exists", oidText);
            }
            // A persisted object restored at start-up meets its object from the controller: the
            // restored object stays and takes the new values.
            updateModificationObjectImpl(obj);
            return false;
        }
        // The system is found (or made) before the object enters the store, so that a failure
        // leaves the store unchanged.
        SystemMapMap::iterator position = m_SystemMap.end();
        bool isSystem = checkTlsAddSysmapEntry(obj, position);
        insertHeld(oid, obj);
        if (isSystem)
            return true;
        SystemMap& entry = position->second;
        std::string typeName = typeNameOf(obj);
        addTypeMapEntry(entry.m_TypeMap, typeName, oid);
        auto range = entry.m_IndexTypeMap.equal_range(typeName);
        for (IndexTypeMap::iterator it = range.first; it != range.second; ++it)
            indexPut(it->second, obj);
        enterJob(entry, obj);
        return true;
    });
}

void Repository::updateModificationObjectImpl(RepositoryObject* newObj) {
    s_ChangeCount.fetch_add(1, std::memory_order_acq_rel);
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("updateModificationObjectImpl")), [&]() {
        QVK_VERIFY(newObj != nullptr, QVK_FUNCTION_NAME("updateModificationObjectImpl"),
                   "Invalid RepositoryObject input parameter newObj");
        countChangeOf(typeid(*newObj));
        env::Lock lock(&m_MapMutex);
        RepositoryObject* stored = getInstanceInternal(newObj->getOID(), false);
        QVK_VERIFY(stored != nullptr, QVK_FUNCTION_NAME("updateModificationObjectImpl"),
                   "Invalid RepositoryObject for OID", newObj->getOID().toStr(true));
        // A change may be handed as a bare object of another class: what changes is the stored one.
        if (typeid(*stored) != typeid(*newObj))
            countChangeOf(typeid(*stored));
        // The index maintenance works on the stored object's own system, whatever system the
        // handed object was built against.
        if (stored != newObj)
            mergeAttributes(stored, newObj);
    });
}

void Repository::updateDeletionObjectImpl(RepositoryObject* obj) {
    s_ChangeCount.fetch_add(1, std::memory_order_acq_rel);
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("updateDeletionObjectImpl")), [&]() {
        countChangeOf(typeid(*obj));
        env::Lock lock(&m_MapMutex);
        // Marking needs no refresh: no card I/O under the write lock.
        RepositoryObject* stored = lookupForList(obj->getOID(), false);
        if (stored != nullptr && typeid(*stored) != typeid(*obj))
            countChangeOf(typeid(*stored));
        if (stored != nullptr && stored != obj)
            stored->setDeleted();
        obj->setDeleted();
        // A job marked deleted is no longer one its system keeps.
        if (stored != nullptr) {
            SystemMapMap::iterator system = m_SystemMap.find(stored->getTopLevelSystem());
            if (system != m_SystemMap.end())
                uncountJob(system->second, stored);
        }
    });
}

void Repository::takeBackDeletionImpl(RepositoryObject* stored) {
    s_ChangeCount.fetch_add(1, std::memory_order_acq_rel);
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("takeBackDeletionImpl")), [&]() {
        if (stored == nullptr)
            return;
        countChangeOf(typeid(*stored));
        env::Lock lock(&m_MapMutex);
        if (findHeld(stored->getOID()) != stored)
            return;
        stored->takeBackDeletion();
        SystemMapMap::iterator system = m_SystemMap.find(stored->getTopLevelSystem());
        if (system != m_SystemMap.end())
            recountJob(system->second, stored);
    });
}

void Repository::removeFromSystem(RepositoryObject* obj, SystemMap& entry) {
    std::string typeName = typeNameOf(obj);
    OID oid = obj->getOID();
    TypeMap::iterator type = entry.m_TypeMap.find(typeName);
    QVK_VERIFY(type != entry.m_TypeMap.end(), QVK_FUNCTION_NAME_FOR("deleteObjectFromRepositoryImpl"),
               "System TypeMap set not found for type: ", typeName);
    fwk::dtype::OIDSet::iterator member = type->second->find(oid);
    QVK_VERIFY(member != type->second->end(), QVK_FUNCTION_NAME_FOR("deleteObjectFromRepositoryImpl"),
               "oid not found in System TypeMap for type: ", typeName + ":" + oid.toStr(true));
    type->second->erase(member);
    if (type->second->size() == 0) {
        delete type->second;
        entry.m_TypeMap.erase(type);
    }
    auto range = entry.m_IndexTypeMap.equal_range(typeName);
    for (IndexTypeMap::iterator it = range.first; it != range.second; ++it)
        indexRemove(it->second, obj);
    leaveJob(entry, obj);
}

namespace {

// Where `job` stands now (its key of the element at work, whether it has finished, its start).
Repository::SystemMap::JobPlace jobPlaceOf(fwk::dtype::JobComponent& job) {
    Repository::SystemMap::JobPlace place;
    place.elementKey = job.elementKey();
    place.activeKey = job.activeElementKey();
    place.finished = job.isFinished();
    place.timed = job.startTime(place.start);
    return place;
}

// Takes `job`, standing at `place`, out of the census, or puts it in.
void uncountJobPlace(Repository::SystemMap& entry, RepositoryObject* job, Repository::SystemMap::JobPlace& place) {
    if (!place.counted)
        return;
    place.counted = false;
    (place.finished ? entry.m_FinishedJobs : entry.m_UnfinishedJobs).erase(job->enteredOrder());
    if (!place.finished || !place.timed)
        return;
    auto const range = entry.m_FinishedByStart.equal_range(place.start);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == job) {
            entry.m_FinishedByStart.erase(it);
            break;
        }
    }
}

void countJobPlace(Repository::SystemMap& entry, RepositoryObject* job, Repository::SystemMap::JobPlace& place) {
    place.counted = true;
    (place.finished ? entry.m_FinishedJobs : entry.m_UnfinishedJobs).emplace(job->enteredOrder(), job);
    if (place.finished && place.timed)
        entry.m_FinishedByStart.emplace(place.start, job);
}

} // namespace

void Repository::enterJob(SystemMap& entry, RepositoryObject* obj) {
    auto* job = dynamic_cast<fwk::dtype::JobComponent*>(obj);
    if (job == nullptr)
        return;
    entry.m_JobList.push_back(obj);
    SystemMap::JobPlace place = jobPlaceOf(*job);
    if (!place.elementKey.empty())
        entry.m_JobsByElement[place.elementKey].push_back(obj);
    if (!place.activeKey.empty())
        entry.m_ActiveJobsByElement[place.activeKey].push_back(obj);
    countJobPlace(entry, obj, place);
    entry.m_JobPlaceOf[obj] = std::move(place);
}

void Repository::leaveJob(SystemMap& entry, RepositoryObject* obj) {
    auto const held = entry.m_JobPlaceOf.find(obj);
    if (held == entry.m_JobPlaceOf.end())
        return;
    entry.m_JobList.remove(obj);
    dropJobKey(entry.m_JobsByElement, held->second.elementKey, obj);
    dropJobKey(entry.m_ActiveJobsByElement, held->second.activeKey, obj);
    uncountJobPlace(entry, obj, held->second);
    entry.m_JobPlaceOf.erase(held);
}

void Repository::rekeyJob(SystemMap& entry, RepositoryObject* obj) {
    auto const held = entry.m_JobPlaceOf.find(obj);
    if (held == entry.m_JobPlaceOf.end())
        return;
    SystemMap::JobPlace& place = held->second;
    SystemMap::JobPlace now = jobPlaceOf(*static_cast<fwk::dtype::JobComponent*>(obj));
    refileJob(entry.m_JobsByElement, place.elementKey, std::move(now.elementKey), obj);
    refileJob(entry.m_ActiveJobsByElement, place.activeKey, std::move(now.activeKey), obj);
    if (now.finished == place.finished && now.timed == place.timed && (!now.timed || now.start == place.start))
        return;
    bool const counted = place.counted;
    uncountJobPlace(entry, obj, place);
    place.finished = now.finished;
    place.timed = now.timed;
    place.start = now.start;
    if (counted)
        countJobPlace(entry, obj, place);
}

void Repository::uncountJob(SystemMap& entry, RepositoryObject* obj) {
    auto const held = entry.m_JobPlaceOf.find(obj);
    if (held != entry.m_JobPlaceOf.end())
        uncountJobPlace(entry, obj, held->second);
}

void Repository::recountJob(SystemMap& entry, RepositoryObject* obj) {
    auto const held = entry.m_JobPlaceOf.find(obj);
    if (held != entry.m_JobPlaceOf.end() && !held->second.counted)
        countJobPlace(entry, obj, held->second);
}

void Repository::deleteObjectFromRepositoryImpl(fwk::dtype::ObjectIdentity* obj) {
    s_ChangeCount.fetch_add(1, std::memory_order_acq_rel);
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("deleteObjectFromRepositoryImpl")), [&]() {
        env::Lock lock(&m_MapMutex);
        OID oid = obj->getOID();
        std::string oidText = oid.toStr(true);
        auto* handed = dynamic_cast<RepositoryObject*>(obj);
        QVK_VERIFY(handed != nullptr, QVK_FUNCTION_NAME("deleteObjectFromRepositoryImpl"),
                   "Dynamic_cast failed for OID: %s", oidText);
        RepositoryObject* stored = dynamic_cast<RepositoryObject*>(findHeld(oid));
        QVK_VERIFY(stored != nullptr, QVK_FUNCTION_NAME("deleteObjectFromRepositoryImpl"),
                   "oid not found in System TypeMap for type: ",
                   typeNameOf(handed) + ":" + oidText);
        countChangeOf(typeid(*handed));
        if (typeid(*stored) != typeid(*handed))
            countChangeOf(typeid(*stored));

        auto* system = dynamic_cast<TopLevelSystem*>(stored);
        SystemMapMap::iterator systemEntry = m_SystemMap.end();
        if (system != nullptr && system->getTopLevelSystem() == system)
            systemEntry = m_SystemMap.find(system);

        if (systemEntry != m_SystemMap.end()) {
            // Its members of every class leave without a commit of their own.
            countChangeOfEveryClass();
            // The whole system goes: its members, sets and indexes first, then its entry.
            SystemMap& entry = systemEntry->second;
            entry.forgetJobs();
            std::vector<RepositoryObject*> members;
            for (TypeMap::value_type const& type : entry.m_TypeMap) {
                for (OID const& member : *type.second) {
                    RepositoryObject* found = getInstanceInternal(member, false);
                    if (found != nullptr && found != stored)
                        members.push_back(found);
                }
            }
            for (IndexMap::value_type const& index : entry.m_IndexMap)
                delete index.second;
            entry.m_IndexMap.clear();
            entry.m_IndexTypeMap.clear();
            for (TypeMap::value_type const& type : entry.m_TypeMap)
                delete type.second;
            entry.m_TypeMap.clear();
            for (RepositoryObject* member : members) {
                eraseHeld(member->getOID());
                retireObject(member);
            }
            m_SystemMap.erase(systemEntry);
        } else {
            SystemMapMap::iterator entry = m_SystemMap.find(stored->getTopLevelSystem());
            QVK_VERIFY(entry != m_SystemMap.end(), QVK_FUNCTION_NAME("deleteObjectFromRepositoryImpl"),
                       "Invalid RepositoryObject TLS OID");
            // Checks before changes: a removal that cannot complete changes nothing.
            removeFromSystem(stored, entry->second);
        }
        eraseHeld(oid);
        if (handed != stored)
            delete handed;
        retireObject(stored);
    });
    reclaimRetiredObjects();
}

void Repository::retireObject(RepositoryObject* obj) {
    obj->setDeleted();
    m_Retired.push_back(RetiredObject{obj, fwk::dtype::AttributeGrace::stampRetirement()});
}

void Repository::reclaimRetiredObjects() {
    std::vector<RepositoryObject*> freed;
    {
        env::Lock lock(&m_MapMutex);
        if (m_Retired.empty())
            return;
        unsigned long long const oldest = fwk::dtype::AttributeGrace::oldestReaderEpoch();
        std::vector<RetiredObject> kept;
        for (RetiredObject const& entry : m_Retired) {
            if (entry.stamp <= oldest)
                freed.push_back(entry.object);
            else
                kept.push_back(entry);
        }
        m_Retired.swap(kept);
    }
    // Freed outside the map mutex: nothing can reach these objects any more.
    for (RepositoryObject* obj : freed)
        delete obj;
}

std::size_t Repository::retiredCountForTesting() {
    env::Lock lock(&m_MapMutex);
    return m_Retired.size();
}

void Repository::checkTransactionEvents(std::vector<fwk::dvapi::ObjectEvent> const& events) {
    using fwk::dvapi::ObjectEvent;
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("checkTransactionEvents")), [&]() {
        env::Lock lock(&m_MapMutex);
        // What the set creates, as its events are applied in order.
        std::map<OID, RepositoryObject*> created;
        std::set<TopLevelSystem*> newSystems;
        auto storedOf = [&](OID const& oid) QVK_REQUIRES(m_MapMutex) -> RepositoryObject* {
            if (fwk::dtype::ObjectIdentity* held = findHeld(oid))
                return dynamic_cast<RepositoryObject*>(held);
            std::map<OID, RepositoryObject*>::iterator made = created.find(oid);
            return made == created.end() ? nullptr : made->second;
        };
        // The text naming the event is made only for a check that fails: a commit of a few
        // hundred events would otherwise format every OID it never shows.
        auto check = [&](bool condition, std::size_t position, ObjectEvent const& event,
                         char const* message) {
            if (condition)
                return;
            std::string where = "event " + std::to_string(position) + " (" +
                                ObjectEvent::eventTypeToStr(event.getEventType()) + ")";
            if (event.getRepObj() != nullptr)
                where += " " + event.getRepObj()->getOID().toStr(true);
            QVK_VERIFY(false, QVK_FUNCTION_NAME("checkTransactionEvents"), message, where);
        };
        auto checkMerge = [&](RepositoryObject* stored, RepositoryObject* update,
                              std::size_t position, ObjectEvent const& event) {
            if (stored == update)
                return;
            std::map<int, Attribute*> current;
            stored->forEachAttribute([&](int key, Attribute* attribute) { current[key] = attribute; });
            for (std::pair<int, Attribute*> const& entry : attributesOf(update)) {
                std::map<int, Attribute*>::iterator held = current.find(entry.first);
                if (held == current.end() || held->second == nullptr)
                    continue;
                check(entry.second != nullptr, position, event, "Invalid attribute from newObj");
                check(canMerge(held->second, entry.second), position, event,
                      "Attribute kind mismatch");
            }
        };

        for (std::size_t i = 0; i < events.size(); ++i) {
            ObjectEvent const& event = events[i];
            RepositoryObject* obj = event.getRepObj();
            check(obj != nullptr, i, event, "Invalid repObj pointer");
            switch (event.getEventType()) {
            case fwk::dvapi::OBJECT_CREATED:
            case fwk::dvapi::OBJECT_DISCOVERED: {
                RepositoryObject* stored = storedOf(obj->getOID());
                if (stored != nullptr) {
                    check(obj->persist(), i, event, "RepositoryObject/OID already exists");
                    checkMerge(stored, obj, i, event);
                    break;
                }
                if (auto* system = dynamic_cast<TopLevelSystem*>(obj)) {
                    check(m_SystemMap.find(system) == m_SystemMap.end(), i, event,
                          "System Map entry already exists");
                    newSystems.insert(system);
                } else {
                    TopLevelSystem* owner = obj->getTopLevelSystem();
                    check(owner != nullptr, i, event, "Repository Object has NULL TLS pointer");
                    check(m_SystemMap.find(owner) != m_SystemMap.end() ||
                              newSystems.count(owner) != 0,
                          i, event, "System Map entry not found: ");
                }
                created[obj->getOID()] = obj;
                break;
            }
            case fwk::dvapi::OBJECT_MODIFIED: {
                check(event.getRepObjOld() != nullptr, i, event, "Invalid repObjOld pointer");
                RepositoryObject* stored = storedOf(obj->getOID());
                check(stored != nullptr, i, event, "Invalid oldObject pointer, not a RepositoryObject");
                check(dynamic_cast<fwk::dtype::Component*>(stored) != nullptr, i, event,
                      "Invalid oldComponent pointer, not a Component");
                checkMerge(stored, obj, i, event);
                break;
            }
            case fwk::dvapi::OBJECT_DELETED:
                check(storedOf(obj->getOID()) != nullptr, i, event,
                      "Object to delete not found in repository");
                break;
            default:
                break;
            }
        }
    });
}

} // namespace fwk::rep
