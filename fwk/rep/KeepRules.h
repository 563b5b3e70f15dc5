#ifndef FWK_REP_KEEPRULES_H
#define FWK_REP_KEEPRULES_H

// What one managed system keeps of the objects clients can make the provider keep (settings,
// jobs, stored requests), so that a provider loaded for months holds a bounded repository however
// often its methods are called. Each family of such objects has one rule: the most a system keeps
// of it, which of its objects may go (those that may not never go, and count only when the rule
// says so: a running job counts, so that the bound still holds once it has finished), and when one
// expires. The event distributor applies the rule to every creation of the family delivered to an
// update transaction (not to discoveries or restores), in that same transaction: first the
// system's expired objects of the family go, then, while the system would keep more than the
// bound of those that count (the new one and others made in the transaction included), the one
// that may go the repository took in longest ago goes (its entered order,
// ObjectIdentity::enteredOrder). No pass of a monitor has to come by for the bound to hold.
//
// The deletions are ordinary deletion events of the stored objects: they reach the listeners
// (indications), the journal and repository.xml like any other, and an object a request looked
// up stays valid until the request ends.
//
// Threads: registerKeepRule is called at start-up (idempotent: a rule registered twice counts
// once); the rules are read by the delivering thread under the distributor's mutex. A rule's
// functions only read the repository (no card I/O: they run inside an open transaction and look
// at stored values only).

#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <cstddef>
#include <typeinfo>
#include <vector>

namespace fwk::dtype {
class TopLevelSystem;
} // namespace fwk::dtype

namespace fwk::rep {

struct KeepRule {
    const char* family;  // for the traces, "generated settings"
    // The most one system keeps of the family's objects that may go, a new one included.
    std::size_t bound;
    // Whether `object` belongs to the family.
    bool (*ofFamily)(fwk::dtype::RepositoryObject& object);
    // The stored objects of `system` to look among (a new list owned by the caller; objects of no
    // concern are passed over); must not refresh volatile objects.
    RepositoryObjectList* (*storedOf)(fwk::dtype::TopLevelSystem* system);
    // Whether an object of the family may go, and so counts against the bound; null: every one.
    bool (*mayGo)(fwk::dtype::RepositoryObject& object);
    // Whether the stored `object` has expired, `made` being the new one; null: none expires.
    bool (*expired)(fwk::dtype::RepositoryObject& object, fwk::dtype::RepositoryObject& made);
    // Whether an object of the family that may not go counts against the bound all the same, so
    // that the bound still holds once it may go (a job the card still runs, which finishes later);
    // null: none does.
    bool (*countsWhileKept)(fwk::dtype::RepositoryObject& object);
    // Non-zero for the rule of a system's jobs: its family is every job (fwk::dtype::JobComponent)
    // of the system, and a finished one (JobComponent::isFinished) may go and has expired once
    // this many seconds lie between its start and the new job's (JobComponent::startTime, the
    // difference taken unsigned, so that a clock that went back expires it at once; neither
    // without a start time). The repository keeps the finished jobs in order by entry and by
    // start (RepositoryQueryIntf::getJobCensus), so that a creation finds the expired ones and the
    // oldest without walking those that stay; mayGo, expired and countsWhileKept are then asked
    // of the jobs not finished only, and storedOf is not used. 0: the stored objects are walked.
    unsigned long long finishedJobsExpireAfter = 0;
};

// The family and stored-object functions of a rule whose family is the one class T.
template <class T>
bool keptClassOf(fwk::dtype::RepositoryObject& object) {
    return typeid(object) == typeid(T);
}
template <class T>
RepositoryObjectList* keptObjectsOf(fwk::dtype::TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(T));
}

// Adds `rule` (borrowed: it lives as long as the process) to the rules the distributor applies.
void registerKeepRule(const KeepRule& rule);
// The registered rules, in registration order.
std::vector<const KeepRule*> keepRules();

// Whether `object` of the rule's family counts against its bound: it may go, or it counts while
// it is kept.
bool keptObjectCounts(const KeepRule& rule, fwk::dtype::RepositoryObject& object);

// The stored objects of `rule`'s family (borrowed) that go when `made` (of the family, not yet
// stored) joins its system: the expired ones, then those entered longest ago beyond the bound, each
// group in entered order. `pendingGone` are the OIDs already deleted in the transaction (passed
// over), `pendingMade` the number of the family's objects that count made in it besides `made`.
// Looks at stored values only; a system the repository does not hold yet has nothing to give up.
// A rule of a system's jobs (finishedJobsExpireAfter) is answered from the repository's census
// of the jobs, walking only the jobs not finished; any other by walking storedOf.
std::vector<fwk::dtype::RepositoryObject*> keptObjectsToDelete(const KeepRule& rule, fwk::dtype::RepositoryObject& made,
                                                               const std::vector<fwk::dtype::OID>& pendingGone,
                                                               std::size_t pendingMade);

} // namespace fwk::rep

#endif // FWK_REP_KEEPRULES_H
