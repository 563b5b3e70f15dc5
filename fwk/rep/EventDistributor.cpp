#include "fwk/rep/EventDistributor.h"

#include "env/CatchConvention.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/ScopeExit.h"
#include "env/Trace.h"
#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/ClientChange.h"
#include "fwk/rep/KeepRules.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryEventListener.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <set>

namespace fwk::rep {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dvapi::ObjectEvent;
using fwk::dvapi::ObjectEventSet;
using fwk::dvapi::TransactionId;

EventDistributor* EventDistributor::m_Instance = nullptr;

namespace {
// Whether this thread holds the transaction lock (set and cleared by the owner thread itself).
thread_local bool t_TransactionOpen = false;
// What a thread does at the end of each of its commits (setCommitTail); a plain pointer, which
// no exit-time destructor touches.
std::atomic<EventDistributor::CommitTail> g_CommitTail{nullptr};
} // namespace

bool EventDistributor::transactionOpenOnThisThread() { return t_TransactionOpen; }

void EventDistributor::setCommitTail(CommitTail tail) { g_CommitTail.store(tail); }

EventDistributor::EventDistributor()
    : m_LockHeld(false), m_LockHolderId(0), m_ListenerRemovals(0), m_RemovalsWaiting(0) {}

EventDistributor::~EventDistributor() = default;

EventDistributor* EventDistributor::createInstance() {
    env::FunctionLogger fl("EventDistributor::createInstance");
    return env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        if (m_Instance != nullptr)
            return m_Instance;
        EventDistributor* made = new EventDistributor();
        m_Instance = made;
        m_UpdateDeliveryIntf_Instance = m_Instance;
        m_EventListenerRegistrationIntf_Instance = m_Instance;
        return m_Instance;
    });
}

void EventDistributor::cleanup() {
    env::FunctionLogger fl("EventDistributor::cleanup");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        if (m_Instance == nullptr)
            return;
        EventDistributor* distributor = m_Instance;
        {
            env::Lock lock(&distributor->m_Mutex);
            distributor->m_Listeners.clear();
            distributor->m_PartialTransactions.clear();
            distributor->m_ReadyTransactions.clear();
            m_Instance = nullptr;
            m_UpdateDeliveryIntf_Instance = nullptr;
            m_EventListenerRegistrationIntf_Instance = nullptr;
        }
        delete distributor;
    });
}

// ---- transactions ----

TransactionId EventDistributor::startTransactionImpl() {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("startTransactionImpl")), [&]() {
        std::thread::id self = std::this_thread::get_id();
        // The commit takes the repository's write lock, which waits for every read hold, this
        // thread's own too: the transaction could never end.
        QVK_VERIFY(repositoryReadDepth() == 0, QVK_FUNCTION_NAME("startTransactionImpl"),
                   "Transaction started while this thread holds a repository read lock");
        TransactionId id(0);
        {
            env::Lock lock(&m_Mutex);
            // The transaction lock is not re-entrant: a second start on this thread would wait
            // for itself forever.
            QVK_VERIFY(!(m_LockHeld && m_LockHolder == self), QVK_FUNCTION_NAME("startTransactionImpl"),
                       "Transaction already open on this thread");
            ObjectEventSet set;
            id = set.getTransactionId();
            m_PartialTransactions.emplace(id, std::move(set));
        }
        // Taken outside m_Mutex (it comes first in the lock order); held until the transaction
        // ends, on whatever path.
        std::unique_ptr<env::WriteLock> hold(new env::WriteLock(m_TransactionLock));
        env::Lock lock(&m_Mutex);
        m_TransactionHold = std::move(hold);
        t_TransactionOpen = true;
        m_LockHeld = true;
        m_LockHolder = self;
        m_LockHolderId = id.getId();
        return id;
    });
}

void EventDistributor::persistAsTheyStand(std::vector<OID> const& oids) {
    env::catchAndTrace(QVK_FUNCTION_NAME("persistAsTheyStand"), [&]() {
        Repository* repository = Repository::m_Instance;
        if (repository == nullptr || oids.empty())
            return;
        // The turn waits for every commit, which waits for the read holds: this thread's own
        // would never let it come, nor would its own open transaction.
        QVK_VERIFY(repositoryReadDepth() == 0 && !t_TransactionOpen, QVK_FUNCTION_NAME("persistAsTheyStand"),
                   "Objects made durable while this thread holds a repository read lock or a transaction");
        Repository::Persisted persisted;
        {
            env::WriteLock const turn(m_TransactionLock);
            persisted = repository->journalObjects(oids);
        }
        // A record that is not on the disk when a client is answered about it fails the answer.
        bool const written = persisted.written && repository->waitDurable(persisted.sequence);
        if (!written)
            fwk::dvapi::ClientChange::noteUnrecorded(repository->unrecordedReason());
    });
}

int EventDistributor::transactionsQueuedForTesting() { return m_TransactionLock.writersForTesting(); }

void EventDistributor::releaseTransactionLock() {
    t_TransactionOpen = false;
    m_LockHeld = false;
    m_LockHolder = std::thread::id();
    m_LockHolderId = 0;
    m_TransactionHold.reset();
}

void EventDistributor::endTransactionImpl(TransactionId& id) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("endTransactionImpl")), [&]() {
        // Outside every lock, once the commit is done: its journal record is flushed before the
        // caller hears of success, and commits that wait here together share one flush. Then
        // the commit's tail, on every path out.
        std::uint64_t durable = 0;
        auto flush = env::onScopeExit([&]() {
            // A flush that fails, and the fold after it, leave the commit applied: listeners were
            // told and later commits may stand on it. A client's change is answered as not recorded.
            Repository* repository = Repository::m_Instance;
            if (durable != 0 && repository != nullptr && !repository->waitDurable(durable))
                fwk::dvapi::ClientChange::noteUnrecorded(repository->unrecordedReason());
            if (CommitTail const tail = g_CommitTail.load())
                tail();
        });
        env::Lock lock(&m_Mutex);
        bool holdsLock = m_LockHeld && m_LockHolder == std::this_thread::get_id();
        auto open = m_PartialTransactions.find(id);
        if (open == m_PartialTransactions.end() || !holdsLock || m_LockHolderId != id.getId()) {
            if (holdsLock) {
                // The caller's own open transaction ends here, unapplied; only its owner may
                // release the transaction lock.
                auto own = m_PartialTransactions.find(TransactionId(m_LockHolderId));
                if (own != m_PartialTransactions.end()) {
                    ObjectEventSet dropped = std::move(own->second);
                    m_PartialTransactions.erase(own);
                    releaseDroppedTransaction(dropped, std::vector<AppliedEvent>());
                }
                releaseTransactionLock();
            }
            throw QVK_EXCEPTION(QVK_FUNCTION_NAME("endTransactionImpl"), 1, "transactionId not found", id.toStr());
        }
        m_ReadyTransactions.push_back(std::move(open->second));
        m_PartialTransactions.erase(open);
        std::map<int, std::string> failures;
        {
            // The transaction lock goes on every path out of the commit.
            // (Runs before `lock` ends, which the analysis cannot see through the helper.)
            auto release =
                env::onScopeExit([&]() QVK_NO_THREAD_SAFETY_ANALYSIS { releaseTransactionLock(); });
            failures = processReadyTransactions();
            durable = m_CommitSequence;
            m_CommitSequence = 0;
        }
        auto failure = failures.find(id.getId());
        if (failure != failures.end()) {
            throw QVK_EXCEPTION(QVK_FUNCTION_NAME("endTransactionImpl"), 1, "Transaction not applied",
                                id.toStr() + ": " + failure->second);
        }
    });
}

ObjectEventSet* EventDistributor::findTransaction(TransactionId& id) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("findTransaction")), [&]() {
        env::Lock lock(&m_Mutex);
        auto open = m_PartialTransactions.find(id);
        if (open == m_PartialTransactions.end())
            throw QVK_EXCEPTION(QVK_FUNCTION_NAME("findTransaction"), 1, "transactionId not found", id.toStr());
        return &open->second;
    });
}

void EventDistributor::appendToEventSet(TransactionId& id, ObjectEvent& event) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("appendToEventSet")), [&]() {
        env::Lock lock(&m_Mutex);
        auto open = m_PartialTransactions.find(id);
        if (open == m_PartialTransactions.end())
            throw QVK_EXCEPTION(QVK_FUNCTION_NAME("appendToEventSet"), 1, "transactionId not found", id.toStr());
        open->second.addEvent(event);
    });
}

void EventDistributor::deliver(char const* context, int eventType, TransactionId& id,
                               RepositoryObject* obj) {
    env::catchConvention(QVK_CALL_SITE(context), [&]() {
        QVK_VERIFY(obj != nullptr, context, "Invalid object pointer");
        ObjectEvent event(eventType, obj);
        QVK_VERIFY(event.getRepObj() != nullptr, context, "Invalid eventObj pointer");
        appendToEventSet(id, event);
    });
}

void EventDistributor::deliverCreationImpl(TransactionId id, RepositoryObject* obj) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("deliverCreationImpl")), [&]() {
        bool discovery = false;
        {
            env::Lock lock(&m_Mutex);
            discovery = findTransaction(id)->isDiscoveryModeEnabled();
        }
        if (discovery) {
            deliverDiscoveryImpl(id, obj);
            return;
        }
        QVK_VERIFY(obj != nullptr, QVK_FUNCTION_NAME("deliverCreationImpl"), "Invalid object pointer");
        obj->setBeingCommitted(true);
        ObjectEvent event(fwk::dvapi::OBJECT_CREATED, obj);
        QVK_VERIFY(event.getRepObj() != nullptr, QVK_FUNCTION_NAME("deliverCreationImpl"), "Invalid eventObj pointer");
        appendToEventSet(id, event);
        applyKeepRules(id, obj);
    });
}

void EventDistributor::applyKeepRules(TransactionId& id, RepositoryObject* made) {
    for (const KeepRule* rule : keepRules()) {
        if (!rule->ofFamily(*made))
            continue;
        std::vector<RepositoryObject*> gone;
        try {
            env::Lock lock(&m_Mutex);
            std::vector<OID> pendingGone;
            std::size_t pendingMade = 0;
            for (ObjectEvent const& event : findTransaction(id)->events()) {
                RepositoryObject* object = event.getRepObj();
                if (object == nullptr || object == made)
                    continue;
                if (event.getEventType() == fwk::dvapi::OBJECT_DELETED)
                    pendingGone.push_back(object->getOID());
                else if (event.getEventType() == fwk::dvapi::OBJECT_CREATED &&
                         object->getTopLevelSystem() == made->getTopLevelSystem() && rule->ofFamily(*object) &&
                         keptObjectCounts(*rule, *object))
                    ++pendingMade;
            }
            gone = keptObjectsToDelete(*rule, *made, pendingGone, pendingMade);
        } catch (env::QelaException& e) {
            // The creation stands (it is the transaction's already); the next one keeps the bound.
            env::Trace::traceErrorFormat("%s: the bound of the %s could not be kept: %s", "deliverCreationImpl",
                                         rule->family, e.toStr().c_str());
            continue;
        } catch (...) {
            env::Trace::traceErrorFormat("%s: the bound of the %s could not be kept", "deliverCreationImpl",
                                         rule->family);
            continue;
        }
        for (RepositoryObject* object : gone) {
            env::Trace::traceDebugFormat("%s: %s %s goes with the creation of %s (expired, or beyond the bound of %u)",
                                         "deliverCreationImpl", rule->family, object->getOID().toStr(false).c_str(),
                                         made->getOID().toStr(false).c_str(), static_cast<unsigned>(rule->bound));
            try {
                deliverDeletionImpl(id, object);
            } catch (env::QelaException& e) {
                env::Trace::traceErrorFormat("%s: %s %s could not go: %s", "deliverCreationImpl", rule->family,
                                             object->getOID().toStr(false).c_str(), e.toStr().c_str());
            }
        }
    }
}

void EventDistributor::deliverModificationImpl(TransactionId id, RepositoryObject* obj) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("deliverModificationImpl")), [&]() {
        QVK_VERIFY(obj != nullptr, QVK_FUNCTION_NAME("deliverModificationImpl"), "Invalid newObject pointer");
        RepositoryObject* stored = RepositoryQueryIntf::getInstance(obj->getOID(), true);
        QVK_VERIFY(stored != nullptr, QVK_FUNCTION_NAME("deliverModificationImpl"), "Invalid oldObject pointer");
        ObjectEvent event(obj, stored);
        QVK_VERIFY(event.getRepObj() != nullptr, QVK_FUNCTION_NAME("deliverModificationImpl"),
                   "Invalid eventObjNew pointer");
        QVK_VERIFY(event.getRepObjOld() != nullptr, QVK_FUNCTION_NAME("deliverModificationImpl"),
                   "Invalid eventObjOld pointer");
        appendToEventSet(id, event);
    });
}

void EventDistributor::deliverDiscoveryImpl(TransactionId id, RepositoryObject* obj) {
    deliver(QVK_FUNCTION_NAME("deliverDiscoveryImpl"), fwk::dvapi::OBJECT_DISCOVERED, id, obj);
}

void EventDistributor::deliverDeletionImpl(TransactionId id, RepositoryObject* obj) {
    deliver(QVK_FUNCTION_NAME("deliverDeletionImpl"), fwk::dvapi::OBJECT_DELETED, id, obj);
}

void EventDistributor::deliverInformationalImpl(TransactionId id, RepositoryObject* obj) {
    deliver(QVK_FUNCTION_NAME("deliverInformationalImpl"), fwk::dvapi::OBJECT_INFORMATIONAL, id, obj);
}

void EventDistributor::enableDiscoveryModeImpl(TransactionId id) {
    env::Lock lock(&m_Mutex);
    auto open = m_PartialTransactions.find(id);
    if (open != m_PartialTransactions.end())
        open->second.setDiscoveryMode(true);
}

void EventDistributor::disableDiscoveryModeImpl(TransactionId id) {
    env::Lock lock(&m_Mutex);
    auto open = m_PartialTransactions.find(id);
    if (open != m_PartialTransactions.end())
        open->second.setDiscoveryMode(false);
}

// ---- commit ----

namespace {
// Open CommitDelivery scopes of the calling thread (plain data: no destructor at thread exit).
thread_local int t_CommitDeliveries = 0;
} // namespace

CommitDelivery::CommitDelivery() { ++t_CommitDeliveries; }
CommitDelivery::~CommitDelivery() { --t_CommitDeliveries; }
bool CommitDelivery::active() { return t_CommitDeliveries > 0; }

std::map<int, std::string> EventDistributor::processReadyTransactions() {
    std::map<int, std::string> failures;
    while (!m_ReadyTransactions.empty()) {
        // The set leaves the list before it is processed: whatever happens, it is never applied
        // a second time.
        ObjectEventSet set = std::move(m_ReadyTransactions.front());
        m_ReadyTransactions.pop_front();
        std::string failure = processTransaction(set);
        if (!failure.empty())
            failures[set.getTransactionId().getId()] = failure;
    }
    return failures;
}

std::string EventDistributor::processTransaction(ObjectEventSet& set) {
    if (set.events().empty())
        return std::string();
    std::vector<AppliedEvent> applied;
    std::string dropped;
    try {
        processTransactionToRepository(set, applied);
    } catch (env::QelaException& e) {
        dropped = e.getErrorString() + (e.getExtra().empty() ? "" : ": " + e.getExtra());
    } catch (...) {
        dropped = "unexpected exception";
    }
    if (!dropped.empty()) {
        takeBackDroppedDeletions(set);
        releaseDroppedTransaction(set, applied);
        return dropped;
    }
    // Whatever the commit step does, nothing of this commit is under way once it has ended.
    auto const ended = env::onScopeExit([]() {
        Repository* repository = Repository::m_Instance;
        if (repository != nullptr && repository->commitUnderWay())
            repository->dropCommitUnderWay({});
    });
    // The record comes before anyone is told: a commit whose record must reach the disk and did
    // not is taken back as a failed apply is, and no listener hears of it.
    std::string unrecorded;
    try {
        unrecorded = recordTransaction(set, applied);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: %s", "processTransaction", e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: unexpected exception while recording", "processTransaction");
    }
    if (!unrecorded.empty()) {
        releaseDroppedTransaction(set, applied);
        return unrecorded;
    }
    try {
        // The listeners describe the committed values: no card read while the commit holds its
        // locks (a slow card would stall every commit and the event thread).
        Repository::StoredValuesOnly const noCardReads;
        CommitDelivery const delivering;
        processTransactionToListeners(set);
    } catch (...) {
        // Traced where it arose; the commit happens all the same.
    }
    try {
        commitCompleteTransaction(set, applied);
    } catch (env::QelaException& e) {
        return e.getErrorString() + (e.getExtra().empty() ? "" : ": " + e.getExtra());
    } catch (...) {
        return "unexpected exception";
    }
    return std::string();
}

void EventDistributor::updateOldRepositoryObjectFlags(RepositoryObject* newObject,
                                                      RepositoryObject* oldObject) {
    QVK_VERIFY(newObject != nullptr, QVK_FUNCTION_NAME("updateOldRepositoryObjectFlags"), "Invalid newObject pointer");
    QVK_VERIFY(oldObject != nullptr, QVK_FUNCTION_NAME("updateOldRepositoryObjectFlags"), "Invalid oldObject pointer");
    std::vector<int> keys;
    newObject->forEachAttribute([&](int key, fwk::dtype::Attribute*) { keys.push_back(key); });
    for (int key : keys) {
        fwk::dtype::Attribute* attribute = oldObject->getAttribute(key);
        if (attribute == nullptr) {
            oldObject->addAttribute(key, new fwk::dtype::ValueAttribute());
            attribute = oldObject->getAttribute(key);
        }
        if (attribute != nullptr)
            attribute->setIsUpdated();
    }
}

void EventDistributor::processTransactionToRepository(ObjectEventSet& set,
                                                      std::vector<AppliedEvent>& applied) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("processTransactionToRepository")), [&]() {
        Repository* repository = Repository::Instance();
        // A volatile object is refreshed before its modification is merged, so that the old-state
        // copy is current. The refresh reads the card: it runs before the write lock (the
        // transaction lock keeps every other commit out meanwhile). A commit made with stored
        // values only (a change a refresh has just found) reads nothing.
        for (ObjectEvent& event : set.events()) {
            if (Repository::storedValuesOnly())
                break;
            if (event.getEventType() != fwk::dvapi::OBJECT_MODIFIED || event.getRepObj() == nullptr)
                continue;
            RepositoryObject* stored = repository->findStored(event.getRepObj()->getOID());
            if (stored == nullptr || !stored->isVolatile())
                continue;
            try {
                stored->refresh();
            } catch (env::QelaException& e) {
                env::Trace::traceErrorFormat("%s: refresh before modification failed: %s",
                                             "processTransactionToRepository", e.toStr().c_str());
            }
        }
        Repository::RepositoryWriteLock writeLock;
        // Nothing is applied unless everything can be.
        repository->checkTransactionEvents(set.events());
        // What the apply did before it failed is taken back under the same write lock: no reader
        // sees any of it.
        try {
            applyEvents(set, applied);
        } catch (...) {
            takeBackApplied(set, applied);
            throw;
        }
    });
}

void EventDistributor::applyEvents(ObjectEventSet& set, std::vector<AppliedEvent>& applied) {
    Repository* repository = Repository::Instance();
    // Each persistent object is noted as it stood before it is applied (a fold meanwhile writes
    // that), and the notes end with the commit's record. Each event's entry is made before it is
    // applied, so that a failure in its middle is taken back too.
    for (ObjectEvent& event : set.events()) {
        RepositoryObject* obj = event.getRepObj();
        applied.emplace_back();
        AppliedEvent& result = applied.back();
        result.oid = obj->getOID();
        switch (event.getEventType()) {
        case fwk::dvapi::OBJECT_CREATED:
        case fwk::dvapi::OBJECT_DISCOVERED: {
            // Only a persistent object merges into a stored one of its OID (the check saw to it);
            // the copy of the stored object as it stood takes the merge back, and is its note.
            RepositoryObject* held = repository->findStored(result.oid);
            result.stored = held;
            if (held != nullptr && held != obj) {
                if (auto* component = dynamic_cast<fwk::dtype::Component*>(held)) {
                    result.oldCopy = component->deepCopy(false);
                    QVK_VERIFY(result.oldCopy != nullptr, QVK_FUNCTION_NAME("applyEvents"),
                               "Invalid copy of the stored object", result.oid.toStr(true));
                }
            }
            if (obj->persist())
                repository->noteBeforeCommit(held != nullptr ? held : obj,
                                             held != nullptr ? Repository::BeforeCommit::CHANGED
                                                             : Repository::BeforeCommit::ENTERED,
                                             result.oldCopy);
            if (repository->updateCreationObjectImpl(obj)) {
                result.stored = obj;
                result.entered = true;
            } else {
                // Merged into a persisted object of the same OID.
                result.stored = repository->findStored(result.oid);
                result.freeHanded = result.stored != obj;
            }
            break;
        }
        case fwk::dvapi::OBJECT_DELETED:
            result.stored = repository->findStored(result.oid);
            repository->noteBeforeCommit(result.stored, Repository::BeforeCommit::DELETED, nullptr);
            repository->updateDeletionObjectImpl(obj);
            break;
        case fwk::dvapi::OBJECT_MODIFIED: {
            RepositoryObject* stored = repository->findStored(result.oid);
            auto* component = dynamic_cast<fwk::dtype::Component*>(stored);
            fwk::dtype::Component* copy = component->deepCopy(false);
            QVK_VERIFY(copy != nullptr, QVK_FUNCTION_NAME("applyEvents"),
                       "Invalid newObject pointer, not a RepositoyObject");
            result.oldCopy = copy;
            result.stored = stored;
            result.freeHanded = obj != stored;
            event.setRepObjOld(copy);
            repository->noteBeforeCommit(stored, Repository::BeforeCommit::CHANGED, copy);
            repository->updateModificationObjectImpl(obj);
            updateOldRepositoryObjectFlags(obj, stored);
            break;
        }
        default:
            result.freeHanded = event.getEventType() == fwk::dvapi::OBJECT_INFORMATIONAL;
            break;
        }
    }
}

void EventDistributor::takeBackApplied(ObjectEventSet& set, std::vector<AppliedEvent>& applied) {
    Repository* repository = Repository::Instance();
    std::vector<ObjectEvent>& events = set.events();
    // Last first: each object goes back to how it stood before the first event that touched it,
    // and what a creation brought in goes after what the later events added to it.
    for (std::size_t i = std::min(events.size(), applied.size()); i-- > 0;) {
        ObjectEvent const& event = events[i];
        AppliedEvent& result = applied[i];
        RepositoryObject* handed = event.getRepObj();
        env::catchAndTrace(QVK_FUNCTION_NAME("takeBackApplied"), [&]() {
            switch (event.getEventType()) {
            case fwk::dvapi::OBJECT_CREATED:
            case fwk::dvapi::OBJECT_DISCOVERED:
                if (result.oldCopy != nullptr) {
                    repository->takeBackMergeImpl(result.stored, result.oldCopy, handed);
                } else if ((result.entered || result.stored == nullptr) &&
                           repository->findStored(result.oid) == handed) {
                    // Entered (or entered in part when its creation failed): removed as a deletion
                    // removes it, and retired, not freed, as a reader may have found it between two
                    // of the apply's holds of the map mutex.
                    result.entered = true;
                    result.stored = handed;
                    repository->deleteObjectFromRepositoryImpl(handed);
                } else if (result.stored != nullptr && result.stored != handed) {
                    env::Trace::traceErrorFormat("%s: %s makes no copy; what its creation merged stays",
                                                 "takeBackApplied", result.oid.toStr(true).c_str());
                }
                break;
            case fwk::dvapi::OBJECT_MODIFIED:
                if (result.oldCopy != nullptr)
                    repository->takeBackMergeImpl(result.stored, result.oldCopy, handed);
                break;
            default:
                // Deletion marks are taken back with the commit under way (takeBackDroppedDeletions).
                break;
            }
        });
    }
}

bool EventDistributor::isRegistered(RepositoryEventListener* listener) {
    for (auto const& entry : m_Listeners) {
        if (entry.second == listener)
            return true;
    }
    return false;
}

void EventDistributor::propagateListenerNotifications(ObjectEvent const& event, std::string const& key) {
    // A snapshot: a listener may remove itself (or others) from inside its callback.
    std::vector<RepositoryEventListener*> listeners;
    auto range = m_Listeners.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        listeners.push_back(it->second);
    unsigned long removals = m_ListenerRemovals;
    RepositoryObject* obj = event.getRepObj();
    for (RepositoryEventListener* listener : listeners) {
        if (m_ListenerRemovals != removals && !isRegistered(listener))
            continue;
        OID oid = obj->getOID();
        // Each delivery catches for itself: a listener that throws is traced and the others of
        // the pass are still told.
        env::catchAndTrace(QVK_FUNCTION_NAME("propagateListenerNotifications"), [&]() {
            switch (event.getEventType()) {
            case fwk::dvapi::OBJECT_CREATED:
                listener->processCreationEvent(oid);
                break;
            case fwk::dvapi::OBJECT_MODIFIED:
                listener->processChangeEvent(event.getRepObjOld());
                break;
            case fwk::dvapi::OBJECT_DELETED:
                listener->processDeletionEvent(oid);
                break;
            case fwk::dvapi::OBJECT_INFORMATIONAL:
                listener->processInformationalEvent(oid, obj);
                break;
            default:
                break;
            }
        });
    }
}

void EventDistributor::processTransactionToListeners(ObjectEventSet& set) {
    for (ObjectEvent const& event : set.events()) {
        if (event.getEventType() != fwk::dvapi::OBJECT_DISCOVERED) {
            std::string key = event.getObjType();
            propagateListenerNotifications(event, key);
            propagateListenerNotifications(event, std::string());
        }
        if (event.getRepObj() != nullptr)
            event.getRepObj()->setBeingCommitted(false);
    }
}

namespace {

// The stored objects the deletions of `set` name that `repository` still holds (a set's deletions
// remove nothing before the commit step).
std::vector<RepositoryObject*> heldDeletionsOf(Repository& repository, ObjectEventSet& set) {
    std::vector<RepositoryObject*> marked;
    for (ObjectEvent const& event : set.events()) {
        if (event.getEventType() != fwk::dvapi::OBJECT_DELETED || event.getRepObj() == nullptr)
            continue;
        if (RepositoryObject* stored = repository.findStored(event.getRepObj()->getOID()))
            marked.push_back(stored);
    }
    return marked;
}

} // namespace

bool EventDistributor::mustBeRecorded(std::vector<ObjectEvent> const& events) {
    // A client is answered about the change.
    if (fwk::dvapi::ClientChange::current() != nullptr)
        return true;
    // A new job's number is handed out again after a start when no file holds the job: a job is
    // shown only once it is stored.
    for (ObjectEvent const& event : events) {
        RepositoryObject* obj = event.getRepObj();
        if (event.getEventType() == fwk::dvapi::OBJECT_CREATED && obj != nullptr && obj->persist() &&
            dynamic_cast<fwk::dtype::JobComponent*>(obj) != nullptr)
            return true;
    }
    return false;
}

std::string EventDistributor::recordTransaction(ObjectEventSet& set, std::vector<AppliedEvent>& applied) {
    Repository* repository = Repository::Instance();
    std::vector<ObjectEvent>& events = set.events();
    bool write = false;
    for (ObjectEvent const& event : events) {
        if (event.getRepObj() != nullptr && event.getRepObj()->persist())
            write = true;
    }
    // From the making of the record to its append (and a take-back) no other writer of the file
    // comes between them.
    Repository::RecordSpan const span(*repository);
    // From here on the files are written with what the commit applied.
    repository->endCommitUnderWay();
    // A write that failed before is retried now, so that the file does not stay behind until the
    // next change of a persistent object.
    if (!write && !repository->persistPending())
        return std::string();
    // What the commit changes in persisted objects, read before its deletions free them.
    std::string const record = write ? repository->journalRecordOf(events) : std::string();
    Repository::Persisted const persisted = repository->persistCommit(record, write);
    if (persisted.sequence > m_CommitSequence)
        m_CommitSequence = persisted.sequence;
    if (persisted.written || !mustBeRecorded(events))
        return std::string();
    // Taken back inside the span: no fold writes what the commit applied before it is gone.
    takeBackUnrecorded(set, applied);
    std::string const why = repository->unrecordedReason();
    fwk::dvapi::ClientChange::noteUnrecorded(why);
    return "its record was not written: " + why;
}

void EventDistributor::takeBackUnrecorded(ObjectEventSet& set, std::vector<AppliedEvent>& applied) {
    Repository* repository = Repository::Instance();
    Repository::RepositoryWriteLock writeLock;
    takeBackApplied(set, applied);
    // Its deletions have removed nothing yet: what they name stays, as the repository holds it.
    for (RepositoryObject* stored : heldDeletionsOf(*repository, set))
        repository->takeBackDeletionImpl(stored);
}

void EventDistributor::commitCompleteTransaction(ObjectEventSet& set,
                                                 std::vector<AppliedEvent> const& applied) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("commitCompleteTransaction")), [&]() QVK_REQUIRES(m_Mutex) {
        Repository* repository = Repository::Instance();
        freeCommitted(set.events(), applied);
        // Outside the write lock: frees what this and earlier commits deleted once no reader
        // section that could hold it is open any more.
        repository->reclaimRetiredObjects();
    });
}

void EventDistributor::freeCommitted(std::vector<ObjectEvent>& events, std::vector<AppliedEvent> const& applied) {
    Repository* repository = Repository::Instance();
    std::set<RepositoryObject*> freed;
    auto freeOnce = [&](RepositoryObject* obj) {
        if (obj != nullptr && freed.insert(obj).second)
            delete obj;
    };
    auto freeEvent = [&](ObjectEvent& event, AppliedEvent const& result) {
        RepositoryObject* handed = event.getRepObj();
        switch (event.getEventType()) {
        case fwk::dvapi::OBJECT_DELETED: {
            // By OID: an object of a removed system, or one deleted twice in the set, is
            // already gone and is not freed again.
            RepositoryObject* current = repository->findStored(result.oid);
            if (current != nullptr) {
                Repository::RepositoryWriteLock writeLock;
                repository->deleteObjectFromRepositoryImpl(current);
                freed.insert(current);
            }
            if (handed != result.stored)
                freeOnce(handed);
            break;
        }
        case fwk::dvapi::OBJECT_INFORMATIONAL:
            freeOnce(handed);
            break;
        case fwk::dvapi::OBJECT_MODIFIED:
            freeOnce(result.oldCopy);
            event.setRepObjOld(nullptr);
            if (result.freeHanded)
                freeOnce(handed);
            break;
        case fwk::dvapi::OBJECT_CREATED:
        case fwk::dvapi::OBJECT_DISCOVERED:
            freeOnce(result.oldCopy);
            if (result.freeHanded)
                freeOnce(handed);
            break;
        default:
            break;
        }
    };
    // Each event's frees are tried, whatever an earlier one threw; the first failure is thrown at
    // the end.
    std::exception_ptr failure;
    for (std::size_t i = 0; i < events.size() && i < applied.size(); ++i) {
        try {
            freeEvent(events[i], applied[i]);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void EventDistributor::takeBackDroppedDeletions(ObjectEventSet& set) {
    Repository* repository = Repository::m_Instance;
    if (repository == nullptr)
        return;
    // None of the set's deletions has removed anything yet (that is the commit step's): every
    // object it names that is still held stays.
    repository->dropCommitUnderWay(heldDeletionsOf(*repository, set));
}

void EventDistributor::releaseDroppedTransaction(ObjectEventSet& set,
                                                 std::vector<AppliedEvent> const& applied) {
    std::set<RepositoryObject*> freed;
    // What the repository took over stays its own, also when the drop took it out again (it was
    // retired then).
    std::set<RepositoryObject*> entered;
    for (AppliedEvent const& result : applied) {
        if (result.oldCopy != nullptr && freed.insert(result.oldCopy).second)
            delete result.oldCopy;
        if (result.entered)
            entered.insert(result.stored);
    }
    Repository* repository = Repository::m_Instance;
    for (ObjectEvent const& event : set.events()) {
        RepositoryObject* obj = event.getRepObj();
        if (obj == nullptr || freed.count(obj) != 0)
            continue;
        if (entered.count(obj) != 0 ||
            (repository != nullptr && repository->findStored(obj->getOID()) == obj)) {
            obj->setBeingCommitted(false);
            continue;
        }
        freed.insert(obj);
        delete obj;
    }
    env::Trace::traceErrorFormat("%s: transaction %s dropped",
                                 "processReadyTransactions", set.getTransactionId().toStr().c_str());
}

// ---- listeners ----

void EventDistributor::registerRepositoryEventListenerImpl(std::string typeName,
                                                           RepositoryEventListener* listener,
                                                           std::string /*description*/) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("registerRepositoryEventListenerImpl")), [&]() {
        env::Lock lock(&m_Mutex);
        // A multimap inserts after the entries of an equal key: registration order is kept.
        m_Listeners.emplace(typeName, listener);
    });
}

void EventDistributor::unregisterRepositoryEventListenerImpl(std::string /*typeName*/,
                                                             RepositoryEventListener* listener) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("unregisterRepositoryEventListenerImpl")), [&]() {
        // Holding m_Mutex waits for a commit that is notifying on another thread; on the
        // notifying thread itself the mutex is re-entered and the removal takes effect at once.
        ++m_RemovalsWaiting;
        env::Lock lock(&m_Mutex);
        --m_RemovalsWaiting;
        bool removed = false;
        for (auto it = m_Listeners.begin(); it != m_Listeners.end();) {
            if (it->second == listener) {
                it = m_Listeners.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        if (removed)
            ++m_ListenerRemovals;
    });
}

// ---- dump ----

std::string EventDistributor::toStr(std::string options) {
    QVK_VERIFY(m_Instance != nullptr, "EventDistributor::toStr", "Invalid m_Instance");
    return m_Instance->toStrImpl(options);
}

std::string EventDistributor::toStrImpl(std::string options) {
    env::Lock lock(&m_Mutex);
    bool summary = options.find("summary_only") != std::string::npos;
    std::string text = "Event Distributor Dump: " + options + "\n";
    text += "  RepositoryEventLlisteners: size = " + std::to_string(m_Listeners.size()) + "\n";
    if (!summary) {
        for (auto const& entry : m_Listeners) {
            char address[32];
            std::snprintf(address, sizeof(address), "0x%lx",
                          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(entry.second)));
            text += "    Listener = " + entry.first + ",  " + address + ",  " +
                    entry.second->getListenerName() + "\n";
        }
    }
    text += "  Partial Transactions: size = " + std::to_string(m_PartialTransactions.size()) + "\n";
    if (!summary) {
        for (auto const& entry : m_PartialTransactions)
            text += "    Transaction = " + entry.first.toStr() + "\n" + entry.second.toStr(0);
    }
    text += "  Ready Transactions: size = " + std::to_string(m_ReadyTransactions.size()) + "\n";
    if (!summary) {
        for (ObjectEventSet const& set : m_ReadyTransactions)
            text += set.toStr(0);
    }
    return text;
}

} // namespace fwk::rep
