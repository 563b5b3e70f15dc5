#ifndef FWK_REP_DEFERREDCHANGES_H
#define FWK_REP_DEFERREDCHANGES_H

// Changes to stored objects that a thread finds while it cannot commit: a refresh that sees a job
// end (it runs under a reader's read hold, or inside a commit that refreshes the object it
// changes) hands the change here instead of writing the stored job in place, so that the change
// reaches the journal like any other commit and no reader sees a state the journal does not hold.
//
// A change is committed at once when the calling thread can commit (no lock held that ranks at or
// after the transaction lock, so no read hold either; no transaction of its own open; not inside a
// commit's delivery), else kept and committed by the next flush()
// on a thread that can: the end of a CIM request, each event the event thread handles, each job
// the job monitor refreshes. A change carries the test it must still pass when it is committed
// (the stored object as it was when the change was found), so that a change overtaken by another
// commit (an event that ended the job first) is dropped instead of being written twice.
//
// Ownership: the changes handed over are this class's until committed (then the repository's) or
// dropped (freed).
//
// Threads: safe for concurrent use. The kept changes are guarded by one leaf mutex, never held
// while committing.

#include "fwk/dtype/RepositoryObject.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace fwk::rep {

class DeferredChanges {
public:
    DeferredChanges() = delete;

    // The test a kept change must pass against the stored object of its OID, inside the
    // transaction that commits it; false drops the change.
    using StillApplies = std::function<bool(fwk::dtype::RepositoryObject& stored)>;

    // `change` is a bare object of the stored object's class, OID and system carrying the
    // attributes that change. Committed now when this thread can commit, else kept. A failed
    // commit is traced at ERROR; nothing is thrown.
    static void commitSoon(std::unique_ptr<fwk::dtype::RepositoryObject> change, StillApplies stillApplies);
    // Commits every kept change, in one transaction, when this thread can commit; does nothing
    // otherwise. Changes whose stored object is gone or that no longer apply are dropped. Never
    // throws.
    static void flush();
    // Whether this thread could commit now.
    static bool canCommitHere();
    // Test hook: changes kept.
    static std::size_t keptForTesting();
};

} // namespace fwk::rep

#endif // FWK_REP_DEFERREDCHANGES_H
