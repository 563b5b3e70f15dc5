// Volume creation: what the card deleted by itself and has not reported yet taken in, the drives
// spun up, the logical drive created by the facade, and then, in one update transaction, its
// initialization job, the VirtualDisk, the Array objects of a pool's first volume, the pool's
// array list and SSD flags, and the member drives.
//
// A creation first reads the card's configuration and takes away the volumes the card no longer
// holds (takeInVolumesGoneFromCard), once: the storage configuration service does so before its
// own checks, and createVolume, serialised with the event thread, before it counts the pool's
// volumes and places the new one when its caller did not, so that it answers as a provider
// started over the same card does. The firmware work (spin-up, which may wait 15 s, and the add
// command) runs before the transaction opens, so that no other update transaction waits for the
// controller meanwhile; the spin-up runs before configurationMutex is taken, and from there
// through the volume counts, the choice of the free extent (the caller's placement) and the add
// command every other configuration change and the event thread wait.

#include <list>
#include <memory>
#include <set>
#include <string>

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

constexpr uint32_t RESULT_NO_TARGET_ID = 4108;
// A volume type that is created without an initialization job.
constexpr uint32_t VOLUME_WITHOUT_JOB = 1;

InternalController::VolumeJobFactory g_VolumeJobFactory = nullptr;
InternalController::SpinUpHook g_SpinUpHook = nullptr;

// What createVolume learns of the pool before it sends anything.
struct PoolCheck {
    bool found = false;
    std::list<int> spinUp;  // device ids of the pool's drives, when the controller wants them spun up
};

// The volumes of the pool and of its controller, read under a read lock of its own; false when
// the pool is gone.
bool countVolumes(std::string const& poolOid, size_t& poolVolumes, size_t& controllerVolumes, char const* context) {
    fwk::rep::RepositoryReadLock lock;
    ctrl::ObjectList pools = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
    if (pools->empty()) return false;
    auto* pool = dynamic_cast<Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, context, "pool Object is NULL");
    poolVolumes = pool->getLdList()->size();
    controllerVolumes = ctrl::objectsOfType(pool->getTopLevelSystem(), typeid(VirtualDisk))->size();
    return true;
}

}  // namespace

void InternalController::setVolumeJobFactory(VolumeJobFactory factory) { g_VolumeJobFactory = factory; }
void InternalController::setSpinUpHook(SpinUpHook hook) { g_SpinUpHook = hook; }

void InternalController::takeInVolumesGoneFromCard(std::vector<fwk::dtype::RepositoryObject*> const& drives) {
    adap::AENHandler* events = adap::VexkitAdapter::getAENHandler();
    if (events == nullptr) return;
    env::Lock serial(&configurationMutex());
    events->takeInVolumesGoneFromCard(getControllerId(), this);
    // The drives' states only, from their information records: the card's reports bring the
    // rest, and a request that reads no more sends the card nothing but reads.
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(getControllerId());
    if (facade == nullptr) return;
    // Every card read comes before the one transaction that takes the changed states in; a drive
    // named twice is read once.
    std::vector<std::unique_ptr<PhysicalDrive>> changed;
    std::set<fwk::dtype::RepositoryObject*> read;
    for (fwk::dtype::RepositoryObject* drive : drives) {
        if (!read.insert(drive).second) continue;
        _QV_PD_INFO info{};
        auto const deviceId = static_cast<uint16_t>(drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
        if (facade->getPhysicalDeviceInfo(getControllerId(), deviceId, info) != 0 ||
            drive->getValueAttributeInt(PhysicalDrive::KEY_FW_STATE) == info.fwState)
            continue;
        auto state = std::make_unique<PhysicalDrive>(drive->getOID(), this);
        state->addAttribute(PhysicalDrive::KEY_FW_STATE, new fwk::dtype::IntegralValue(static_cast<long long>(info.fwState)));
        changed.push_back(std::move(state));
    }
    if (changed.empty()) return;
    fwk::dvapi::UpdateTransaction transaction;
    for (std::unique_ptr<PhysicalDrive>& state : changed)
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), state.release());
    transaction.end();
}

uint32_t InternalController::createVolume(std::string poolOid, StorageVolumeDescriptor& d, int& targetId,
                                          std::string& jobId, VolumePlacement const& place, bool cardTakenIn) {
    env::FunctionLogger fl("InternalController::createVolume");
    std::string const size = env::System::unsignedLongLongToString(d.volSize);
    env::Trace::traceDebugFormat(
        "%s - VolumeDescriptor: volSize: %s, stripeSize: %d, useStripeSizeFromPool: %d, bgi: %d, volName: %s, "
        "freeSpaceIndex: %d, PI type: %d ",
        fl.name(), size.c_str(), static_cast<int>(d.stripeSize), d.useStripeSizeFromPool ? 1 : 0, d.bgi ? 1 : 0,
        d.volName.c_str(), static_cast<int>(d.freeSpaceIndex), static_cast<int>(d.piType));
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;

    // 3, 6: the pool and the drives to spin up, read under a read lock that ends before any
    // command.
    PoolCheck check;
    {
        fwk::rep::RepositoryReadLock lock;
        ctrl::ObjectList pools = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
        if (!pools->empty()) {
            auto* pool = dynamic_cast<Pool*>(pools->front());
            QVK_VERIFY(pool != nullptr, fl.name(), "pool Object is NULL");
            check.found = true;
            fwk::dtype::CollectionAttribute* drives = pools::collectionOf(*pool, Pool::KEY_DRIVES);
            QVK_VERIFY(drives != nullptr, fl.name(), "drives Object is NULL");
            for (std::string const& descriptor : pools::textsOf(drives)) {
                ctrl::ObjectList found = ctrl::objectsWithText(nullptr, descriptor, PhysicalDrive::KEY_DRIVE_DESCRIPTOR,
                                                               typeid(PhysicalDrive));
                if (found->empty()) continue;
                QVK_VERIFY(dynamic_cast<InternalController*>(found->front()->getTopLevelSystem()) != nullptr,
                           fl.name(), "dynamic cast on Controller object is failed");
                // (sic) kept as the system writes it
                Controller* inventory = ctrl::inventoryOf(controllerId, fl.name(), "Controler list is empty",
                                                          "dynamic cast on Controller object is failed");
                if (ctrl::flagOf(*inventory, ctrlattr::SPIN_UP_BEFORE_USE))
                    check.spinUp.push_back(
                        static_cast<int>(found->front()->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID)));
            }
        }
    }
    if (!check.found) {
        env::Trace::traceDebugFormat("%s: Pool List is null or empty", fl.name());
        return ctrl::RESULT_POOL_NOT_FOUND;
    }

    // 4: the controller's limits, checked below against the volumes the card holds.
    std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
    uint32_t status = facade->getControllerInfo(controllerId, *info);
    if (status != 0) {
        env::Trace::traceDebugFormat("%s: Unable to retrieve controller info: %i", fl.name(), static_cast<int>(status));
        return status;
    }

    // 6. A failed spin-up does not stop the creation.
    if (!check.spinUp.empty() && g_SpinUpHook != nullptr) {
        uint32_t const spun = g_SpinUpHook(*this, check.spinUp);
        env::Trace::traceDebugFormat("%s spinUpDrives method retv = %d", fl.name(), static_cast<int>(spun));
    }

    // 7. From here to the commit every other configuration change and the event thread wait: the
    // index names an extent of the free extents as they stand, which another creation or a
    // deletion would move; and the controller reports the new logical drive at once, and an
    // event handled before the commit would store the volume first and make this transaction
    // fail on an object that already exists.
    env::Lock serial(&configurationMutex());
    // The card may have deleted volumes by itself whose reports the event thread has not handled
    // yet (it waits for this change), or that have not reached the provider yet: those go first,
    // as their reports' handling takes them, so that the volume counts, the pool's arrays and its
    // free extents are the card's when the volume is counted and placed; unless the caller took
    // them in right before its own checks.
    if (!cardTakenIn) takeInVolumesGoneFromCard();
    adap::AENHandler* events = adap::VexkitAdapter::getAENHandler();

    // 5.
    size_t poolVolumes = 0;
    size_t controllerVolumes = 0;
    if (!countVolumes(poolOid, poolVolumes, controllerVolumes, fl.name())) {
        env::Trace::traceDebugFormat("%s: Pool List is null or empty", fl.name());
        return ctrl::RESULT_POOL_NOT_FOUND;
    }
    if (poolVolumes >= info->maxLdsPerArray || controllerVolumes >= info->maxLDs) {
        env::Trace::traceDebugFormat(
            "%s: cannot create volume. Error: MAX number of volume configuredldCountInPool: %u, maxLdsPerArray: %u, "
            "ldCountInController:%u, maxLDs: %u",
            fl.name(), static_cast<unsigned>(poolVolumes), static_cast<unsigned>(info->maxLdsPerArray),
            static_cast<unsigned>(controllerVolumes), static_cast<unsigned>(info->maxLDs));
        return RESULT_NO_TARGET_ID;
    }
    if (place) {
        status = place(d);
        if (status != 0) return status;
        env::Trace::traceDebugFormat("%s - freeSpaceIndex in its turn: %d", fl.name(),
                                     static_cast<int>(d.freeSpaceIndex));
    }
    status = facade->addVirtualDisk(poolOid, &d, this, targetId);
    env::Trace::traceDebugFormat("%s typeOfVolume = %d", fl.name(), static_cast<int>(d.typeOfVolume));
    if (status != 0) return status;

    // The card gave the new volume its target id: a volume the repository still holds there is one
    // the card deleted since the look (a tool beside the provider at the same moment). It
    // goes first too, so that the new volume takes its place; the report, handled later, finds the
    // new one.
    {
        ctrl::ObjectList held = ctrl::objectsWithInt(this, targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
        auto* stale = held->empty() ? nullptr : dynamic_cast<VirtualDisk*>(held->front());
        if (stale != nullptr && events != nullptr) {
            env::Trace::traceInfoFormat("%s - volume %d of controller %u the card deleted is still held: it goes",
                                        fl.name(), targetId, controllerId);
            events->volumeGoneFromCard(controllerId, stale);
        }
    }

    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        // The new volume as the card holds it: its job keeps which volume it was made for.
        std::unique_ptr<_QV_LD_INFO> ldInfo(new _QV_LD_INFO());
        uint32_t const read = facade->getVirtualDiskInfo(controllerId, static_cast<uint8_t>(targetId), *ldInfo);

        // 8. The initialization job; committed even when the volume cannot be read back.
        if (d.typeOfVolume != VOLUME_WITHOUT_JOB) {
            if (g_VolumeJobFactory != nullptr) {
                unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
                std::string const text = std::to_string(number);
                std::unique_ptr<fwk::dtype::JobComponent> job(
                    g_VolumeJobFactory(VolumeJobKind::INITIALIZATION, computl::Util::makeOid("", text.c_str()),
                                       static_cast<uint32_t>(number), static_cast<uint16_t>(targetId), this));
                if (job) {
                    auto* storage = dynamic_cast<StorageJobComponent*>(job.get());
                    if (storage != nullptr && read == 0) storage->setVolumeIdentity(VirtualDisk::identityOf(*ldInfo));
                    jobId = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
                    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, job.release());
                }
            } else {
                env::Trace::traceErrorFormat("%s: no job class for volume initialization", fl.name());
            }
        }

        // 9. The pool again: the transaction keeps it from changing from here on.
        ctrl::ObjectList pools = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
        QVK_VERIFY(!pools->empty(), fl.name(), "pool Object is NULL");
        auto* pool = dynamic_cast<Pool*>(pools->front());
        QVK_VERIFY(pool != nullptr, fl.name(), "pool Object is NULL");
        fwk::dtype::CollectionAttribute* arrays = pools::collectionOf(*pool, Pool::KEY_ARRAY_REF);
        QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
        if (read != 0) {
            env::Trace::traceDebugFormat("%s: Unable to retrieve virtual disk info: %i", fl.name(),
                                         static_cast<int>(read));
            return read;
        }

        // 10-11.
        ctrl::OwnedObjects newArrays(nullptr);
        ctrl::OwnedObjects modified(nullptr);
        std::unique_ptr<VirtualDisk> vd;
        if (arrays->numElements() == 0) {
            fwk::rep::RepositoryObjectList* made = nullptr;
            modified.reset(createRepositoryArray(static_cast<uint8_t>(targetId), pool, made));
            newArrays.reset(made);
            vd.reset(createLogicalDiskData(*ldInfo));
            QVK_VERIFY(vd != nullptr, fl.name(), "VirtualDisk object not found");
            // The new arrays are not stored yet: name them in the spans here.
            auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(vd->getAttribute(VirtualDisk::KEY_SPAN));
            if (spans != nullptr) {
                fwk::dtype::CollectionIterator it = spans->iterator();
                while (it.hasNext()) {
                    fwk::dtype::TupleAttribute* span = it.nextTuple();
                    if (span == nullptr) continue;
                    long long const ref = span->getIntValue(VirtualDisk::KEY_SPAN_ARRAY_REF);
                    for (fwk::dtype::RepositoryObject* array : *newArrays)
                        if (array->getValueAttributeInt(Array::KEY_ARRAY_REF) == ref)
                            span->addElement(VirtualDisk::KEY_SPAN_ARRAY_OID,
                                             computl::Util::makeOidStringValue(array->getOID()));
                }
            }
        } else {
            vd.reset(createLogicalDiskData(*ldInfo));
            QVK_VERIFY(vd != nullptr, fl.name(), "VirtualDisk object not found");
            modified.reset(refreshArrays(vd.get()));
        }

        // 12-13.
        ctrl::OwnedObjects drives(modifyDrivesForPool(pool));
        if (newArrays) {
            while (!newArrays->empty()) {
                std::unique_ptr<fwk::dtype::RepositoryObject> array(newArrays->front());
                newArrays->pop_front();
                fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, array.get());
                array.release();
            }
        }
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, vd.get());
        vd.release();
        if (modified) ctrl::deliverModifications(transaction, *modified);
        if (drives) ctrl::deliverModifications(transaction, *drives);
        return 0u;
    });
}

fwk::rep::RepositoryObjectList* InternalController::createRepositoryArray(uint8_t targetId, Pool* pool,
                                                                        fwk::rep::RepositoryObjectList*& newArrays) {
    env::FunctionLogger fl("InternalController::createRepositoryArray");
    ctrl::OwnedObjects result(new fwk::rep::RepositoryObjectList());
    ctrl::OwnedObjects made(new fwk::rep::RepositoryObjectList());
    QVK_VERIFY(pool != nullptr, fl.name(), "pool Object is NULL");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    std::unique_ptr<_QV_LD_INFO> info(new _QV_LD_INFO());
    if (facade == nullptr || facade->getVirtualDiskInfo(controllerId, targetId, *info) != 0) {
        newArrays = made.release();
        return result.release();
    }
    std::unique_ptr<fwk::dtype::CollectionAttribute> oids(new fwk::dtype::CollectionAttribute());
    std::unique_ptr<_VK_ARRAY_INFO_T> arrayInfo(new _VK_ARRAY_INFO_T());
    uint32_t const spans =
        info->ldConfig.spanDepth < QV_MAX_SPANS ? info->ldConfig.spanDepth : QV_MAX_SPANS;
    int mediaDrive = -1;  // the first drive of the first array: its media are the pool's
    for (uint32_t i = 0; i < spans; ++i) {
        if (facade->getArrayInformation(controllerId, info->ldConfig.span[i].arrayRef, *arrayInfo) != 0) {
            // The arrays made so far stay the caller's; the pool keeps its array list.
            newArrays = made.release();
            return result.release();
        }
        if (i == 0 && arrayInfo->array.numDrives > 0) mediaDrive = arrayInfo->array.drives[0].deviceId;
        fwk::dtype::OID const oid = facade->getArrayOid(controllerId, this, arrayInfo->array);
        std::unique_ptr<Array> array(new Array(oid, this, pool->getOID(), arrayInfo->array, *arrayInfo));
        oids->addElement(computl::Util::makeOidStringValue(array->getOID()));
        made->push_back(array.release());
    }
    std::unique_ptr<Pool> change(new Pool(pool->getOID(), this));
    change->addAttribute(Pool::KEY_ARRAY_REF, oids.release());
    // The pool is on SSD as a start reads it (and the first volume's report, handled later, again):
    // when the first drive of its first array is a solid-state one, on the SSD cache as well when
    // that array's first volume, this one, is a cache one. Known here, the next creation in the
    // pool makes the kind of volume it would make after a start, however soon it comes. The drive
    // is read from the repository: no card request inside the transaction. A drive not stored
    // changes nothing.
    ctrl::ObjectList media = ctrl::objectsWithInt(this, mediaDrive, PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
    if (mediaDrive >= 0 && !media->empty()) {
        long long const type = media->front()->getValueAttributeInt(PhysicalDrive::KEY_MEDIA_TYPE);
        bool const onSsd = type == 1 || type == 2;
        change->addAttribute(Pool::KEY_POOL_ON_SSD, new fwk::dtype::IntegralValue(onSsd ? 1LL : 0LL));
        change->addAttribute(Pool::KEY_POOL_ON_SSCDEC,
                             new fwk::dtype::IntegralValue(onSsd && info->ldConfig.sscdType == 2 ? 1LL : 0LL));
    }
    if (pools::textOr(*pool, Pool::KEY_POOL_NAME, std::string()) == Pool::POOL_NAME_DEFAULT) {
        std::string const name = Pool::getAvailablePoolName();
        env::Trace::traceDebugFormat("%s: Pool Name: %s ", fl.name(), name.c_str());
        change->addAttribute(Pool::KEY_POOL_NAME, computl::Util::makeStringValue(name.c_str()));
    }
    result->push_back(change.release());
    newArrays = made.release();
    return result.release();
}

VirtualDisk* InternalController::createLogicalDiskData(_QV_LD_INFO& info) {
    env::FunctionLogger fl("InternalController::createLogicalDiskData");
    Controller* inventory = ctrl::inventoryOf(getControllerId(), fl.name(), "controller object not found",
                                              "controller object not found");
    std::string const suffix =
        adap::volumeOidText(inventory->getValueAttributeStr(Controller::KEY_SERIAL_NO), info.ldConfig.properties.targetId);
    return new VirtualDisk(computl::Util::makeOid(getOID(), suffix.c_str()), this, info);
}

}  // namespace vxk::dtype
