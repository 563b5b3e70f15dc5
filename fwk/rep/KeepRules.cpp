#include "fwk/rep/KeepRules.h"

#include "env/Lock.h"
#include "env/Mutex.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/Repository.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace fwk::rep {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;

namespace {

env::Mutex& keepRulesMutex() {
    static env::Mutex* const mutex = new env::Mutex(env::LockRank::KEEP_RULES);
    return *mutex;
}

// Guarded by keepRulesMutex().
std::vector<const KeepRule*>& registeredRules() {
    static std::vector<const KeepRule*>* const rules = new std::vector<const KeepRule*>();
    return *rules;
}

bool keptSameOid(OID const& a, OID const& b) { return !(a < b) && !(b < a); }

bool keptMayGo(const KeepRule& rule, RepositoryObject& object) { return rule.mayGo == nullptr || rule.mayGo(object); }

} // namespace

bool keptObjectCounts(const KeepRule& rule, RepositoryObject& object) {
    return keptMayGo(rule, object) || (rule.countsWhileKept != nullptr && rule.countsWhileKept(object));
}

void registerKeepRule(const KeepRule& rule) {
    env::Lock lock(&keepRulesMutex());
    std::vector<const KeepRule*>& rules = registeredRules();
    if (std::find(rules.begin(), rules.end(), &rule) == rules.end())
        rules.push_back(&rule);
}

std::vector<const KeepRule*> keepRules() {
    env::Lock lock(&keepRulesMutex());
    return registeredRules();
}

namespace {

bool enteredBefore(RepositoryObject* a, RepositoryObject* b) { return a->enteredOrder() < b->enteredOrder(); }

// The start times a finished job is kept at, the new job `made` starting at `now`: those that lie
// less than `span` seconds before it (a start after it has expired too); every one when `made`
// has no start time.
void keptStarts(RepositoryObject& made, unsigned long long span, long long& from, long long& to) {
    from = std::numeric_limits<long long>::min();
    to = std::numeric_limits<long long>::max();
    long long now = 0;
    auto* job = dynamic_cast<fwk::dtype::JobComponent*>(&made);
    if (job == nullptr || !job->startTime(now))
        return;
    to = now;
    long long const back = span - 1 > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                               ? std::numeric_limits<long long>::max()
                               : static_cast<long long>(span - 1);
    from = now < std::numeric_limits<long long>::min() + back ? std::numeric_limits<long long>::min() : now - back;
}

// keptObjectsToDelete of a rule of a system's jobs, from the repository's census of them.
std::vector<RepositoryObject*> keptJobsToDelete(const KeepRule& rule, RepositoryObject& made,
                                                const std::vector<OID>& pendingGone, std::size_t pendingMade) {
    std::vector<RepositoryObject*> gone;
    fwk::dtype::TopLevelSystem* system = made.getTopLevelSystem();
    if (system == nullptr)
        return gone;
    // The attributes the rule reads stay valid while a refresh elsewhere replaces them.
    fwk::dtype::AttributeGrace::ReaderSection section;
    Repository::StoredValuesOnly values;
    long long from = 0;
    long long to = 0;
    keptStarts(made, rule.finishedJobsExpireAfter, from, to);
    std::vector<OID> passedOver = pendingGone;
    passedOver.push_back(made.getOID());
    JobCensus census;
    RepositoryQueryIntf::getJobCensus(system, from, to, 0, passedOver, census);
    // The jobs not finished are few: each is asked as the walk asks it.
    std::vector<RepositoryObject*> expired;
    std::vector<RepositoryObject*> kept;
    std::size_t staying = 0;  // those that count but may not go
    for (RepositoryObject* job : census.unfinished) {
        if (job == &made || !rule.ofFamily(*job))
            continue;
        if (!keptMayGo(rule, *job)) {
            if (rule.countsWhileKept != nullptr && rule.countsWhileKept(*job))
                ++staying;
        } else if (rule.expired != nullptr && rule.expired(*job, made)) {
            expired.push_back(job);
        } else {
            kept.push_back(job);
        }
    }
    std::size_t const stayingKept = kept.size();
    for (RepositoryObject* job : census.startedOutside)
        if (job != &made && rule.ofFamily(*job))
            expired.push_back(job);
    std::stable_sort(expired.begin(), expired.end(), enteredBefore);
    gone = expired;
    std::size_t const joining = pendingMade + (keptObjectCounts(rule, made) ? 1 : 0);
    std::size_t const keptCount = stayingKept + census.inside;
    if (keptCount + staying + joining <= rule.bound)
        return gone;
    std::size_t const over = std::min(keptCount, keptCount + staying + joining - rule.bound);
    // The finished ones entered first, as many as could go, beside those not finished that may go.
    if (over > 0 && census.inside > 0) {
        RepositoryQueryIntf::getJobCensus(system, from, to, over, passedOver, census);
        for (RepositoryObject* job : census.oldestInside)
            if (job != &made && rule.ofFamily(*job))
                kept.push_back(job);
    }
    std::stable_sort(kept.begin(), kept.end(), enteredBefore);
    gone.insert(gone.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(std::min(over, kept.size())));
    return gone;
}

} // namespace

std::vector<RepositoryObject*> keptObjectsToDelete(const KeepRule& rule, RepositoryObject& made,
                                                   const std::vector<OID>& pendingGone, std::size_t pendingMade) {
    if (rule.finishedJobsExpireAfter != 0)
        return keptJobsToDelete(rule, made, pendingGone, pendingMade);
    std::vector<RepositoryObject*> gone;
    fwk::dtype::TopLevelSystem* system = made.getTopLevelSystem();
    if (system == nullptr || rule.storedOf == nullptr)
        return gone;
    // The attributes the rule reads stay valid while a refresh elsewhere replaces them.
    fwk::dtype::AttributeGrace::ReaderSection section;
    std::unique_ptr<RepositoryObjectList> stored;
    try {
        // What the objects hold now: no refresh (no card I/O inside the transaction).
        Repository::StoredValuesOnly values;
        stored.reset(rule.storedOf(system));
    } catch (...) {
        return gone;  // a system made in this very transaction is not stored yet
    }
    if (stored == nullptr)
        return gone;
    OID const madeOid = made.getOID();
    std::vector<RepositoryObject*> kept;
    std::size_t staying = 0;  // those that count but may not go
    for (RepositoryObject* object : *stored) {
        if (object == nullptr || object == &made || object->isDeleted() || !rule.ofFamily(*object) ||
            keptSameOid(object->getOID(), madeOid))
            continue;
        OID const oid = object->getOID();
        if (std::any_of(pendingGone.begin(), pendingGone.end(), [&](OID const& going) { return keptSameOid(going, oid); }))
            continue;
        if (!keptMayGo(rule, *object)) {
            if (rule.countsWhileKept != nullptr && rule.countsWhileKept(*object))
                ++staying;
        } else if (rule.expired != nullptr && rule.expired(*object, made)) {
            gone.push_back(object);
        } else {
            kept.push_back(object);
        }
    }
    std::size_t const joining = pendingMade + (keptObjectCounts(rule, made) ? 1 : 0);
    if (kept.size() + staying + joining <= rule.bound)
        return gone;
    std::size_t const over = std::min(kept.size(), kept.size() + staying + joining - rule.bound);
    std::stable_sort(kept.begin(), kept.end(), [](RepositoryObject* a, RepositoryObject* b) {
        return a->enteredOrder() < b->enteredOrder();
    });
    gone.insert(gone.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(over));
    return gone;
}

} // namespace fwk::rep
