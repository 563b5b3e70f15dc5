// Partition tables of the OS devices that show a volume or a drive, the sizes a new volume may
// take in a pool, and the reconciliation of the repository with a fresh configuration.

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cardlib/os/OsMapping.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/records/Endian.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

using __QVK_VELTOLIB__::VK_PART_BOOT_FLAG_OFF;
using __QVK_VELTOLIB__::VK_PART_SIZE_MB_OFF;
using __QVK_VELTOLIB__::VK_PARTITION_ENTRY_SIZE;
using __QVK_VELTOLIB__::VK_PARTITION_INFO_HEAD_SIZE;

using ctrl::RESULT_POOL_NOT_FOUND;

// The partition table of the OS device in `entry`; null when it cannot be read.
InternalController::_DiskPartitionInfo* partitionsOf(adap::VexKitFacade& facade, uint32_t controllerId,
                                                     _VK_OS_DRIVE_T const* entry, uint8_t id, char const* context) {
    // Stays empty both when there is no device entry and when the read fails, so the single test
    // below covers the two cases. Past that test `entry` cannot be null, which is why it is
    // dereferenced there without another check.
    std::unique_ptr<uint8_t[]> record;
    if (entry != nullptr) {
        // The trailing parentheses zero the buffer, so bytes the call leaves unwritten read as 0
        // and not as leftover heap content.
        record.reset(new uint8_t[adap::VK_PARTITION_INFO_SIZE]());
        uint8_t* buffer = record.get();
        if (facade.getPartitionInfo(controllerId, static_cast<uint8_t>(entry->osDriveNumber), id, buffer) != 0)
            record.reset();
    }
    if (!record) {
        env::Trace::traceDebugFormat("%s - partitionInfo is NULL", context);
        return nullptr;
    }
    auto result = std::make_unique<InternalController::_DiskPartitionInfo>();
    // The device name may fill its field with no terminating zero, so the length is bounded by the
    // size of the field.
    result->deviceName = std::string(entry->osDeviceName, strnlen(entry->osDeviceName, sizeof entry->osDeviceName));
    // The count comes from the library: never past the entries the record holds.
    uint32_t count = qvLe32(record.get(), 4);
    uint32_t const room = adap::VK_PARTITION_INFO_ENTRIES;
    if (count > room) count = room;
    result->numPartitions = count;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries follow the head back to back: entry 0 starts right after it, entry 2 two entry
        // sizes further on. The clamp on `count` keeps this pointer inside the record.
        uint8_t const* part = record.get() + VK_PARTITION_INFO_HEAD_SIZE + i * VK_PARTITION_ENTRY_SIZE;
        // Any nonzero flag byte is reduced to 1, so callers can compare the stored value with 0 or
        // 1.
        uint32_t const bootable = part[VK_PART_BOOT_FLAG_OFF] != 0 ? 1 : 0;
        uint32_t const sizeMiB = static_cast<uint32_t>(qvLe64(part, VK_PART_SIZE_MB_OFF));
        result->partitions.emplace_back(bootable, sizeMiB);
    }
    // The caller owns the returned object. Until this point the unique_ptr frees it if adding a
    // partition throws.
    return result.release();
}

// The last distribution entry whose number matches, or null.
_VK_OS_DRIVE_T const* entryFor(_VK_DRIVE_DISTRIBUTION_T const& distribution, uint32_t number, bool byDevice) {
    // The result points into `distribution`, so it is valid only as long as the caller's
    // structure. The loop does not stop at a match: with entries 0 and 3 both numbered 5, entry 3
    // is returned.
    _VK_OS_DRIVE_T const* found = nullptr;
    uint32_t const count = distribution.count < VK_MAX_OS_DRIVES ? distribution.count : VK_MAX_OS_DRIVES;
    for (uint32_t i = 0; i < count; ++i) {
        // With `byDevice` only the low 16 bits of the entry's number are compared: 0x00020005
        // matches device 5. Without it the whole number must match.
        uint32_t const entryNumber = byDevice ? (distribution.drives[i].number & 0xFFFF) : distribution.drives[i].number;
        if (entryNumber == number) found = &distribution.drives[i];
    }
    return found;
}

}  // namespace

// Finds the host's device for the target id in the logical drive distribution and lets
// partitionsOf read its table. Null means there is no facade, no matching device or no readable
// table; otherwise the caller owns the result.
InternalController::_DiskPartitionInfo* InternalController::getVirtualDiskPartitionInfo(int targetId) {
    env::FunctionLogger fl("InternalController::getVirtualDiskPartitionInfo");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return nullptr;
    // The partitions are the host's: the operating system's device of the target id holds them,
    // so nothing is asked of the card's firmware (a names request lists them too).
    auto const target = static_cast<uint8_t>(targetId);
    _VK_DRIVE_DISTRIBUTION_T distribution;
    std::memset(&distribution, 0, sizeof distribution);
    // Stays null when the distribution cannot be had or lists no such target. partitionsOf traces
    // both cases and answers null, so neither needs a branch here.
    _VK_OS_DRIVE_T const* entry = nullptr;
    if (facade->getLogicalDriveDistribution(controllerId, distribution) == 0) {
        env::Trace::traceDebugFormat("%s - found logical drives distribution", fl.name());
        entry = entryFor(distribution, target, false);
    }
    // `entry` points into the local `distribution`, so it must be used up before this method
    // returns. The result holds its own copy of the device name.
    return partitionsOf(*facade, controllerId, entry, target, fl.name());
}

// Works like the virtual disk lookup, but over the distribution of physical drives, where entries
// are matched on the low 16 bits of their number. The caller owns the result, and null covers
// every failure.
InternalController::_DiskPartitionInfo* InternalController::getPhysicalDiskPartitionInfo(int deviceId) {
    env::FunctionLogger fl("InternalController::getPhysicalDiskPartitionInfo");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return nullptr;
    _VK_DRIVE_DISTRIBUTION_T distribution;
    std::memset(&distribution, 0, sizeof distribution);
    _VK_OS_DRIVE_T const* entry = nullptr;
    if (facade->getPDDistribution(controllerId, distribution) == 0) {
        env::Trace::traceDebugFormat("%s - found physical drives distribution", fl.name());
        entry = entryFor(distribution, static_cast<uint16_t>(deviceId), true);
    }
    return partitionsOf(*facade, controllerId, entry, static_cast<uint8_t>(deviceId), fl.name());
}

// Appends to `sizes` without clearing it. A pool that has arrays yields one value per free extent
// of its first array; a pool without arrays yields a single value worked out from its drives.
uint32_t InternalController::getPossibleVolumeSizes(std::string poolOid, std::vector<uint64_t>& sizes) {
    env::FunctionLogger fl("InternalController::getPossibleVolumeSizes");
    // No read lock of its own: the pool providers ask while filling an instance under the
    // request's read lock, and a second hold by the same thread deadlocks against a waiting writer.
    ctrl::ObjectList pools = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
    if (pools->empty()) {
        env::Trace::traceDebugFormat("%s Pool List is null", fl.name());
        return RESULT_POOL_NOT_FOUND;
    }
    auto* pool = dynamic_cast<Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, fl.name(), "pool Object is NULL");

    fwk::dtype::CollectionAttribute* arrays = pools::collectionOf(*pool, Pool::KEY_ARRAY_REF);
    if (arrays != nullptr && arrays->numElements() > 0) {
        std::string const first = pools::textsOf(arrays).front();
        ctrl::ObjectList found = ctrl::objectsWithText(nullptr, first, Array::KEY_ARRAY_OID, typeid(Array));
        // A pool that names an array the repository does not hold is answered like a missing pool,
        // with `sizes` left as it was.
        if (found->empty()) return RESULT_POOL_NOT_FOUND;
        auto* array = dynamic_cast<Array*>(found->front());
        QVK_VERIFY(array != nullptr, fl.name(), "Dynamic_cast failed, NULL array pointer");
        fwk::dtype::CollectionAttribute* extents = pools::collectionOf(*array, Array::KEY_FREE_INFO);
        QVK_VERIFY(extents != nullptr, fl.name(), "free extent collection is NULL");
        fwk::dtype::CollectionIterator it = extents->iterator();
        while (it.hasNext()) {
            fwk::dtype::TupleAttribute* row = it.nextTuple();
            // A null row or one without a block count is passed over, so `sizes` may gain fewer
            // values than there are extents. With no usable extent the result is still 0 and
            // nothing is added.
            fwk::dtype::ValueAttribute* blocks = row == nullptr ? nullptr : row->getValueAttribute(arrayattr::NUM_BLOCKS);
            if (blocks != nullptr) sizes.push_back(static_cast<uint64_t>(blocks->getIntValue()));
        }
        return 0;
    }

    fwk::dtype::CollectionAttribute* drives = pools::collectionOf(*pool, Pool::KEY_DRIVES);
    QVK_VERIFY(drives != nullptr, fl.name(), "drives Object is NULL");
    std::vector<std::string> const descriptors = pools::textsOf(drives);
    // Starts at the largest value so that the first drive found replaces it.
    uint64_t smallest = std::numeric_limits<uint64_t>::max();
    uint64_t total = 0;
    for (std::string const& descriptor : descriptors) {
        ctrl::ObjectList found =
            ctrl::objectsWithText(nullptr, descriptor, PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(PhysicalDrive));
        if (found->empty()) continue;
        fwk::dtype::ValueAttribute* coerced = pools::valueOf(*found->front(), 30);
        // A drive without this value counts as size 0, which pulls `smallest`, and with it
        // `total`, down to 0.
        uint64_t const size = coerced == nullptr ? 0 : static_cast<uint64_t>(coerced->getIntValue());
        if (size < smallest) smallest = size;
        // Each drive contributes no more than the smallest one has. Drives of 1000, 800 and 1200
        // give 3000, then 2400, then 2400, and the last value is the one kept.
        total = smallest * descriptors.size();
    }
    // Exactly one value is added on this path, and it is 0 when none of the drives is found.
    sizes.push_back(total);
    return 0;
}

// Runs in a fixed order: physical drives are discovered, the known arrays and volumes are noted,
// then the configuration's unknown arrays and finally its unknown volumes are discovered. It only
// looks for additions: an object the configuration no longer lists is not removed here. Without a
// facade or a configuration it does nothing.
void InternalController::compareAndUpdateRepository(_QV_CONFIG_DATA*& configuration) {
    env::FunctionLogger fl("InternalController::compareAndUpdateRepository");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr || configuration == nullptr) return;

    {
        _QV_PD_LIST* raw = nullptr;
        facade->getPhysicalDevicesList(controllerId, raw);
        // Takes ownership before the null check and the loop, so the list is freed on every way
        // out of this block.
        std::unique_ptr<uint8_t[]> owner(reinterpret_cast<uint8_t*>(raw));
        QVK_VERIFY(raw != nullptr, fl.name(), "pdList assert failed");
        uint32_t count = raw->header.count;
        // The number of entries the structure itself has room for; the count in the header is cut
        // down to it before the loop.
        uint32_t const room = sizeof raw->entries / sizeof raw->entries[0];
        if (count > room) count = room;
        for (uint32_t i = 0; i < count; ++i) {
            _QV_PD_LIST_ENTRY const& entry = raw->entries[i];
            env::Trace::traceDebugFormat("%s - getting PD data for disk %d in controller %d", fl.name(),
                                         static_cast<int>(i), static_cast<int>(controllerId));
            // Every listed drive is discovered again, known or not, unlike the arrays and volumes
            // below.
            facade->discoverPhysicalDiskData(controllerId, entry.deviceId, entry.enclPosition, entry.slotNumber, this);
        }
    }

    // Which arrays and logical drives the repository knows, read under the read lock and released
    // before the discoveries, which commit.
    std::vector<long long> knownArrays;
    std::vector<long long> knownTargets;
    {
        fwk::rep::RepositoryReadLock lock;
        // Only plain numbers are copied out of the stored objects, so nothing refers to them once
        // the lock is gone.
        ctrl::ObjectList arrays = ctrl::objectsOfType(this, typeid(Array));
        for (fwk::dtype::RepositoryObject* object : *arrays) {
            QVK_VERIFY(object != nullptr, fl.name(), "array Object is NULL");
            fwk::dtype::ValueAttribute* ref = pools::valueOf(*object, Array::KEY_ARRAY_REF);
            if (ref != nullptr) knownArrays.push_back(ref->getIntValue());
        }
        ctrl::ObjectList volumes = ctrl::objectsOfType(this, typeid(VirtualDisk));
        for (fwk::dtype::RepositoryObject* object : *volumes) {
            QVK_VERIFY(object != nullptr, fl.name(), "virtualDiskObj is NULL");
            fwk::dtype::ValueAttribute* target = pools::valueOf(*object, VirtualDisk::KEY_TARGET_ID);
            if (target != nullptr) knownTargets.push_back(target->getIntValue());
        }
    }
    auto known = [](std::vector<long long> const& list, long long value) {
        for (long long v : list)
            if (v == value) return true;
        return false;
    };

    // The counts come from the firmware: only records that lie inside the record's own size
    // (the size the facade allocated, never less than the header) are read.
    uint64_t const total = configuration->size < QV_CONFIG_HEADER_SIZE ? QV_CONFIG_HEADER_SIZE : configuration->size;
    ctrl::ConfigView const view(configuration, total);
    // One map is passed to all array discoveries of this run, so it must outlive the loop.
    vxk::dtype::PoolDataMap poolData;
    for (uint32_t i = 0; i < view.arrayCount(); ++i) {
        _QV_ARRAY const* record = view.array(i);
        if (record == nullptr) break;
        // Arrays are matched by number alone: with 0 and 1 known and 0, 1 and 2 configured, only
        // array 2 is discovered.
        if (known(knownArrays, record->arrayRef)) continue;
        // Discovery is given a copy, so the caller's configuration record stays as it was read.
        _QV_ARRAY array = *record;
        Pool* pool = nullptr;
        facade->discoverNewPoolAndArrayData(controllerId, array, this, pool, poolData);
    }
    for (uint32_t i = 0; i < view.ldCount(); ++i) {
        _QV_LD_CONFIG const* ld = view.ld(i);
        if (ld == nullptr) break;
        // Volumes are matched by target id, against the list noted before any array was
        // discovered.
        if (known(knownTargets, ld->properties.targetId)) continue;
        facade->discoverLogicalDiskData(controllerId, ld->properties.targetId, this);
    }
}

}  // namespace vxk::dtype
