// Logical-drive creation: the free target ids and array references of a controller, and the
// configuration record (arrays plus one logical drive) that creates a volume in a pool.
//
// Nothing is sent to the controller before the whole record is built: every refusal, and every
// exception raised while the arrays are gathered, leaves the controller unchanged.

#include "cardlib/records/Opcodes.h"
#include "vxk/adap/VexKitFacade.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/Pool.h"

namespace vxk::adap {

namespace {

using vxk::dtype::InternalController;

// Statuses of the volume creation (besides 0 and the library's own).
constexpr uint32_t STATUS_ARRAY_UNREADABLE = 1;
constexpr uint32_t STATUS_SIZE_NOT_AVAILABLE = 4100;
constexpr uint32_t STATUS_POOL_NOT_FOUND = 4101;
constexpr uint32_t STATUS_DRIVE_COUNT = 4102;
constexpr uint32_t STATUS_NAME_TOO_LONG = 4103;
constexpr uint32_t STATUS_NO_TARGET_ID = 4108;
constexpr uint32_t STATUS_NO_ARRAY_REF = 4109;
constexpr uint32_t STATUS_POLICY_RANGE = 4110;
constexpr uint32_t STATUS_FREE_SPACE_INDEX = 4111;
// A stripe code no block count can be shifted by.
constexpr uint32_t STATUS_REFUSED = 0xFFFFFFFF;

// The exception code of a drive descriptor that no drive carries.
constexpr int DESCRIPTOR_WITHOUT_DRIVE = 0x2001;

// Whether logical-drive record `ld` of configuration `view` lies on the arrays the add command's
// record sent, span for span: an array the configuration held by its reference, a new one by its
// drives, which the card may give a reference of its own.
bool onSentArrays(dtype::ctrl::ConfigView const& view, _QV_LD_CONFIG const& ld, std::vector<_QV_ARRAY> const& sent,
                  bool newArrays) {
    if (ld.spanDepth != sent.size() || sent.size() > QV_MAX_SPANS) return false;
    for (size_t k = 0; k < sent.size(); ++k) {
        uint16_t const ref = ld.span[k].arrayRef;
        if (!newArrays) {
            if (ref != sent[k].arrayRef) return false;
            continue;
        }
        _QV_ARRAY const* held = nullptr;
        for (uint32_t i = 0; i < view.arrayCount() && held == nullptr; ++i) {
            _QV_ARRAY const* candidate = view.array(i);
            if (candidate == nullptr) break;
            if (candidate->arrayRef == ref) held = candidate;
        }
        if (held == nullptr || held->numDrives != sent[k].numDrives || held->numDrives > QV_MAX_ARRAY_DRIVES) return false;
        for (uint32_t row = 0; row < held->numDrives; ++row)
            if (held->drives[row].deviceId != sent[k].drives[row].deviceId) return false;
    }
    return true;
}

// Whether configuration `view` holds logical-drive record `ld` as it is: the same target id on
// the same stretch of the same arrays.
bool heldBefore(dtype::ctrl::ConfigView const& view, _QV_LD_CONFIG const& ld) {
    for (uint32_t i = 0; i < view.ldCount(); ++i) {
        _QV_LD_CONFIG const* old = view.ld(i);
        if (old == nullptr) break;
        if (old->properties.targetId != ld.properties.targetId || old->spanDepth != ld.spanDepth) continue;
        bool same = true;
        for (uint32_t k = 0; k < ld.spanDepth && k < QV_MAX_SPANS && same; ++k)
            same = old->span[k].arrayRef == ld.span[k].arrayRef && old->span[k].startBlock == ld.span[k].startBlock &&
                   old->span[k].numBlocks == ld.span[k].numBlocks;
        if (same) return true;
    }
    return false;
}

// Whether logical-drive record `ld` carries the name and, span for span, the size of the add
// command's record `sent` (the spans' arrays are onSentArrays' to compare).
bool asSent(_QV_LD_CONFIG const& ld, _QV_LD_CONFIG const& sent) {
    size_t const length = strnlen(ld.properties.name, sizeof ld.properties.name);
    if (length != strnlen(sent.properties.name, sizeof sent.properties.name) ||
        std::memcmp(ld.properties.name, sent.properties.name, length) != 0 || ld.spanDepth != sent.spanDepth)
        return false;
    for (uint32_t k = 0; k < sent.spanDepth && k < QV_MAX_SPANS; ++k)
        if (ld.span[k].numBlocks != sent.span[k].numBlocks) return false;
    return true;
}

// The target id the card gave the logical drive the add command's record `sent` (over `arrays`,
// new ones with `newArrays`) asked for, as the configuration read after the command shows it:
// a card places a new logical drive at the target id it chooses, which is not always the one
// asked for (a tool beside the provider may have freed a lower one, or taken the asked one,
// meanwhile), and where it chooses (the sent stretch, or after the arrays' last logical drive
// when the stretch was taken), and the add command's record does not come back. The configuration
// `before` the command tells the logical drives the card held already. When the read fails, or
// shows no logical drive on the sent arrays, the asked target id, with an ERROR trace.
int targetMade(VexKitFacade& facade, uint32_t ctrlId, dtype::ctrl::ConfigView const& before,
               std::vector<_QV_ARRAY> const& arrays, bool newArrays, _QV_LD_CONFIG const& sent, char const* name) {
    int const asked = sent.properties.targetId;
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const status = facade.getConfigurationData(ctrlId, raw, true, 0);
    dtype::ctrl::OwnedConfig after(raw);
    if (status != 0 || after == nullptr) {
        env::Trace::traceErrorFormat("%s: the configuration after the add is not read (0x%X): target id %d as asked",
                                     name, status, asked);
        return asked;
    }
    dtype::ctrl::ConfigView const view(after.get(), after->size);
    // The logical drive the add made lies on the sent arrays, and the card shows it with the sent
    // name and size, which a tool's logical drive made meanwhile need not carry: first what it
    // sent, then that the configuration before did not hold it, then where it lies, on the sent
    // stretch before the asked target id. The asked target id alone tells nothing: a tool's logical
    // drive made at the same moment takes the lowest free one, which is the one asked for. One the
    // configuration before held as it is counts only on the sent stretch, where the card made it in
    // the place, and on the target, of one it deleted after that configuration was read (two
    // logical drives never share a stretch). Two new logical drives of the sent name and size on
    // the sent arrays are told apart by their place alone.
    int found = -1;
    int rank = 0;
    for (uint32_t i = 0; i < view.ldCount(); ++i) {
        _QV_LD_CONFIG const* ld = view.ld(i);
        if (ld == nullptr) break;
        if (!onSentArrays(view, *ld, arrays, newArrays)) continue;
        bool const fresh = !heldBefore(before, *ld);
        bool const onStretch =
            ld->span[0].startBlock == sent.span[0].startBlock && ld->span[0].numBlocks == sent.span[0].numBlocks;
        if (!fresh && !onStretch) continue;
        int const score = 1 + (asSent(*ld, sent) ? 8 : 0) + (fresh ? 4 : 0) + (onStretch ? 2 : 0) +
                          (ld->properties.targetId == asked ? 1 : 0);
        if (score > rank) {
            rank = score;
            found = ld->properties.targetId;
        }
    }
    if (found < 0) {
        env::Trace::traceErrorFormat("%s: no new logical drive on the sent arrays: target id %d as asked", name, asked);
        return asked;
    }
    if (found != asked)
        env::Trace::traceInfoFormat("%s: the controller gave the new volume target id %d, not %d as asked", name, found,
                                    asked);
    return found;
}

// Target ids and array references the free lists cover.
constexpr int ID_LIMIT = 256;
// The logical-drive list query: its answer holds the count at byte 4 and the used target ids as
// bytes from byte 11, in a 76-byte buffer (so at most 65 ids).
constexpr uint32_t LD_LIST_SIZE = 76;
constexpr uint32_t LD_LIST_COUNT_OFFSET = 4;
constexpr uint32_t LD_LIST_IDS_OFFSET = 11;

constexpr size_t VOLUME_NAME_MAX = 15;
constexpr uint8_t ROW_STATE_ONLINE = 0x18;
// Stripe codes beyond this would shift a block count out of 64 bits.
constexpr uint32_t STRIPE_CODE_MAX = 31;
// Bit 7 of byte 1509 of the controller information: write-back for SSD-cache volumes.
constexpr uint8_t SSC_WRITE_BACK_BIT = 0x80;

void appendFree(std::vector<bool> const& used, std::vector<int>& ids) {
    for (int id = 0; id < ID_LIMIT; ++id)
        if (!used[static_cast<size_t>(id)]) ids.push_back(id);
}

// The cache policy byte of the three policies; false when one is out of range.
bool cachePolicyBits(InternalController::StorageVolumeDescriptor const& d, bool writeBackAllowed, char const* name,
                     uint8_t& bits) {
    bits = 0;
    switch (d.readPolicy) {
        case 0: break;
        case 1: bits |= 0x04; break;
        case 2: bits |= 0x0C; break;
        default: return false;
    }
    switch (d.writePolicy) {
        case 0: break;
        case 1:
            if (writeBackAllowed)
                bits |= 0x01;
            else
                env::Trace::traceDebugFormat("%s: Setting cachePolicy to WT since Controller does not support SSC WriteBack.",
                                             name);
            break;
        case 2: bits |= 0x11; break;
        default: return false;
    }
    switch (d.ioPolicy) {
        case 0: bits |= 0x60; break;
        case 1: bits |= 0x40; break;
        case 2: bits |= 0x20; break;
        case 3: break;
        default: return false;
    }
    return true;
}

// What volume creation reads of the pool object.
struct PoolFacts {
    bool found = false;
    bool onSsd = false;
    bool onSscdEc = false;
    std::vector<uint16_t> arrayRefs;  // of the Array objects the pool lists, in list order
    size_t listed = 0;                // array OID texts the pool lists
};

PoolFacts readPool(std::string const& poolOid, char const* name) {
    PoolFacts facts;
    fwk::rep::RepositoryReadLock lock;
    dtype::ctrl::ObjectList pools =
        dtype::ctrl::objectsWithText(nullptr, poolOid, dtype::Pool::KEY_POOL_OID, typeid(dtype::Pool));
    if (pools->empty()) return facts;
    auto* pool = dynamic_cast<dtype::Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, name, "pool dynamic_cast failed");
    facts.found = true;
    fwk::dtype::ValueAttribute* value = dtype::pools::valueOf(*pool, dtype::Pool::KEY_POOL_ON_SSD);
    facts.onSsd = value != nullptr && value->getIntValue() != 0;
    value = dtype::pools::valueOf(*pool, dtype::Pool::KEY_POOL_ON_SSCDEC);
    facts.onSscdEc = value != nullptr && value->getIntValue() != 0;
    fwk::dtype::CollectionAttribute* arrays = dtype::pools::collectionOf(*pool, dtype::Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, name, "getCollectionAttribute failed");
    std::vector<std::string> const oids = dtype::pools::textsOf(arrays);
    facts.listed = oids.size();
    for (std::string const& oid : oids) {
        dtype::ctrl::ObjectList found =
            dtype::ctrl::objectsWithText(nullptr, oid, dtype::Array::KEY_ARRAY_OID, typeid(dtype::Array));
        if (found->empty()) continue;
        auto* array = dynamic_cast<dtype::Array*>(found->front());
        QVK_VERIFY(array != nullptr, name, "arrayObject dynamic_cast failed");
        facts.arrayRefs.push_back(static_cast<uint16_t>(array->getValueAttributeInt(dtype::Array::KEY_ARRAY_REF)));
    }
    return facts;
}

// The RAID rule of one pool level: the capacity factor, parity drives and firmware levels.
struct RaidRule {
    bool fits = false;
    uint64_t capacity = 0;
    double parity = 0;
    uint8_t primary = 0;
    uint8_t qualifier = 0;
};

RaidRule raidRule(uint32_t level, uint32_t n, uint64_t capacity) {
    RaidRule r;
    switch (level) {
        case 0:
            r = {n >= 1, capacity * n, 0, 0, 0};
            break;
        case 1:
        case 10:
            r = {n >= 2 && n % 2 == 0, (capacity * n) >> 1, double(n / 2), uint8_t(n == 2 ? 1 : 0x11), 0};
            break;
        case 5:
        case 50:
            r = {n >= 3, capacity * (n - 1), 1, 5, 3};
            break;
        case 6:
        case 60:
            r = {n >= 3, capacity * (n - 2), 2, 6, 3};
            break;
        case 18:
            r = {n >= 3, (capacity * n) >> 1, n / 2.0, 1, 0};
            break;
        case 207:
            r = {n >= 2, (capacity * n) >> 1, double(n / 2), 0x11, 1};
            break;
        default:
            // No firmware level exists for any other pool level.
            break;
    }
    return r;
}

}  // namespace

uint32_t VexKitFacade::getAvailableVolumeIds(unsigned ctrlId, std::vector<int>& ids) {
    env::FunctionLogger fl("VexKitFacade::getAvailableVolumeIds");
    std::vector<bool> used(ID_LIMIT, false);
    uint8_t answer[LD_LIST_SIZE] = {};
    _VK_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof input);
    input.dataTransferlength = LD_LIST_SIZE;
    input.opcode = QV_DCMD_LD_LIST_QUERY;
    input.flags = VK_DIR_FROM_DEVICE;
    input.mbox[0] = 2;
    input.pData = answer;
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    if (status == 0) {
        uint32_t const count = qvLe32(answer + LD_LIST_COUNT_OFFSET);
        uint32_t const room = LD_LIST_SIZE - LD_LIST_IDS_OFFSET;
        for (uint32_t i = 0; i < count && i < room; ++i) used[answer[LD_LIST_IDS_OFFSET + i]] = true;
        appendFree(used, ids);
        return 0;
    }
    env::Trace::traceErrorFormat("%s: QV_DCMD_LD_LIST_QUERY failed : %d ", fl.name(), static_cast<int>(status));
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const readStatus = getConfigurationData(ctrlId, raw, true, 0);
    dtype::ctrl::OwnedConfig config(raw);
    if (readStatus != 0) return readStatus;
    QVK_VERIFY(config != nullptr, fl.name(), "ConfigData NULL");
    dtype::ctrl::ConfigView const view(config.get(), config->size);
    for (uint32_t i = 0; i < view.ldCount(); ++i) {
        _QV_LD_CONFIG const* ld = view.ld(i);
        if (ld == nullptr) break;
        used[ld->properties.targetId] = true;
    }
    appendFree(used, ids);
    return 0;
}

uint32_t VexKitFacade::getAvailableArrayIds(unsigned ctrlId, std::vector<int>& ids) {
    env::FunctionLogger fl("VexKitFacade::getAvailableArrayIds");
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const status = getConfigurationData(ctrlId, raw, true, 0);
    dtype::ctrl::OwnedConfig config(raw);
    if (status != 0) return status;
    QVK_VERIFY(config != nullptr, fl.name(), "ConfigData NULL");
    std::vector<bool> used(ID_LIMIT, false);
    dtype::ctrl::ConfigView const view(config.get(), config->size);
    for (uint32_t i = 0; i < view.arrayCount(); ++i) {
        _QV_ARRAY const* array = view.array(i);
        if (array == nullptr) break;
        if (array->arrayRef < ID_LIMIT) used[array->arrayRef] = true;
    }
    appendFree(used, ids);
    return 0;
}

uint32_t VexKitFacade::addVirtualDisk(std::string poolOid, dtype::InternalController::StorageVolumeDescriptor* request,
                                      dtype::InternalController* controller, int& targetId) {
    env::FunctionLogger fl("VexKitFacade::addVirtualDisk");
    char const* const name = fl.name();
    QVK_VERIFY(request != nullptr && controller != nullptr, name, "addVirtualDisk arguments are NULL");
    InternalController::StorageVolumeDescriptor const& d = *request;
    uint32_t const ctrlId = controller->getControllerId();

    // 1-2. The configuration as it stands, the free target ids and array references.
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t status = getConfigurationData(ctrlId, raw, true, 0);
    dtype::ctrl::OwnedConfig current(raw);
    if (status != 0) return status;
    QVK_VERIFY(current != nullptr, name, "ConfigData NULL");
    dtype::ctrl::ConfigView const currentView(current.get(), current->size);
    std::vector<int> freeTargets;
    std::vector<int> freeArrays;
    status = getAvailableVolumeIds(ctrlId, freeTargets);
    if (status != 0) return status;
    if (freeTargets.empty()) return STATUS_NO_TARGET_ID;
    status = getAvailableArrayIds(ctrlId, freeArrays);
    if (status != 0) return status;

    // 3-4. The pool as the controller object describes it, and the stored Pool object.
    InternalController::PoolDescriptor pool{};
    status = controller->getStoragePool(poolOid, pool);
    if (status != 0) return status;
    PoolFacts const facts = readPool(pool.poolOid, name);
    if (!facts.found) return STATUS_POOL_NOT_FOUND;

    // 5-7.
    uint32_t const stripeCode = d.useStripeSizeFromPool ? pool.stripeSize : d.stripeSize;
    if (stripeCode > STRIPE_CODE_MAX) {
        env::Trace::traceErrorFormat("%s: stripe size code %u out of range", name, stripeCode);
        return STATUS_REFUSED;
    }
    uint64_t const stripeBlocks = uint64_t(1) << stripeCode;
    uint64_t startBlock = 0;
    std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
    status = getControllerInfo(ctrlId, *info);
    if (status != 0) return status;
    env::Trace::traceDebugFormat("%s:  Got %d Pool ARRAY_REFs in Collection", name, static_cast<int>(facts.listed));

    // 8-9. The array records of the new configuration, in span order. Each holds at most 32
    // drives and a logical drive spans at most 8 arrays: larger requests are refused, never cut.
    std::vector<_QV_ARRAY> arrays;
    std::vector<uint64_t> spanFree;  // per array: the free blocks per drive the span lies in
    try {
        if (facts.listed == 0) {
            if (d.freeSpaceIndex != 0) return STATUS_FREE_SPACE_INDEX;
            uint32_t count = 1;
            if (pool.raidLevel == 10 || pool.raidLevel == 50 || pool.raidLevel == 60) count = pool.spanDepth;
            if (count == 0 || count > QV_MAX_SPANS) {
                env::Trace::traceErrorFormat("%s: span depth %u not possible", name, count);
                return facade::STATUS_DRIVES_UNUSABLE;
            }
            if (freeArrays.size() < count) return STATUS_NO_ARRAY_REF;
            size_t const drives = pool.drives.size();
            size_t const perArray = drives / count;
            if (perArray > QV_MAX_ARRAY_DRIVES || drives == 0 || drives % count != 0) return facade::STATUS_DRIVES_UNUSABLE;
            std::vector<uint16_t> deviceIds;
            uint64_t sizePerDrive = UINT64_MAX;
            std::unique_ptr<_QV_PD_INFO> pd(new _QV_PD_INFO());
            for (std::string const& descriptor : pool.drives) {
                uint16_t const deviceId = static_cast<uint16_t>(getDeviceIdFromDescriptor(ctrlId, descriptor));
                status = getPhysicalDeviceInfo(ctrlId, deviceId, *pd);
                if (status != 0) return status;
                if (pd->coercedSize < sizePerDrive) sizePerDrive = pd->coercedSize;
                deviceIds.push_back(deviceId);
            }
            for (uint32_t i = 0; i < count; ++i) {
                _QV_ARRAY array;
                std::memset(&array, 0, sizeof array);
                array.size = sizePerDrive;
                array.numDrives = static_cast<uint8_t>(perArray);
                array.arrayRef = static_cast<uint16_t>(freeArrays[i]);
                for (size_t row = 0; row < perArray; ++row) {
                    uint16_t const deviceId = deviceIds[i * perArray + row];
                    uint16_t sequence = 0;
                    status = getPDSequenceNumber(ctrlId, deviceId, sequence);
                    if (status != 0) return status;
                    array.drives[row].deviceId = deviceId;
                    array.drives[row].seqNum = sequence;
                    array.drives[row].fwState = ROW_STATE_ONLINE;
                }
                arrays.push_back(array);
                spanFree.push_back(sizePerDrive);
            }
        } else {
            if (d.volName.size() > VOLUME_NAME_MAX) return STATUS_NAME_TOO_LONG;
            size_t const count = facts.arrayRefs.size();
            if (count == 0 || count > QV_MAX_SPANS) {
                env::Trace::traceErrorFormat("%s: the pool's arrays cannot carry a logical drive (%u)", name,
                                             static_cast<unsigned>(count));
                return STATUS_ARRAY_UNREADABLE;
            }
            std::unique_ptr<_VK_ARRAY_INFO_T> arrayInfo(new _VK_ARRAY_INFO_T());
            for (uint16_t arrayRef : facts.arrayRefs) {
                if (getArrayInformation(ctrlId, arrayRef, *arrayInfo) != 0) return STATUS_ARRAY_UNREADABLE;
                uint32_t const freeCount =
                    arrayInfo->freeCount < VK_ARRAY_INFO_MAX_FREE ? arrayInfo->freeCount : VK_ARRAY_INFO_MAX_FREE;
                uint32_t const index = d.freeSpaceIndex;
                std::string const blocks =
                    index < VK_ARRAY_INFO_MAX_FREE
                        ? env::System::unsignedLongLongToString(arrayInfo->freeInfo[index].numBlocks)
                        : std::string("0");
                env::Trace::traceDebugFormat("%s:  ArrayInfo freeCount: %u, freeSpace: %s in the index: %d", name,
                                             arrayInfo->freeCount, blocks.c_str(), static_cast<int>(index));
                if (index >= freeCount) return STATUS_SIZE_NOT_AVAILABLE;
                _VK_ARRAY_FREE_INFO const& extent = arrayInfo->freeInfo[index];
                startBlock = extent.startBlock;
                _QV_ARRAY const* record = nullptr;
                for (uint32_t i = 0; i < currentView.arrayCount() && record == nullptr; ++i) {
                    _QV_ARRAY const* candidate = currentView.array(i);
                    if (candidate == nullptr) break;
                    if (candidate->arrayRef == arrayRef) record = candidate;
                }
                if (record == nullptr) return STATUS_ARRAY_UNREADABLE;
                arrays.push_back(*record);
                spanFree.push_back(extent.numBlocks);
                uint32_t const drives =
                    record->numDrives < QV_MAX_ARRAY_DRIVES ? record->numDrives : QV_MAX_ARRAY_DRIVES;
                if (d.volSize / count > extent.numBlocks * drives) {
                    env::Trace::traceErrorFormat("%s:  Requested size is not available in Array", name);
                    return STATUS_SIZE_NOT_AVAILABLE;
                }
            }
        }
    } catch (env::QelaException const& e) {
        if (e.getErrorCode() != DESCRIPTOR_WITHOUT_DRIVE) throw;
        return facade::STATUS_DRIVES_UNUSABLE;
    }

    // 10-11. Capacity by the pool's RAID level.
    env::Trace::traceDebugFormat("%s:  got array information, arrayCount: %u ", name,
                                 static_cast<unsigned>(arrays.size()));
    uint64_t const spans = arrays.size();
    uint32_t const n = arrays[0].numDrives < QV_MAX_ARRAY_DRIVES ? arrays[0].numDrives : QV_MAX_ARRAY_DRIVES;
    RaidRule const rule = raidRule(pool.raidLevel, n, arrays[0].size * spans);
    if (!rule.fits) return STATUS_DRIVE_COUNT;
    // A span of no blocks is all the free space there is to the controller: no size asks for that.
    if (d.volSize == 0) {
        env::Trace::traceErrorFormat("%s:  Requested volSize is 0 blocks", name);
        return STATUS_SIZE_NOT_AVAILABLE;
    }
    if (d.volSize > rule.capacity) {
        std::string const text = env::System::unsignedLongLongToString(rule.capacity);
        env::Trace::traceErrorFormat("%s:  Requested volSize is more than maxLDSize: %s", name, text.c_str());
        return STATUS_SIZE_NOT_AVAILABLE;
    }

    // 12-15. The logical-drive record.
    _QV_LD_CONFIG ld;
    std::memset(&ld, 0, sizeof ld);
    for (size_t k = 0; k < spans; ++k) {
        uint32_t const drives = arrays[k].numDrives < QV_MAX_ARRAY_DRIVES ? arrays[k].numDrives : QV_MAX_ARRAY_DRIVES;
        double const dataDrives = double(drives) - rule.parity;
        // A spanned array with fewer drives than the rule's parity cannot hold data.
        if (dataDrives <= 0) return STATUS_DRIVE_COUNT;
        uint64_t blocks = static_cast<uint64_t>(double(d.volSize) / dataDrives) / spans;
        // Fewer blocks than the data drives of all spans still take a block of each drive.
        if (blocks == 0) blocks = 1;
        // Whole stripes: rounded up, unless that passes the free space the span lies in (a volume
        // of all the free space), where it is rounded down as the free extents are.
        uint64_t const up = (blocks + stripeBlocks - 1) / stripeBlocks * stripeBlocks;
        blocks = up > spanFree[k] && blocks >= stripeBlocks ? blocks / stripeBlocks * stripeBlocks : up;
        uint64_t start = startBlock;
        if (d.typeOfVolume != 0) {
            if (blocks > arrays[k].size) return STATUS_SIZE_NOT_AVAILABLE;
            start = arrays[k].size - blocks;
            env::Trace::traceDebugFormat(
                "%s: Creating CacheRail volume : startBlock=%ld, arraySize=%ld, sizeOfLdPerArm_roundup=%ld", name,
                static_cast<long>(start), static_cast<long>(arrays[k].size), static_cast<long>(blocks));
        }
        ld.span[k].startBlock = start;
        ld.span[k].numBlocks = blocks;
        ld.span[k].arrayRef = arrays[k].arrayRef;
    }
    if (d.volName.size() > VOLUME_NAME_MAX) return STATUS_NAME_TOO_LONG;
    ld.properties.targetId = static_cast<uint8_t>(freeTargets[0]);
    std::memcpy(ld.properties.name, d.volName.data(), d.volName.size());
    bool const writeBackAllowed = !facts.onSsd || (info->ldOperations2 & SSC_WRITE_BACK_BIT) != 0;
    if (!cachePolicyBits(d, writeBackAllowed, name, ld.properties.defaultCachePolicy)) return STATUS_POLICY_RANGE;
    ld.properties.accessPolicy = static_cast<uint8_t>(d.accessPolicy);
    ld.properties.diskCachePolicy = static_cast<uint8_t>(d.diskCachePolicy);
    ld.properties.noBGI = d.bgi ? 0 : 1;
    ld.primaryRaidLevel = rule.primary;
    ld.raidLevelQualifier = rule.qualifier;
    ld.stripeSize = static_cast<uint8_t>(stripeCode);
    ld.numDrives = static_cast<uint8_t>(n);
    ld.spanDepth = static_cast<uint8_t>(spans);
    ld.state = QV_LD_STATE_OPTIMAL;
    ld.isConsistent = 1;
    uint8_t sscd = 0;
    uint8_t initState = 1;
    env::Trace::traceDebugFormat("%s: isSSCD : %d, initState: %d, typeOfVolume : %d ", name, 0, 1,
                                 static_cast<int>(d.typeOfVolume));
    if (facts.onSsd) {
        if (d.typeOfVolume != 0) {
            sscd = 1;
            initState = 0;
        }
        env::Trace::traceDebugFormat("%s: isSSCD : %d, initState: %d ", name, sscd, initState);
        if (facts.onSscdEc) sscd = 2;
    }
    env::Trace::traceDebugFormat("%s: typeOfVolume=%d, isSSCD=%d, initState=%d", name,
                                 static_cast<int>(d.typeOfVolume), sscd, initState);
    ld.sscdType = sscd;
    ld.initState = initState;
    if (controller->isQVController()) {
        ld.encryptionType = static_cast<uint8_t>(pool.encryption);
        ld.piType = pool.piType != 0 ? 8 : 0;
        env::Trace::traceDebugFormat("%s: Poolpitype : %d, LdPiType: %d ", name, static_cast<int>(pool.piType),
                                     ld.piType);
    } else if (controller->isIR2CtrlTLS()) {
        ld.piType = pool.piType != 0 ? 8 : 0;
        env::Trace::traceDebugFormat("%s: IR2 Poolpitype : %d, LdPiType: %d ", name, static_cast<int>(pool.piType),
                                     ld.piType);
    }
    if (ld.piType == 8) ld.properties.noBGI = 0;

    // 16-17. The configuration record: header, arrays, the logical drive.
    uint32_t const total =
        QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * static_cast<uint32_t>(spans) + QV_CONFIG_LD_STRIDE;
    std::vector<uint8_t> record(total, 0);
    _QV_CONFIG_DATA head;
    std::memset(&head, 0, sizeof head);
    head.size = total;
    head.arrayCount = static_cast<uint16_t>(spans);
    head.arraySize = QV_CONFIG_ARRAY_STRIDE;
    head.ldCount = 1;
    head.ldSize = QV_CONFIG_LD_STRIDE;
    head.spareCount = 0;
    head.spareSize = QV_CONFIG_SPARE_STRIDE;
    std::memcpy(record.data(), &head, sizeof head);
    for (size_t k = 0; k < spans; ++k)
        std::memcpy(record.data() + QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * k, &arrays[k], sizeof arrays[k]);
    size_t const ldOffset = QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * spans;
    std::memcpy(record.data() + ldOffset, &ld, sizeof ld);
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_ADD, ctrlId, record.data(), total, false);
    status = fireVexkitCommand(p, name);
    if (status == 0) {
        targetId = targetMade(*this, ctrlId, currentView, arrays, facts.listed == 0, ld, name);
        env::Trace::traceDebugFormat("%s:  Created Volume with TargedID: %d", name, targetId);
    } else {
        targetId = 0;
    }
    return status;
}


}  // namespace vxk::adap
