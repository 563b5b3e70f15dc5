#include "fwk/rep/DeferredChanges.h"

#include "env/Lock.h"
#include "env/LockRank.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"

#include <utility>
#include <vector>

namespace fwk::rep {

namespace {

struct Kept {
    std::unique_ptr<fwk::dtype::RepositoryObject> change;
    DeferredChanges::StillApplies stillApplies;
};

// The kept changes; made on first use and never destroyed.
struct KeptChanges {
    env::Mutex mutex{env::LockRank::DEFERRED_CHANGES};
    std::vector<Kept> changes QVK_GUARDED_BY(mutex);
};

KeptChanges& kept() {
    static KeptChanges* const instance = new KeptChanges();
    return *instance;
}

// Commits `changes` in one transaction: each whose stored object is still there and that still
// applies. Traces and drops what cannot be committed.
void commit(std::vector<Kept>& changes) {
    try {
        // The changes were found by a refresh that has just read the card: the commit refreshes
        // nothing again (and so reads no card).
        Repository::StoredValuesOnly const noRefresh;
        fwk::dvapi::UpdateTransaction transaction;
        for (Kept& each : changes) {
            fwk::dtype::RepositoryObject* stored = Repository::Instance()->findStored(each.change->getOID());
            if (stored == nullptr || stored->isDeleted() || !each.stillApplies(*stored))
                continue;  // gone, or overtaken by another commit: freed with `changes`
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), each.change.get());
            each.change.release();
        }
        transaction.end();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: changes not committed: %s", "DeferredChanges::commit", e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: changes not committed", "DeferredChanges::commit");
    }
}

} // namespace

bool DeferredChanges::canCommitHere() {
    // A thread that holds a lock ranked at or after the transaction's (a read hold, a facade's job
    // mutex) keeps the change for a thread that holds none.
    return Repository::m_Instance != nullptr && EventDistributor::m_Instance != nullptr &&
           !env::LockRanks::holdsFrom(env::LockRank::TRANSACTION) && repositoryReadDepth() == 0 &&
           !EventDistributor::transactionOpenOnThisThread() && !Repository::storedValuesOnly();
}

void DeferredChanges::commitSoon(std::unique_ptr<fwk::dtype::RepositoryObject> change, StillApplies stillApplies) {
    if (change == nullptr)
        return;
    std::vector<Kept> now;
    now.push_back(Kept{std::move(change), std::move(stillApplies)});
    if (canCommitHere()) {
        commit(now);
        return;
    }
    KeptChanges& k = kept();
    env::Lock lock(&k.mutex);
    k.changes.push_back(std::move(now.front()));
}

void DeferredChanges::flush() {
    if (!canCommitHere())
        return;
    std::vector<Kept> taken;
    {
        KeptChanges& k = kept();
        env::Lock lock(&k.mutex);
        taken.swap(k.changes);
    }
    if (!taken.empty())
        commit(taken);
}

std::size_t DeferredChanges::keptForTesting() {
    KeptChanges& k = kept();
    env::Lock lock(&k.mutex);
    return k.changes.size();
}

} // namespace fwk::rep
