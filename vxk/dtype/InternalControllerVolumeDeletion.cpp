// Volume deletion of the controller object: one volume, or the whole configuration, with the
// repository brought in step in one transaction each, the jobs of what went ended in it.
//
// The transaction stays open across the deletion command (a short one that never waits) so that
// nothing commits between the controller's change and the repository's. Nothing in it opens a
// transaction of its own, and stored objects are only changed through the events it carries. The
// controller's clock, at which the jobs of what went end, is read before the transaction opens:
// read inside it, a stalled read would hold every other commit.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

namespace vxk::dtype {

namespace {

using ctrl::RESULT_LIBRARY_12;
using ctrl::RESULT_LIBRARY_24;
// Job states up to this one are not final: the job still stands for an operation of the card.
constexpr long long JOB_LAST_LIVE_STATE = 6;

uint32_t mapDeletionStatus(uint32_t status) {
    if (status == 12) return RESULT_LIBRARY_12;
    if (status == 24) return RESULT_LIBRARY_24;
    return status;
}

// The span array OID texts of a volume, in span order.
std::vector<std::string> spanArrayOids(VirtualDisk& vd, char const* context) {
    auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(vd.getAttribute(VirtualDisk::KEY_SPAN));
    QVK_VERIFY(spans != nullptr, context, "Span Attribute not found");
    std::vector<std::string> oids;
    fwk::dtype::CollectionIterator it = spans->iterator();
    while (it.hasNext()) {
        fwk::dtype::TupleAttribute* span = it.nextTuple();
        fwk::dtype::ValueAttribute* oid = span == nullptr ? nullptr : span->getValueAttribute(VirtualDisk::KEY_SPAN_ARRAY_OID);
        oids.push_back(oid == nullptr ? std::string() : oid->getStrValue(false));
    }
    return oids;
}

// The controller's clock for the state changes a deletion makes; 0 when the family cannot read it
// (as a failed clock read gives the job family everywhere).
uint32_t deletionTime(InternalController& controller) {
    uint32_t seconds = 0;
    try {
        if (controller.getFirmwareTimeSeconds(seconds) != 0) seconds = 0;
    } catch (env::QelaException const&) {
        seconds = 0;
    }
    return seconds;
}

// The time a job at work ends at when what it works on goes: `clock`, the controller's clock read
// before the change's transaction opened, or the job's own start when that is later or no clock
// was read. A job the look before the transaction did not see started after it, and its maker
// read the clock then: its start is the latest time known without asking the card.
uint32_t endTimeOf(StorageJobComponent& job, std::optional<uint32_t> const& clock) {
    long long start = 0;
    uint32_t const own = job.startTime(start) && start > 0 ? static_cast<uint32_t>(start) : 0;
    return clock && *clock > own ? *clock : own;
}

Array* arrayWithOid(std::string const& oid, char const* context, char const* message) {
    ctrl::ObjectList found = ctrl::objectsWithText(nullptr, oid, Array::KEY_ARRAY_OID, typeid(Array));
    auto* array = found->empty() ? nullptr : dynamic_cast<Array*>(found->front());
    QVK_VERIFY(array != nullptr, context, message);
    return array;
}

}  // namespace

std::optional<uint32_t> InternalController::clockForJobsOn(std::vector<int> const& targetIds) {
    bool atWork = false;
    {
        fwk::rep::RepositoryReadLock hold;
        for (int targetId : targetIds) {
            ctrl::ObjectList const jobs =
                ctrl::ownedList(fwk::rep::RepositoryQueryIntf::getJobsOf(this, StorageJobComponent::volumeKey(targetId)));
            for (fwk::dtype::RepositoryObject* object : *jobs) {
                auto* job = dynamic_cast<StorageJobComponent*>(object);
                if (job != nullptr && !job->isDeleted() && job->getValueAttributeInt(jobattr::JOB_STATE) <= JOB_LAST_LIVE_STATE)
                    atWork = true;
            }
            if (atWork) break;
        }
    }
    if (!atWork) return std::nullopt;
    return deletionTime(*this);
}

void InternalController::deliverVolumeJobsEnded(fwk::dvapi::TransactionId transaction, int targetId,
                                                std::optional<uint32_t> const& clock, std::set<fwk::dtype::OID>* ended) {
    ctrl::ObjectList const jobs =
        ctrl::ownedList(fwk::rep::RepositoryQueryIntf::getJobsOf(this, StorageJobComponent::volumeKey(targetId)));
    for (fwk::dtype::RepositoryObject* object : *jobs) {
        auto* job = dynamic_cast<StorageJobComponent*>(object);
        if (job == nullptr || job->isDeleted()) continue;
        std::unique_ptr<StorageJobComponent> change;
        if (job->getValueAttributeInt(jobattr::JOB_STATE) <= JOB_LAST_LIVE_STATE) {
            change = job->killedWithVolumesAt(endTimeOf(*job, clock));
        } else {
            change = job->volumeVanished();
        }
        if (!change) continue;
        if (ended != nullptr) ended->insert(job->getOID());
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change.release());
    }
}

uint32_t InternalController::deleteVolume(int targetId) {
    env::FunctionLogger fl("InternalController::deleteVolume");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    // The clock for the jobs the deletion ends is read before the transaction opens, with no lock
    // held, so that a stalled read holds neither the event thread nor any other configuration
    // change. A job the card's report starts on the volume between the look and the transaction
    // (which takes configurationMutex) ends at its own start, as every job the look did not see.
    std::optional<uint32_t> const clock = clockForJobsOn({targetId});
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const status = facade->deleteLD(controllerId, static_cast<uint8_t>(targetId));
        if (status != 0) return mapDeletionStatus(status);

        ctrl::ObjectList volumes = ctrl::objectsWithInt(this, targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
        auto* vd = volumes->empty() ? nullptr : dynamic_cast<VirtualDisk*>(volumes->front());
        if (vd == nullptr) {
            env::Trace::traceDebugFormat("%s: Volume already deleted.", fl.name());
            return 0u;
        }
        std::vector<std::string> const spans = spanArrayOids(*vd, fl.name());
        QVK_VERIFY(!spans.empty(), fl.name(), "Span Attribute not found");
        Array* first = arrayWithOid(spans.front(), fl.name(), "Span Attribute not found");
        long long const ldCount = first->getValueAttributeInt(Array::KEY_LD_COUNT);

        std::vector<std::unique_ptr<fwk::dtype::RepositoryObject>> deletions;
        deletions.emplace_back(new VirtualDisk(vd->getOID(), this));
        ctrl::OwnedObjects modified(new fwk::rep::RepositoryObjectList());
        pools::ArrayNumbers numbers;
        pools::SpareLists spares;
        if (ldCount < 2) {
            numbers.readConfigured(controllerId, this);
            std::string const poolOid = pools::textOr(*first, Array::KEY_POOL_OID, std::string());
            ctrl::ObjectList poolList = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
            QVK_VERIFY(!poolList->empty(), fl.name(), "Pool List is empty");
            auto* pool = dynamic_cast<Pool*>(poolList->front());
            QVK_VERIFY(pool != nullptr, fl.name(), "Pool Object is NULL");
            for (std::string const& arrayOid : spans) {
                Array* array = arrayWithOid(arrayOid, fl.name(), "Array Object is NULL");
                long long const r = numbers.current(*array);
                deletions.emplace_back(new Array(array->getOID(), this));
                pools::cleanUpSpares(this, r, spares, fl.name(), numbers.closesGapAbove(this, r, fl.name()));
                numbers.remove(this, *array, fl.name());
            }
            // A controller left with no array takes the pools the card emptied with it.
            for (fwk::dtype::OID const& gone : pools::poolsGoneWithTheLastArray(this, numbers, pool->getOID()))
                deletions.emplace_back(new Pool(gone, this));
            auto emptied = std::make_unique<Pool>(pool->getOID(), pool->getTopLevelSystem());
            emptied->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
            // Emptied by a client, the pool is the provider's alone again, whatever the card
            // emptied before: neither the card's clear nor a start takes it.
            emptied->addAttribute(Pool::KEY_HAD_ARRAYS, new fwk::dtype::IntegralValue(0LL));
            modified->push_back(emptied.release());
            ctrl::OwnedObjects drives(modifyDrivesForPool(pool));
            modified->splice(modified->end(), *drives);
        } else {
            ctrl::OwnedObjects refreshed(refreshArrays(vd));
            modified->splice(modified->end(), *refreshed);
        }
        ctrl::deliverModifications(transaction, *modified);
        numbers.deliver(transaction, this);
        pools::deliverSpares(transaction, this, spares);
        // The card's operations on the volume end with it, in the transaction that deletes it.
        deliverVolumeJobsEnded(transaction, targetId, clock);
        for (std::unique_ptr<fwk::dtype::RepositoryObject>& object : deletions)
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, object.release());
        return 0u;
    });
}

uint32_t InternalController::deleteAllVolumes() {
    env::FunctionLogger fl("InternalController::deleteAllVolumes");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    // The clock for every job the clear ends, read once before its transaction opens: the clear
    // ends every job at work on the controller's volumes and arrays, which only the transaction
    // finds, and one read costs less than a look for them all.
    env::Lock serial(&configurationMutex());
    std::optional<uint32_t> const clock = deletionTime(*this);
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const status = facade->clearConfiguration(controllerId);
        if (status != 0) return status;

        std::vector<std::string> poolOids;
        auto deleteAll = [&](fwk::rep::RepositoryObjectList* raw, bool pools) {
            ctrl::ObjectList list = ctrl::ownedList(raw);
            for (fwk::dtype::RepositoryObject* object : *list) {
                if (pools) poolOids.push_back(pools::textOr(*object, Pool::KEY_POOL_OID, std::string()));
                auto* component = dynamic_cast<fwk::dtype::Component*>(object);
                QVK_VERIFY(component != nullptr, fl.name(), "dynamic_cast on Component failed");
                std::unique_ptr<fwk::dtype::RepositoryObject> bare(component->deepCopy(true));
                fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, bare.release());
            }
        };
        deleteAll(serv::VexKtRepositoryIntf::getSpares(this), false);
        // The jobs of each volume end with it, as with a deletion of the volume alone.
        std::set<fwk::dtype::OID> ended;
        {
            ctrl::ObjectList volumes = ctrl::ownedList(serv::VexKtRepositoryIntf::getVirtualDisks(this));
            for (fwk::dtype::RepositoryObject* volume : *volumes)
                deliverVolumeJobsEnded(transaction, static_cast<int>(volume->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID)),
                                       clock, &ended);
        }
        deleteAll(serv::VexKtRepositoryIntf::getVirtualDisks(this), false);
        deleteAll(serv::VexKtRepositoryIntf::getArrays(this), false);
        deleteAll(serv::VexKtRepositoryIntf::getPools(this), true);

        ctrl::ObjectList drives = ctrl::ownedList(serv::VexKtRepositoryIntf::getDrives(this));
        for (fwk::dtype::RepositoryObject* object : *drives) {
            QVK_VERIFY(object != nullptr, fl.name(), "drive pointer is null");
            std::unique_ptr<PhysicalDrive> refreshed = ctrl::refreshedDrive(*facade, controllerId, *object, fl.name());
            if (refreshed) {
                fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, refreshed.get());
                refreshed.release();
            }
        }

        // Every pool of this controller goes with this transaction, so the pool counter's own
        // clean-up (which opens a transaction of its own) has nothing left to remove: only the
        // numbering is taken over, from the pools as they stood before the clear, and kept with
        // the clear, so that no pool made after it takes the number of one it removed.
        raisePoolCounter(pools::nextPoolNumber(poolOids, fl.name()));
        keepPoolNumbers(transaction);

        // Each other running job (on a drive, or on no volume held) is killed through a change of
        // its state, not by writing the stored job: the state, the time of the change under its
        // class's key and the completion time, as updateJobComponent(9, -1) leaves them.
        std::vector<StorageJobComponent*> running;
        for (ClearedJobClass const& cleared : CLEARED_JOB_CLASSES) {
            ctrl::ObjectList jobs = ctrl::objectsWithInt(nullptr, JOB_STATE_RUNNING, jobattr::JOB_STATE, *cleared.type);
            for (fwk::dtype::RepositoryObject* job : *jobs) {
                QVK_VERIFY(job != nullptr, fl.name(), "Job pointer is null");
                auto* owner = dynamic_cast<InternalController*>(job->getTopLevelSystem());
                if (owner == nullptr || owner->getControllerId() != controllerId || ended.count(job->getOID()) != 0)
                    continue;
                if (auto* storage = dynamic_cast<StorageJobComponent*>(job)) running.push_back(storage);
            }
        }
        for (StorageJobComponent* job : running)
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction,
                                                                     job->killedWithVolumesAt(endTimeOf(*job, clock)).release());
        return 0u;
    });
}

}  // namespace vxk::dtype
