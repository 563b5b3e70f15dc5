// Hot spares, the volumes of a drive, and the refresh operations the spare, drive and volume
// operations share: each builds, from fresh controller data, new change sets (bare objects with the
// stored object's OID and system) for the caller to deliver as modifications.

#include <memory>
#include <string>

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// Creates and removes global hot spares, finds the volumes of a drive, and builds change sets from
// fresh controller reads. A spare operation sends the card command first and then delivers the
// drive and Spare changes in one transaction, holding the configuration mutex across both steps.
// refreshVirtualDiskData fills a volume and has refreshArrays add its arrays and, where the volume
// describes it fully, its pool; modifyDrivesForPool does the like for a pool's drives. Objects in
// the lists from these refresh methods belong to the caller, while getAssociatedVolumes hands out
// pointers to the repository's own objects.
constexpr int BIT_MAKE_SPARE = 5;
// These are bit numbers, not masks: the checks shift the operations word right by them. A word of
// 0x20 therefore allows making a spare, 0x40 allows removing one, and 0x60 allows both.
constexpr int BIT_REMOVE_SPARE = 6;

// The refreshed pool's RAID level from the virtual disk's primary level; -1 for a level the pool
// cannot show.
long long poolRaidLevel(long long primary, bool spanned, bool sscd, bool sscdec, int drives) {
    switch (primary) {
    case 0:
        return 0;
    case 1:
        // Spanning is tested first, so the drive count matters only for a single span: 4 drives
        // give 18, 2 drives give 1, and 4 drives over two spans give 10.
        return spanned ? 10 : (drives > 2 ? 18 : 1);
    case 5:
        return spanned ? 50 : 5;
    case 6:
        return spanned ? 60 : 6;
    case 17:
        // Both flags together decide before spanning does, so a spanned volume with both set still
        // gives 207. With one flag or none the result is 10 or 1, whatever the drive count.
        return sscd && sscdec ? 207 : (spanned ? 10 : 1);
    default:
        return -1;
    }
}

long long intOr(fwk::dtype::RepositoryObject& object, int key, long long fallback) {
    fwk::dtype::ValueAttribute* value = object.getValueAttributePermissive(key);
    // The permissive look-up answers null for a missing attribute, which is why a volume that
    // lacks a key can still be evaluated with the caller's fallback.
    return value == nullptr ? fallback : value->getIntValue();
}

}  // namespace

// Builds a replacement object rather than editing the stored drive, which is only read here. The
// caller owns the result and must deliver it for the repository to change.
std::unique_ptr<PhysicalDrive> ctrl::refreshedDrive(adap::VexKitFacade& facade, uint32_t controllerId,
                                                    fwk::dtype::RepositoryObject& drive, char const*) {
    uint16_t const deviceId = static_cast<uint16_t>(drive.getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
    _QV_PD_INFO info{};
    if (facade.getPhysicalDeviceInfo(controllerId, deviceId, info) != 0) return nullptr;
    // The descriptor comes from the stored drive and is handed on unchanged, because
    // modifyDrivesForPool finds drives by this text.
    std::string const descriptor = drive.getValueAttributeStr(PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
    // The owning system is reached through Component, so an object of another class gives a null
    // system instead of failing.
    auto* component = dynamic_cast<fwk::dtype::Component*>(&drive);
    return std::unique_ptr<PhysicalDrive>(
        new PhysicalDrive(drive.getOID(), component == nullptr ? nullptr : component->getTopLevelSystem(), info,
                          descriptor));
}

// Works in the order command, transaction, repository update. Everything needed from the caller's
// object, the device id and the OID, is copied out before the command is sent.
uint32_t InternalController::createGlobalHotspare(fwk::dtype::RepositoryObject* drive) {
    env::FunctionLogger fl("InternalController::createGlobalHotspare");
    auto* physical = dynamic_cast<PhysicalDrive*>(drive);
    QVK_VERIFY(physical != nullptr, fl.name(), "physicalDrive Object is NULL");
    uint16_t const deviceId = static_cast<uint16_t>(physical->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
    fwk::dtype::OID const driveOid = physical->getOID();
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;

    // From the command to the commit the event thread waits: the card reports the new spare at
    // once, and its event handled first would find a drive the repository does not show as a
    // spare yet (the event then takes what the card says, and this commit adds nothing twice).
    env::Lock serial(&configurationMutex());
    uint32_t const status = facade->createGlobalHotspare(controllerId, deviceId);
    // A refused command returns before a transaction is opened, so the repository stays as it was.
    if (status != 0) return status;
    // The caller's drive may be gone once the command returns: the transaction works on the
    // stored object of its OID, stable while the transaction is open.
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        fwk::dtype::RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(driveOid, false);
        // A drive that has left the repository in the meantime leaves nothing to update, and the
        // result stays the command's 0.
        if (stored != nullptr) updateRepositoryOnAssignSpares(transaction, stored);
        return status;
    });
}

// Expects an open transaction and a PhysicalDrive. Both replacement objects, the drive and the
// spare, are built before the first delivery, so a failed controller read returns STATUS_REFUSED
// with nothing delivered.
uint32_t InternalController::updateRepositoryOnAssignSpares(fwk::dvapi::TransactionId& transaction,
                                                            fwk::dtype::RepositoryObject* drive) {
    env::FunctionLogger fl("InternalController::updateRepositoryOnAssignSpares");
    auto* physical = dynamic_cast<PhysicalDrive*>(drive);
    QVK_VERIFY(physical != nullptr, fl.name(), "dynamic cast on PhysicalDrive failed");
    uint16_t const deviceId = static_cast<uint16_t>(physical->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return STATUS_REFUSED;
    std::unique_ptr<PhysicalDrive> fresh = ctrl::refreshedDrive(*facade, controllerId, *physical, fl.name());
    if (!fresh) return STATUS_REFUSED;
    Spare* raw = nullptr;
    if (createGlobalHotSpareData(deviceId, &raw) != 0) return STATUS_REFUSED;
    // Ownership passes to the smart pointer at once, so a failed check or a throwing delivery
    // below still frees the new Spare.
    std::unique_ptr<Spare> spare(raw);
    QVK_VERIFY(spare != nullptr, fl.name(), "Memory alloc failed");
    // Delivery gets the plain pointer and release follows only after it returns. If delivery
    // throws, fresh still owns the object and frees it; releasing first would leak it. The other
    // deliveries in this method follow the same order.
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, fresh.get());
    fresh.release();
    // A Spare object the drive still has under another OID (one an event made) goes: the drive
    // is one spare, listed once.
    bool stored = false;
    ctrl::ObjectList held = ctrl::objectsWithInt(this, deviceId, Spare::KEY_DEVICE_ID, typeid(Spare));
    for (fwk::dtype::RepositoryObject* other : *held) {
        // OIDs are compared with the less-than operator alone: when neither sorts before the
        // other, they are equal. That object is the one to be updated, so it is kept and
        // remembered in stored.
        if (!(other->getOID() < spare->getOID()) && !(spare->getOID() < other->getOID())) {
            stored = true;
            continue;
        }
        // A new bare Spare with the old OID stands for the object to delete, so the repository's
        // own pointer from the query is not given away.
        std::unique_ptr<Spare> gone(new Spare(other->getOID(), this));
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, gone.get());
        gone.release();
    }
    // The choice depends on the OID, not on whether the drive had a Spare at all. If drive 12 is
    // held under a different OID only, that object is deleted and the new one is delivered as a
    // creation; if its own OID is present, it is a modification.
    if (stored)
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, spare.get());
    else
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, spare.get());
    spare.release();
    return 0;
}

// Looks the drive up in the spare records of the controller's current configuration. On success
// the caller owns the Spare placed in out; on every other return out is left untouched, so the
// caller should set it to null beforehand.
uint32_t InternalController::createGlobalHotSpareData(uint16_t deviceId, Spare** out) {
    env::FunctionLogger fl("InternalController::createGlobalHotSpareData");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const status = facade->getConfigurationData(controllerId, raw, true, 0);
    // The buffer is taken over before the status is examined, so each return below frees it,
    // including the one for a failed read that still supplied a buffer.
    ctrl::OwnedConfig config(raw);
    // A zero status without a buffer is reported as STATUS_NOT_SUPPORTED; otherwise the caller
    // would take 0 to mean that a Spare was made.
    if (status != 0 || !config) return status != 0 ? status : STATUS_NOT_SUPPORTED;
    ctrl::ConfigView const view(config.get(), config->size);
    for (uint32_t j = 0; j < view.spareCount(); ++j) {
        _QV_SPARE const* record = view.spare(j);
        if (record == nullptr) break;
        if (record->deviceId != deviceId) continue;
        // Controller 0 and device 12 give "Controller 0:Spare12". The text depends on these two
        // ids alone, so a repeated run for the same drive names the same spare, which lets
        // updateRepositoryOnAssignSpares recognise a stored one.
        std::string const text =
            "Controller " + std::to_string(controllerId) + ":Spare" + std::to_string(static_cast<unsigned>(deviceId));
        _QV_SPARE copy = *record;
        *out = new Spare(computl::Util::makeOid("", text.c_str()), this, &copy);
        return 0;
    }
    // Reached when no readable record carries the device id, for instance when the configuration
    // lists no spares.
    return STATUS_NOT_SUPPORTED;
}

// The facade takes a 16-bit device id, so the id passed in must lie within 0 to 65535; higher bits
// are dropped by the cast.
uint32_t InternalController::getPdInfo(uint32_t deviceId, _QV_PD_INFO& info) {
    env::FunctionLogger fl("InternalController::getPdInfo");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getPhysicalDeviceInfo(id, static_cast<uint16_t>(deviceId), info);
    });
}

uint32_t InternalController::isPDMakeSpareAllowed(uint32_t deviceId) {
    uint32_t operations = 0;
    // The result is a yes or no, not a status: 1 means allowed. A failed query gives 0, the same
    // as a cleared bit, so callers cannot tell the two apart.
    return getAllowedOperationsonPD(operations, deviceId) == 0 && ((operations >> BIT_MAKE_SPARE) & 1u) != 0 ? 1 : 0;
}

uint32_t InternalController::isPDRemoveSpareAllowed(uint32_t deviceId) {
    uint32_t operations = 0;
    return getAllowedOperationsonPD(operations, deviceId) == 0 && ((operations >> BIT_REMOVE_SPARE) & 1u) != 0 ? 1
                                                                                                              : 0;
}

// This form does not look at its arguments: it traces and throws with the code OBJECT_NOT_FOUND,
// so callers get an exception and no status.
uint32_t InternalController::createDedicatedHotspare(fwk::dtype::RepositoryObject*, std::vector<int>) {
    env::Trace::traceErrorFormat("%s", "InternalController::createDedicatedHotspare: Object not found.");
    throw QVK_EXCEPTION("InternalController::createDedicatedHotspare", ctrl::OBJECT_NOT_FOUND,
                             "Object not found: ");
}

uint32_t InternalController::removeHotSpare(fwk::dtype::RepositoryObject* spareObject) {
    env::FunctionLogger fl("InternalController::removeHotSpare");
    auto* spare = dynamic_cast<Spare*>(spareObject);
    QVK_VERIFY(spare != nullptr, fl.name(), "spare Object is NULL");
    uint16_t const deviceId = static_cast<uint16_t>(spare->getValueAttributeInt(Spare::KEY_DEVICE_ID));
    // The OID and the system are copied before the command because the stored spare may be gone by
    // the time the transaction opens. spareObject is not used after this point.
    fwk::dtype::OID const spareOid = spare->getOID();
    fwk::dtype::TopLevelSystem* const system = spare->getTopLevelSystem();
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;

    // As for the assignment: the event thread waits from the command to the commit.
    env::Lock serial(&configurationMutex());
    uint32_t const status = facade->removeHotspare(controllerId, deviceId);
    if (status != 0) return status;
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        // The drive is looked up by device id within the spare's system, since the Spare object
        // supplies the id and not the drive's OID.
        ctrl::ObjectList drives =
            ctrl::objectsWithInt(system, deviceId, PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
        if (drives->empty()) {
            env::Trace::traceErrorFormat("%s: PD not found", fl.name());
            // The card has already removed the spare when this is returned, so the status speaks
            // of the repository update and not of the command.
            return STATUS_REFUSED;
        }
        auto* drive = dynamic_cast<PhysicalDrive*>(drives->front());
        QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
        _QV_PD_INFO info{};
        // The read is made here and not through refreshedDrive, which answers just null on
        // failure, so that the facade's own status can be returned.
        uint32_t const readStatus = facade->getPhysicalDeviceInfo(controllerId, deviceId, info);
        if (readStatus != 0) {
            env::Trace::traceErrorFormat("%s: getPhysicalDeviceInfo failed", fl.name());
            return readStatus;
        }
        std::unique_ptr<PhysicalDrive> fresh(new PhysicalDrive(
            drive->getOID(), drive->getTopLevelSystem(), info,
            drive->getValueAttributeStr(PhysicalDrive::KEY_DRIVE_DESCRIPTOR)));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, fresh.get());
        fresh.release();
        // The stored spare is not handed over: a bare object of its OID names it for deletion.
        if (fwk::rep::RepositoryQueryIntf::getInstance(spareOid, false) != nullptr) {
            // This runs only while the spare is still stored. If an event removed it earlier, the
            // drive's modification is the whole change.
            std::unique_ptr<Spare> gone(new Spare(spareOid, system));
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, gone.get());
            gone.release();
        }
        return 0;
    });
}

// The caller must delete the returned list but not the volumes in it, which remain the
// repository's. The pointers are good only as long as query results are, so the caller should hold
// a read lock or a transaction while using them.
fwk::rep::RepositoryObjectList* InternalController::getAssociatedVolumes(fwk::dtype::OID driveOid) {
    env::FunctionLogger fl("InternalController::getAssociatedVolumes");
    fwk::dtype::RepositoryObject* drive = fwk::rep::RepositoryQueryIntf::getInstance(driveOid, true);
    QVK_VERIFY(drive != nullptr, fl.name(), "Repository drive object is NULL",
                               driveOid.toStr(true));
    uint16_t const deviceId = static_cast<uint16_t>(drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
    std::unique_ptr<fwk::rep::RepositoryObjectList> result(new fwk::rep::RepositoryObjectList());
    _VK_LD_OF_PD_T lds{};
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getAssociatedVirtualDisks(id, deviceId, lds);
    });
    // A failed query and a drive without volumes both give an empty list, so the result is not
    // null in either case.
    if (status != 0 || lds.count == 0) return result.release();
    ctrl::ObjectList volumes = ctrl::objectsOfType(this, typeid(VirtualDisk));
    // The reported count is capped at the size of the id array, so a larger count cannot drive the
    // loop past its end. sizeof equals the number of entries only while an id is one byte wide.
    uint32_t const count = lds.count < sizeof(lds.targetIds) ? lds.count : sizeof(lds.targetIds);
    for (uint32_t i = 0; i < count; ++i) {
        for (fwk::dtype::RepositoryObject* object : *volumes) {
            auto* volume = dynamic_cast<VirtualDisk*>(object);
            QVK_VERIFY(volume != nullptr, fl.name(), "volume is NULL");
            if (static_cast<uint8_t>(volume->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID)) == lds.targetIds[i]) {
                // Volumes are added in the order of the reported target ids. An id that no stored
                // volume carries adds nothing, and the break takes at most one volume for an id.
                result->push_back(volume);
                break;
            }
        }
    }
    return result.release();
}

// Refreshes one drive from the controller. drive must not be null, as it is dereferenced without a
// check, while transaction may be null: updateOnRebuild calls it that way and
// modifyRepositoryObject receives the pointer as it is.
uint32_t InternalController::getPdInfoAndUpdateObject(fwk::dtype::RepositoryObject* drive,
                                                      fwk::dvapi::TransactionId* transaction) {
    env::FunctionLogger fl("InternalController::getPdInfoAndUpdateObject");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return STATUS_NOT_SUPPORTED;
    std::unique_ptr<PhysicalDrive> fresh = ctrl::refreshedDrive(*facade, controllerId, *drive, fl.name());
    if (!fresh) return STATUS_NOT_SUPPORTED;
    modifyRepositoryObject(fresh.get(), transaction);
    fresh.release();
    return 0;
}

// Ownership of vd depends on the result. A list contains vd, so the caller must give up its own
// hold on it; null means the read failed and vd still belongs to the caller. The same holds if a
// check in refreshArrays throws.
fwk::rep::RepositoryObjectList* InternalController::refreshVirtualDiskData(uint8_t targetId, VirtualDisk* vd) {
    env::FunctionLogger fl("InternalController::refreshVirtualDiskData");
    _QV_LD_INFO info{};
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getVirtualDiskInfo(id, targetId, info);
    });
    if (status != 0) return nullptr;
    // This must come before refreshArrays, which reads the span depth, the primary level, the
    // flags and the span rows from vd.
    vd->initializeVirtualDisk(info);
    fwk::rep::RepositoryObjectList* list = refreshArrays(vd);
    list->push_back(vd);
    return list;
}

// Collects a change set for the array of each span and, while doing so, the drive descriptors and
// array OIDs that the pool will show. Early returns hand back what has been gathered so far, never
// null, so refreshVirtualDiskData can append the volume without a test.
fwk::rep::RepositoryObjectList* InternalController::refreshArrays(VirtualDisk* vd) {
    env::FunctionLogger fl("InternalController::refreshArrays");
    QVK_VERIFY(vd != nullptr, fl.name(), "VirtualDisk object not found");
    // The list owns its objects until release, so arrays already refreshed are freed if a later
    // check throws.
    ctrl::OwnedObjects result(new fwk::rep::RepositoryObjectList());
    long long const depth = intOr(*vd, VirtualDisk::KEY_SPAN_DEPTH, 0);
    // A missing span depth counts as 0 and is treated like a single span. A missing primary level
    // becomes -1, for which poolRaidLevel finds no level.
    bool const spanned = depth > 1;
    long long const primary = intOr(*vd, VirtualDisk::KEY_PRL, -1);
    bool const sscd = intOr(*vd, VirtualDisk::KEY_IS_SSCD, 0) == 1;
    bool const sscdec = intOr(*vd, VirtualDisk::KEY_IS_SSCDEC, 0) == 1;
    auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(vd->getAttribute(VirtualDisk::KEY_SPAN));
    QVK_VERIFY(spans != nullptr, fl.name(), "Span Attribute not found");

    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return result.release();
    // Both collections are held apart from the pool until its change set is built; if the method
    // returns earlier, they are freed and the pool keeps its own.
    std::unique_ptr<fwk::dtype::CollectionAttribute> drives(new fwk::dtype::CollectionAttribute());
    std::unique_ptr<fwk::dtype::CollectionAttribute> arrayOids(new fwk::dtype::CollectionAttribute());
    int driveCount = 0;
    std::string poolOid;
    fwk::dtype::CollectionIterator it = spans->iterator();
    while (it.hasNext()) {
        fwk::dtype::TupleAttribute* span = it.nextTuple();
        if (span == nullptr) continue;
        std::string const arrayOid = span->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID);
        ctrl::ObjectList found = ctrl::objectsWithText(nullptr, arrayOid, Array::KEY_ARRAY_OID, typeid(Array));
        QVK_VERIFY(!found->empty(), fl.name(), "Array list is empty");
        auto* array = dynamic_cast<Array*>(found->front());
        QVK_VERIFY(array != nullptr, fl.name(), "dynamic_cast on Array is failed");
        // Each span overwrites this, so the last one decides which pool is refreshed. That relies
        // on all arrays of a volume lying in the same pool.
        poolOid = array->getValueAttributeStr(Array::KEY_POOL_OID);
        std::unique_ptr<_VK_ARRAY_INFO_T> information(new _VK_ARRAY_INFO_T());
        uint16_t const arrayRef = static_cast<uint16_t>(array->getValueAttributeInt(Array::KEY_ARRAY_REF));
        // If this read fails, the arrays refreshed before it are still returned, but the pool is
        // left out because its drive list would be incomplete.
        if (facade->getArrayInformation(controllerId, arrayRef, *information) != 0) return result.release();
        std::unique_ptr<Array> fresh(array->refreshArray(*information));
        QVK_VERIFY(fresh != nullptr, fl.name(), "dynamic_cast on Array is failed");
        result->push_back(fresh.release());
        arrayOids->addElement(computl::Util::makeStringValue(computl::Util::makeOidBuf(array->getOID()).c_str()));
        fwk::dtype::CollectionAttribute* members = array->getCollectionAttribute(Array::KEY_PD);
        fwk::dtype::CollectionIterator member = members->iterator();
        while (member.hasNext()) {
            fwk::dtype::TupleAttribute* row = member.nextTuple();
            if (row == nullptr) continue;
            // The array rows hold device ids, while the pool lists drives by descriptor, so each
            // id is translated through its PhysicalDrive. A device id with no stored drive adds no
            // descriptor and is not counted.
            ctrl::ObjectList pds = ctrl::objectsWithInt(this, row->getIntValue(Array::KEY_PD_DEVICE_ID),
                                                        PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
            for (fwk::dtype::RepositoryObject* pd : *pds) {
                drives->addElement(computl::Util::makeStringValue(
                    pd->getValueAttributeStr(PhysicalDrive::KEY_DRIVE_DESCRIPTOR).c_str()));
                ++driveCount;
            }
        }
    }

    env::Trace::traceDebugFormat("%s: refresh pool object.", fl.name());
    ctrl::ObjectList pools = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
    QVK_VERIFY(!pools->empty(), fl.name(), "pool not found");
    auto* pool = dynamic_cast<Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, fl.name(), "dynamic_cast on pool failed");
    // A volume of fewer spans than its pool (one a tool beside the provider made in the free
    // space of one array of a spanned pool) tells nothing of the pool's layout: the pool keeps its
    // arrays, drives and level, and only the arrays the volume lies on are refreshed. A pool's own
    // volumes span as many arrays as it does, and the first one made in a pool without arrays
    // gives it its arrays.
    if (depth < intOr(*pool, Pool::KEY_SPAN_DEPTH, 0)) {
        env::Trace::traceDebugFormat("%s: a volume of %lld spans in a pool of more: the pool is kept", fl.name(),
                                     depth);
        return result.release();
    }
    // For example, primary level 5 with depth 2 gives 50. Primary level 1 with depth 1 gives 18
    // once the single span has more than two counted drives, so the level has to wait until all
    // members are counted.
    long long const level = poolRaidLevel(primary, spanned, sscd, sscdec, driveCount);
    if (level < 0) {
        env::Trace::traceDebugFormat("%s: Error: unknown RAID Level found: %u", fl.name(),
                                     static_cast<unsigned>(primary));
        // With an unknown level the pool gets no change set at all, but the refreshed arrays are
        // still delivered by the caller.
        return result.release();
    }
    // The change set carries the pool's OID and just the three attributes set below. It is
    // appended after the arrays, and refreshVirtualDiskData then puts the volume last.
    std::unique_ptr<Pool> change(new Pool(pool->getOID(), this));
    change->addAttribute(Pool::KEY_DRIVES, drives.release());
    change->addAttribute(Pool::KEY_ARRAY_REF, arrayOids.release());
    change->addAttribute(Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(level));
    result->push_back(change.release());
    return result.release();
}

// Walks the pool's descriptors and builds a refreshed object for each drive it can find and read.
// The caller owns the list and its objects. Without a facade the list is empty.
fwk::rep::RepositoryObjectList* InternalController::modifyDrivesForPool(fwk::dtype::RepositoryObject* poolObject) {
    env::FunctionLogger fl("InternalController::modifyDrivesForPool");
    auto* pool = dynamic_cast<Pool*>(poolObject);
    QVK_VERIFY(pool != nullptr, fl.name(), "VirtualDisk object not found");
    ctrl::OwnedObjects result(new fwk::rep::RepositoryObjectList());
    auto* descriptors = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
    QVK_VERIFY(descriptors != nullptr, fl.name(), "Drive CollectionAttribute is NULL");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return result.release();
    fwk::dtype::CollectionIterator it = descriptors->iterator();
    while (it.hasNext()) {
        fwk::dtype::ValueAttribute* descriptor = it.nextValue();
        if (descriptor == nullptr) continue;
        ctrl::ObjectList found = ctrl::objectsWithText(nullptr, descriptor->getStrValue(false),
                                                       PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(PhysicalDrive));
        // A descriptor that matches no stored drive is passed over, so one stale entry does not
        // stop the refresh of the others.
        if (found->empty()) continue;
        auto* drive = dynamic_cast<PhysicalDrive*>(found->front());
        QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
        std::unique_ptr<PhysicalDrive> fresh = ctrl::refreshedDrive(*facade, controllerId, *drive, fl.name());
        // A drive whose controller read failed is left out as well, so the list can be shorter
        // than the pool's drive list and its positions do not correspond.
        if (fresh) result->push_back(fresh.release());
    }
    return result.release();
}

}  // namespace vxk::dtype
