// Arrays and pools: the Array object of each firmware array, the pools grouped by the logical
// drive that keys each of their arrays (the first one on it that spans arrays, else its first),
// re-use of persisted pools and the removal of stale ones.

#include "vxk/adap/VexKitFacade.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "env/CatchConvention.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/AENHandlerSupport.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

namespace vxk::adap {

namespace {

using fwk::rep::RepositoryObjectList;

vxk::dtype::InternalController* controllerOf(fwk::dtype::TopLevelSystem* tls, char const* context) {
    QVK_VERIFY(tls != nullptr, context, "tls assert failed");
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(tls);
    QVK_VERIFY(controller != nullptr, context, "InternalController dynamic_cast failed");
    return controller;
}

// Drive rows of an array record, bounded by the record's room.
uint32_t driveRows(_QV_ARRAY const& array) {
    return array.numDrives < QV_MAX_ARRAY_DRIVES ? array.numDrives : QV_MAX_ARRAY_DRIVES;
}

// Whether `held` holds exactly `wanted`'s value: scalars of one class and kind that order neither
// way, collections of as many such elements in the same order. Anything else (a tuple, an element
// of another class) counts as different.
bool sameValue(fwk::dtype::Attribute* held, fwk::dtype::Attribute* wanted) {
    if (held == nullptr || wanted == nullptr || typeid(*held) != typeid(*wanted))
        return false;
    fwk::dtype::ValueAttribute* heldValue = held->asValue();
    fwk::dtype::ValueAttribute* wantedValue = wanted->asValue();
    if (heldValue != nullptr && wantedValue != nullptr)
        return heldValue->getKind() == wantedValue->getKind() && heldValue->getKind() != fwk::dtype::ValueAttribute::KIND_EMPTY &&
               !(*heldValue < *wantedValue) && !(*wantedValue < *heldValue);
    auto* heldList = dynamic_cast<fwk::dtype::CollectionAttribute*>(held);
    auto* wantedList = dynamic_cast<fwk::dtype::CollectionAttribute*>(wanted);
    if (heldList == nullptr || wantedList == nullptr || heldList->numElements() != wantedList->numElements())
        return false;
    fwk::dtype::CollectionIterator heldIt = heldList->iterator();
    fwk::dtype::CollectionIterator wantedIt = wantedList->iterator();
    while (wantedIt.hasNext()) {
        fwk::dtype::ValueAttribute* a = heldIt.nextValue();
        fwk::dtype::ValueAttribute* b = wantedIt.nextValue();
        if (!sameValue(a, b))
            return false;
    }
    return true;
}

// Whether the stored object already holds every attribute of `built` with the same value: a
// modification with `built` would change nothing the repository or a client sees.
bool holdsAllOf(fwk::dtype::RepositoryObject& stored, fwk::dtype::RepositoryObject& built) {
    bool same = true;
    built.forEachAttribute([&](int key, fwk::dtype::Attribute* wanted) {
        same = same && sameValue(stored.getAttribute(key), wanted);
    });
    return same;
}

// The descriptors of the present drives of the container's arrays.
std::set<std::string> descriptorsOf(_POOL_DATA_CONTAINER const& container, fwk::dtype::TopLevelSystem* tls) {
    std::set<std::string> descriptors;
    for (_QV_ARRAY const& array : container.arrays)
        for (uint32_t row = 0; row < driveRows(array); ++row)
            if (std::unique_ptr<std::string> d = vxk::dtype::Pool::getDriveDescriptor(array.drives[row].deviceId, tls))
                descriptors.insert(*d);
    return descriptors;
}

// An array OID as the pools' array lists hold it.
std::string arrayOidText(fwk::dtype::OID const& oid) {
    return std::unique_ptr<fwk::dtype::StringValue>(computl::Util::makeOidStringValue(oid))->getStrValue(false);
}

// The first pool of `tls` whose array list holds one of `oids` (array OID texts), or null.
vxk::dtype::Pool* poolListingArray(std::set<std::string> const& oids, fwk::dtype::TopLevelSystem* tls) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(tls, typeid(vxk::dtype::Pool)));
    if (pools == nullptr)
        return nullptr;
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = dynamic_cast<vxk::dtype::Pool*>(object);
        fwk::dtype::CollectionAttribute* refs =
            pool == nullptr ? nullptr : pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
        if (refs == nullptr)
            continue;
        for (auto it = refs->iterator(); it.hasNext();) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            if (value != nullptr && oids.count(value->getStrValue(false)) != 0)
                return pool;
        }
    }
    return nullptr;
}

// The first pool of `tls` whose array list holds the OID of one of the container's arrays, or
// null.
vxk::dtype::Pool* poolListingArrayOf(_POOL_DATA_CONTAINER const& container, fwk::dtype::TopLevelSystem* tls) {
    std::set<std::string> oids;
    for (vxk::dtype::Array* array : container.arrayObjects)
        if (array != nullptr)
            oids.insert(arrayOidText(array->getOID()));
    return poolListingArray(oids, tls);
}

// The stored pool of `tls` that the array `record` (identity `oid`) is met again in, as
// updateRepositoryPool finds the pool of that array alone: the pool holding one of its present
// drives, the first found in row order, or, when none of its drives is present, the pool listing
// the array. Null: the array's pool is new.
vxk::dtype::Pool* storedPoolOfArray(_QV_ARRAY const& record, fwk::dtype::OID const& oid, fwk::dtype::TopLevelSystem* tls) {
    bool present = false;
    for (uint32_t row = 0; row < driveRows(record); ++row) {
        std::unique_ptr<std::string> descriptor = vxk::dtype::Pool::getDriveDescriptor(record.drives[row].deviceId, tls);
        if (!descriptor)
            continue;
        present = true;
        if (vxk::dtype::Pool* pool = vxk::dtype::Pool::getPoolForDrive(*descriptor, tls))
            return pool;
    }
    return present ? nullptr : poolListingArray({arrayOidText(oid)}, tls);
}

// The array information row whose logical drive keys the array's pool: the first row (by the
// place on the array) whose logical drive `config` shows spanning several arrays, else row 0. A
// pool is the arrays that carry one logical drive, and a spanned one ties its arrays together
// however the others lie: a logical drive of one span placed before it on one of them (a tool
// beside the provider made it in a hole there) would otherwise part that array from the rest of
// its pool. Without `config` (null), row 0. The count of rows is at least 1.
uint32_t poolKeyRow(_VK_ARRAY_INFO_T const& info, _QV_CONFIG_DATA const* config) {
    if (config == nullptr)
        return 0;
    dtype::ctrl::ConfigView const view(config, configurationBytes(*config));
    uint32_t const rows = info.ldSpanCount < VK_ARRAY_INFO_MAX_SPANS ? info.ldSpanCount : VK_ARRAY_INFO_MAX_SPANS;
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t i = 0; i < view.ldCount(); ++i) {
            _QV_LD_CONFIG const* ld = view.ld(i);
            if (ld == nullptr)
                break;
            if (ld->properties.targetId == info.ldSpan[row].targetId) {
                if (ld->spanDepth > 1)
                    return row;
                break;
            }
        }
    return 0;
}

}  // namespace

void VexKitFacade::removeArraylessPoolsSharing(std::set<std::string> const& descriptors,
                                               fwk::dtype::TopLevelSystem* tls, fwk::dtype::OID const& kept,
                                               char const* context) {
    if (descriptors.empty())
        return;
    std::unique_ptr<RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(tls, typeid(vxk::dtype::Pool)));
    if (pools == nullptr)
        return;
    std::vector<vxk::dtype::Pool*> sharing;
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = dynamic_cast<vxk::dtype::Pool*>(object);
        if (pool == nullptr || !(pool->getOID() < kept || kept < pool->getOID()) ||
            changePendingInPass(pool->getOID()))
            continue;
        fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
        fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
        if (drives == nullptr || (arrays != nullptr && arrays->numElements() > 0))
            continue;
        for (auto it = drives->iterator(); it.hasNext();) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            if (value != nullptr && descriptors.count(value->getStrValue(false)) != 0) {
                sharing.push_back(pool);
                break;
            }
        }
    }
    for (vxk::dtype::Pool* pool : sharing) {
        env::Trace::traceDebugFormat("%s: removing Pool %s without arrays", context, pool->getOID().toStr(false).c_str());
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), pool);
        transaction.end();
    }
}

fwk::dtype::OID VexKitFacade::getArrayOid(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls, _QV_ARRAY& array) {
    env::FunctionLogger fl("VexKitFacade::getArrayOid");
    fwk::dtype::IntegralValue id(ctrlId);
    auto controllers = fwk::rep::ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        id, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    vxk::dtype::Controller* controller =
        controllers->empty() ? nullptr : dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(controller != nullptr, fl.name(), "repCtrl dynamic_cast failed");
    fwk::dtype::TopLevelSystem* system = controller->getTopLevelSystem();
    std::string descriptors;
    uint32_t const rows = driveRows(array);
    for (uint32_t row = 0; row < rows; ++row) {
        // Only the drives of this controller: the same device id names a drive on every controller.
        fwk::dtype::IntegralValue deviceId(array.drives[row].deviceId);
        auto drives = fwk::rep::ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            system, deviceId, vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive)));
        for (fwk::dtype::RepositoryObject* object : *drives) {
            auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(object);
            QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
            if (drive->getTopLevelSystem() == system) {
                descriptors += drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
                break;
            }
        }
    }
    // An array none of whose drives is present (all pulled; the controller keeps the array and
    // its volumes) has no descriptor to be told by: every such array of the controller would be
    // one object, its volumes and links merged. It is told by the controller's number for it,
    // which stays the array's while it lives.
    if (descriptors.empty())
        descriptors = "#" + std::to_string(array.arrayRef);
    std::string const text = std::to_string(ctrlId) + ":Array:" + descriptors;
    return computl::Util::makeOid(tls->getOID(), text.c_str());
}

void VexKitFacade::updateRepositoryArray(unsigned ctrlId, _QV_ARRAY& array, fwk::dtype::TopLevelSystem* tls,
                                         PoolDataMap& poolData, vxk::dtype::Array*& arrayOut,
                                         _QV_CONFIG_DATA const* config) {
    env::FunctionLogger fl("VexKitFacade::UpdateRepositoryArray()");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&] {
        vxk::dtype::InternalController* controller = controllerOf(tls, fl.name());
        std::string const ctrlText = std::to_string(ctrlId);
        std::string const refText = std::to_string(array.arrayRef);
        env::Trace::traceDebugFormat("%s: GetArrayInformation() for controller %s, arrayRef %s", fl.name(),
                                     ctrlText.c_str(), refText.c_str());
        auto info = std::make_unique<_VK_ARRAY_INFO_T>();
        if (getArrayInformation(ctrlId, array.arrayRef, *info) != 0) {
            env::Trace::traceErrorFormat("%s: GetArrayInformation() failed for controller %s, arrayRef %s", fl.name(),
                                         ctrlText.c_str(), refText.c_str());
            return;
        }
        if (info->ldSpanCount == 0) {
            env::Trace::traceErrorFormat("%s: No volume found for array %d", fl.name(), array.arrayRef);
            return;
        }
        env::Trace::traceDebugFormat("%s:  Get first LD info", fl.name());
        uint8_t const targetId = info->ldSpan[poolKeyRow(*info, config)].targetId;
        auto ldInfo = std::make_unique<_QV_LD_INFO>();
        uint32_t const status = getVirtualDiskInfo(ctrlId, targetId, *ldInfo);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s: getVirtualDiskInfo failed for volume %d with status %lu", fl.name(),
                                         targetId, static_cast<unsigned long>(status));
            return;
        }
        uint32_t key = 0;
        std::memcpy(&key, ldInfo.get(), sizeof key);
        key = qvLe32(&key);
        env::Trace::traceDebugFormat("%s:  Check Pool Data Map for vol Ref key %lu", fl.name(),
                                     static_cast<unsigned long>(key));
        fwk::dtype::OID oid = getArrayOid(ctrlId, tls, array);
        auto entry = poolData.find(key);
        if (entry == poolData.end()) {
            env::Trace::traceDebugFormat("%s:  Not found, create new entry", fl.name());
            _POOL_DATA_CONTAINER container;
            container.firstLdInfo = *ldInfo;
            // Only a pool the repository lacks takes a number, and the number taken is kept at
            // once: a start that meets its stored pools again, or an event over a pool the
            // repository holds, leaves the numbering where a provider that ran on left it.
            if (vxk::dtype::Pool* stored = storedPoolOfArray(array, oid, tls)) {
                container.poolOid = stored->getOID();
            } else {
                container.poolOid = controller->getNewPoolOid();
                container.poolNumbered = true;
                keepPoolNumbers(*controller);
            }
            poolData.emplace(key, std::move(container));
            entry = poolData.find(key);
            QVK_VERIFY(entry != poolData.end(), fl.name(), "map iterator failed, internal inconsistency");
        }
        std::unique_ptr<vxk::dtype::Array> object(
            new vxk::dtype::Array(oid, tls, entry->second.poolOid, array, *info));
        entry->second.arrays.push_back(array);
        entry->second.arrayInfos.push_back(*info);
        entry->second.arrayObjects.push_back(object.get());
        // A controller discovered again meets its arrays in the repository: they are modified.
        bool const exists = fwk::rep::RepositoryQueryIntf::getInstance(oid, false) != nullptr;
        vxk::dtype::Array* delivered = object.release();
        createOrModifyRepositoryObject(delivered, exists);
        arrayOut = exists ? dynamic_cast<vxk::dtype::Array*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false))
                          : delivered;
        entry->second.arrayObjects.back() = arrayOut;
    });
}

void VexKitFacade::updateRepositoryPool(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls, PoolDataMap::iterator entry,
                                        vxk::dtype::Pool*& poolOut) {
    env::FunctionLogger fl("VexKitFacade::updateRepositoryPool()");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&] {
        vxk::dtype::InternalController* controller = controllerOf(tls, fl.name());
        _POOL_DATA_CONTAINER const container = entry->second;
        bool isNew = true;
        bool mediaChecked = false;
        bool onSsd = false;
        bool ssdCache = false;
        vxk::dtype::Pool* existing = nullptr;
        for (size_t i = 0; i < container.arrays.size() && isNew; ++i) {
            QVK_VERIFY(container.arrayObjects[i] != nullptr, fl.name(), "aArray pointer assert failed");
            _QV_ARRAY const& array = container.arrays[i];
            uint32_t const rows = driveRows(array);
            // The drive whose media tell the pool's: the array's first drive that is present. A
            // pulled drive stays in the array's rows but cannot be read, and the pool then is on
            // SSD as the drives it still has are, as its parent pool follows them too.
            uint32_t mediaRow = rows;
            for (uint32_t row = 0; row < rows && isNew; ++row) {
                std::unique_ptr<std::string> descriptor =
                    vxk::dtype::Pool::getDriveDescriptor(array.drives[row].deviceId, tls);
                if (!descriptor)
                    continue;
                if (mediaRow == rows)
                    mediaRow = row;
                // The media are read before the look-up of a pool that holds the drive: a pool
                // met again (every start over a stored repository meets its pools so) is on SSD
                // as much as the pool first made from the same drives.
                while (!mediaChecked) {
                    auto pdInfo = std::make_unique<_QV_PD_INFO>();
                    if (getPhysicalDeviceInfo(ctrlId, array.drives[mediaRow].deviceId, *pdInfo) != 0) {
                        env::Trace::traceErrorFormat("%s - getting physical device info -- failed", fl.name());
                        break;
                    }
                    if (pdInfo->mediaType == 1 || pdInfo->mediaType == 2) {
                        onSsd = true;
                        auto ldInfo = std::make_unique<_QV_LD_INFO>();
                        uint8_t const firstLd = container.arrayInfos[i].ldSpan[0].targetId;
                        if (getVirtualDiskInfo(ctrlId, firstLd, *ldInfo) == 0 && ldInfo->ldConfig.sscdType == 2)
                            ssdCache = true;
                        break;  // checked again for the next drive
                    }
                    onSsd = false;
                    ssdCache = false;
                    mediaChecked = true;
                }
                // Only this controller's pools can hold this controller's drive.
                existing = vxk::dtype::Pool::getPoolForDrive(*descriptor, tls);
                if (existing != nullptr) {
                    isNew = false;
                    break;
                }
            }
        }
        // A pool none of whose drives is present (every drive of its arrays was pulled; the
        // controller keeps the array and its volumes) cannot be found by a drive: the stored pool
        // that lists one of its arrays is the same pool, as the running provider kept it, and a
        // new one would stand beside it with another number and name.
        if (isNew && descriptorsOf(container, tls).empty()) {
            existing = poolListingArrayOf(container, tls);
            isNew = existing == nullptr;
        }
        if (isNew) {
            env::Trace::traceDebugFormat("%s:  Creating New pool", fl.name());
            // The stored pool the first array was met in holds none of this pool's arrays now (an
            // earlier pool of the pass removed it): this pool takes a number of its own, and its
            // arrays, stored under the other pool, follow it.
            bool const renumbered = !entry->second.poolNumbered;
            if (renumbered) {
                entry->second.poolOid = controller->getNewPoolOid();
                entry->second.poolNumbered = true;
            }
            std::unique_ptr<vxk::dtype::Pool> pool(
                new vxk::dtype::Pool(entry->second.poolOid, tls, entry, onSsd, ssdCache));
            QVK_VERIFY(pool != nullptr, fl.name(), "newPool assert failed");
            poolOut = pool.get();
            fwk::dtype::OID const made = pool->getOID();
            storeNewPool(pool.release(), *controller);
            if (renumbered)
                for (vxk::dtype::Array* array : container.arrayObjects) {
                    QVK_VERIFY(array != nullptr, fl.name(), "Array pointer assert failed");
                    auto* bare = new vxk::dtype::Array(array->getOID(), tls);
                    bare->addAttribute(vxk::dtype::Array::KEY_POOL_OID, computl::Util::makeOidStringValue(made));
                    modifyRepositoryObject(bare, "");
                }
            removeArraylessPoolsSharing(descriptorsOf(container, tls), tls, made, fl.name());
            return;
        }
        env::Trace::traceDebugFormat("%s:  Modifying existing Pool", fl.name());
        fwk::dtype::OID const existingOid = existing->getOID();
        std::unique_ptr<vxk::dtype::Pool> pool(new vxk::dtype::Pool(existingOid, tls, entry, onSsd, ssdCache));
        QVK_VERIFY(pool != nullptr, fl.name(), "newPool assert failed");
        // The name given in an earlier run survives; the pool keeps its persisted identity. The
        // name the new object was built with goes back to the pass, so that a pool this start
        // meets for the first time is named as a running provider names it (the number after
        // the stored pools' names), not after the names the stored pools were built with.
        vxk::dtype::Pool::giveBackPoolName(pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_NAME));
        pool->addAttribute(vxk::dtype::Pool::KEY_POOL_NAME,
                           new fwk::dtype::StringValue(existing->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_NAME).c_str()));
        // A pool the card describes as it is stored (every start over a stored repository meets
        // its pools so) is left as it is, unless this pass changes it already: the modification
        // would change nothing, yet be copied, merged and written to the journal whole.
        if (!changePendingInPass(existingOid) && holdsAllOf(*existing, *pool))
            pool.reset();
        else
            modifyRepositoryObject(pool.release(), "");
        poolOut = existing;
        for (vxk::dtype::Array* array : container.arrayObjects) {
            QVK_VERIFY(array != nullptr, fl.name(), "Array pointer assert failed");
            auto* bare = new vxk::dtype::Array(array->getOID(), tls);
            bare->addAttribute(vxk::dtype::Array::KEY_POOL_OID, computl::Util::makeOidStringValue(existingOid));
            modifyRepositoryObject(bare, "");
        }
        removeArraylessPoolsSharing(descriptorsOf(container, tls), tls, existingOid, fl.name());
    });
}

namespace {

// The drive descriptors of `arrays`, the Array objects the repository holds for `system`.
std::set<std::string> arrayDriveDescriptors(fwk::dtype::TopLevelSystem* system, RepositoryObjectList const& arrays) {
    std::set<std::string> descriptors;
    for (fwk::dtype::RepositoryObject* object : arrays) {
        auto* pds = dynamic_cast<fwk::dtype::CollectionAttribute*>(object->getAttribute(vxk::dtype::Array::KEY_PD));
        if (pds == nullptr)
            continue;
        for (fwk::dtype::CollectionIterator it = pds->iterator(); it.hasNext();)
            if (fwk::dtype::TupleAttribute* pd = it.nextTuple())
                if (std::unique_ptr<std::string> d = vxk::dtype::Pool::getDriveDescriptor(
                        static_cast<uint16_t>(pd->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID)), system))
                    descriptors.insert(*d);
    }
    return descriptors;
}

bool sharesDrive(vxk::dtype::Pool* pool, std::set<std::string> const& descriptors) {
    for (std::string const& drive : aen::textsOf(pool, vxk::dtype::Pool::KEY_DRIVES))
        if (descriptors.count(drive) != 0)
            return true;
    return false;
}

}  // namespace

void VexKitFacade::cleanupInvalidPersistedPool() {
    env::FunctionLogger fl("VexKitFacade::cleanupInvalidPersistedPool");
    std::unique_ptr<RepositoryObjectList> pools(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Pool)));
    if (!pools)
        pools.reset(new RepositoryObjectList());
    env::Trace::traceDebugFormat("%s - pool count: %d ", fl.name(), static_cast<int>(pools->size()));
    // What each pool lists and what of it the card still holds, before anything changes.
    struct Look {
        vxk::dtype::Pool* pool;
        fwk::dtype::TopLevelSystem* system;
        bool controllerPresent;
        std::size_t listed;
        std::size_t found;
        // The card holds none of the arrays the pool lists.
        bool lostAll() const { return controllerPresent && listed > 0 && found == 0; }
    };
    std::vector<Look> looks;
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = dynamic_cast<vxk::dtype::Pool*>(object);
        QVK_VERIFY(pool != nullptr, fl.name(), "dynamic_cast on Pool failed");
        Look look{pool, pool->getTopLevelSystem(), false, 0, 0};
        // What the card holds is known only for a controller this start read: the pools of one it
        // did not read (no card, its commands failing, a read it could not make) stay as stored,
        // with their paths and numbers, for the start that reads it.
        auto const* root = dynamic_cast<vxk::dtype::InternalController const*>(look.system);
        if (root != nullptr && !root->readFromCard()) {
            env::Trace::traceDebugFormat("%s - persisted Pool %s kept: its controller was not read", fl.name(),
                                         pool->getOID().toStr(false).c_str());
            continue;
        }
        if (look.system != nullptr) {
            auto controllers = fwk::rep::ownedList(
                fwk::rep::RepositoryQueryIntf::getAllObjectsByType(look.system, typeid(vxk::dtype::Controller)));
            look.controllerPresent = !controllers->empty();
        }
        if (look.controllerPresent) {
            fwk::dtype::CollectionAttribute* refs = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
            QVK_VERIFY(refs != nullptr, fl.name(), "getCollectionAttribute failed");
            for (fwk::dtype::CollectionIterator it = refs->iterator(); it.hasNext();) {
                fwk::dtype::ValueAttribute* ref = it.nextValue();
                ++look.listed;
                std::string const refText = ref == nullptr ? std::string() : ref->getStrValue(false);
                env::Trace::traceDebugFormat("arrayRef %s", refText.c_str());
                fwk::dtype::StringValue value(refText.c_str());
                auto arrays = fwk::rep::ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                    value, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array)));
                if (arrays->empty())
                    continue;
                ++look.found;
                auto* array = dynamic_cast<vxk::dtype::Array*>(arrays->front());
                QVK_VERIFY(array != nullptr, fl.name(), "tarrayComp Object is NULL");
                env::Trace::traceDebugFormat("ldcount %d",
                                             static_cast<int>(array->getValueAttributeInt(vxk::dtype::Array::KEY_LD_COUNT)));
            }
        }
        looks.push_back(look);
    }
    // The card dropped a pool's arrays while nobody took in its reports. A controller that holds
    // no array at all is taken as cleared, as the running provider takes it (a start cannot tell
    // the card's clear from its deletion of the last volumes, nor from a client's, made while no
    // provider ran or before its reports were handled): its pools go by the rule of a clear
    // (Pool::goneWithAClear), with those the card's deletions emptied before. Otherwise a pool
    // whose arrays all went, its last volumes deleted, stays empty as the event handler keeps it,
    // when none of its drives is on an array now; a pool that lost only some of its arrays goes,
    // as one whose drives another array took.
    std::map<fwk::dtype::TopLevelSystem*, std::set<std::string>> clearedGoing;  // of each cleared controller
    std::map<fwk::dtype::TopLevelSystem*, std::set<std::string>> heldDrives;    // on the arrays held
    std::set<fwk::dtype::TopLevelSystem*> seen;
    for (Look const& look : looks) {
        if (!look.controllerPresent || !seen.insert(look.system).second)
            continue;
        auto arrays = fwk::rep::ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(look.system, typeid(vxk::dtype::Array)));
        if (!arrays->empty()) {
            // Their drives, for a pool that lost all its arrays.
            for (Look const& other : looks)
                if (other.system == look.system && other.lostAll()) {
                    heldDrives[look.system] = arrayDriveDescriptors(look.system, *arrays);
                    break;
                }
            continue;
        }
        RepositoryObjectList own;
        for (Look const& other : looks)
            if (other.system == look.system)
                own.push_back(other.pool);
        clearedGoing[look.system] = vxk::dtype::Pool::goneWithAClear(own, [](std::string const&) { return false; });
    }
    for (Look const& look : looks) {
        vxk::dtype::Pool* pool = look.pool;
        auto const cleared = clearedGoing.find(look.system);
        bool keep = look.controllerPresent && look.found == look.listed;
        bool emptied = false;
        if (cleared != clearedGoing.end()) {
            keep = cleared->second.count(aen::strOr(pool, vxk::dtype::Pool::KEY_POOL_OID)) == 0;
        } else if (look.lostAll() && !sharesDrive(pool, heldDrives[look.system])) {
            keep = true;
            emptied = true;
        }
        if (emptied) {
            env::Trace::traceDebugFormat("%s - persisted Pool %s lost its arrays: kept without arrays", fl.name(),
                                         pool->getOID().toStr(false).c_str());
            auto copy = std::make_unique<vxk::dtype::Pool>(pool->getOID(), look.system);
            copy->addAttribute(vxk::dtype::Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
            copy->addAttribute(vxk::dtype::Pool::KEY_HAD_ARRAYS, new fwk::dtype::IntegralValue(1LL));
            fwk::dvapi::UpdateTransaction transaction;
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), copy.release());
            transaction.end();
            continue;
        }
        if (keep)
            continue;
        env::Trace::traceDebugFormat("%s - removing persisted Pool: %s, toplevelsystem: %s ", fl.name(),
                                     pool->getOID().toStr(false).c_str(),
                                     look.system == nullptr ? "" : look.system->getOID().toStr(false).c_str());
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), pool);
        transaction.end();
    }
}

bool VexKitFacade::matchArrayVsPool(vxk::dtype::Pool* pool, vxk::dtype::Array* array) {
    env::FunctionLogger fl("VexKitFacade::matchArrayVsPool");
    bool match = false;
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&] {
        QVK_VERIFY(pool != nullptr && array != nullptr, fl.name(), "getCollectionAttribute failed");
        env::Trace::traceDebugFormat("%s:  Get Pool DRIVES Collection ...", fl.name());
        fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
        QVK_VERIFY(drives != nullptr, fl.name(), "getCollectionAttribute failed");
        env::Trace::traceDebugFormat("%s:  Got %d Pool DRIVES in Collection", fl.name(), drives->numElements());
        env::Trace::traceDebugFormat("%s:  Get Array VXK_PD Collection ...", fl.name());
        fwk::dtype::CollectionAttribute* pds = array->getCollectionAttribute(vxk::dtype::Array::KEY_PD);
        QVK_VERIFY(pds != nullptr, fl.name(), "getCollectionAttribute failed");
        env::Trace::traceDebugFormat("%s:  Got %d Array VXK_PDs in Collection", fl.name(), pds->numElements());
        env::Trace::traceDebugFormat("%s:  Get Array PD list ...", fl.name());
        fwk::dtype::TopLevelSystem* system = array->getTopLevelSystem();
        std::vector<std::string> listed;
        fwk::dtype::CollectionIterator it = pds->iterator();
        while (it.hasNext()) {
            fwk::dtype::TupleAttribute* tuple = it.nextTuple();
            if (tuple == nullptr)
                continue;
            fwk::dtype::IntegralValue deviceId(
                static_cast<uint16_t>(tuple->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID)));
            auto found = fwk::rep::ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                deviceId, vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive)));
            if (found->empty())
                return;
            for (fwk::dtype::RepositoryObject* drive : *found)
                if (drive->getTopLevelSystem() == system)
                    listed.push_back(drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR));
        }
        env::Trace::traceDebugFormat("%s:  Got Array PD list, size = %d", fl.name(), static_cast<int>(listed.size()));
        std::set<std::string> inPool;
        fwk::dtype::CollectionIterator poolIt = drives->iterator();
        while (poolIt.hasNext()) {
            fwk::dtype::ValueAttribute* value = poolIt.nextValue();
            if (value != nullptr)
                inPool.insert(value->getStrValue(false));
        }
        env::Trace::traceDebugFormat("%s:  Check Array PDs in Pool's Collection ...", fl.name());
        for (std::string const& descriptor : listed) {
            if (inPool.count(descriptor) == 0) {
                env::Trace::traceDebugFormat("%s:  No Match - Array PD not found in Pool's Collection: %s", fl.name(),
                                             descriptor.c_str());
                return;
            }
        }
        env::Trace::traceDebugFormat("%s:  Check Array PDs in Pool's Collection passed", fl.name());
        env::Trace::traceDebugFormat("%s:  Get Pool ARRAY_REF Collection ...", fl.name());
        fwk::dtype::CollectionAttribute* refs = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF);
        QVK_VERIFY(refs != nullptr, fl.name(), "getCollectionAttribute failed");
        env::Trace::traceDebugFormat("%s:  Got %d Pool ARRAY_REFs in Collection", fl.name(), refs->numElements());
        std::string const arrayOid = array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_OID);
        fwk::dtype::CollectionIterator refIt = refs->iterator();
        while (refIt.hasNext()) {
            fwk::dtype::ValueAttribute* value = refIt.nextValue();
            if (value != nullptr && value->getStrValue(false) == arrayOid) {
                env::Trace::traceDebugFormat("%s:  Match - Found Array's ARRAY_REF in Pool's Collection: %s", fl.name(),
                                             arrayOid.c_str());
                match = true;
                return;
            }
        }
    });
    return match;
}

}  // namespace vxk::adap
