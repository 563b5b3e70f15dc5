#include "fwk/rep/KeepRules.h"

#include "env/Lock.h"
#include "env/Mutex.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/Repository.h"

#include <algorithm>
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

std::vector<RepositoryObject*> keptObjectsToDelete(const KeepRule& rule, RepositoryObject& made,
                                                   const std::vector<OID>& pendingGone, std::size_t pendingMade) {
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
