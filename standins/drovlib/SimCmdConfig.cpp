// Configuration commands of the simulated firmware: reading, adding (a new logical drive whose
// record asks for it is fast-initialised) and clearing the RAID configuration, foreign configurations (made by DrovSimMakeForeign: scan, read, import, clear),
// array resizing and the firmware's allowed configuration operations.
#include <algorithm>
#include <cstring>
#include <set>

#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/DrovLib.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

constexpr size_t MAX_SIM_LDS = 256;

uint8_t readConfig(DcmdContext& ctx) {
    const std::vector<uint8_t> cfg = buildConfig(ctx.ctrl);
    ctx.replyBytes(cfg.data(), cfg.size());
    return FW_OK;
}

bool validRaid(uint8_t level, size_t drives) {
    switch (level) {
        case 0: return drives >= 1;
        case 1: return drives >= 2 && drives % 2 == 0;
        case 0x11: return drives >= 2;  // mirrored over more than two drives (RAID 10 spans, 1E)
        case 5: return drives >= 3;
        case 6: return drives >= 4;
        default: return false;
    }
}

uint16_t freeArrayRef(const Controller& c, const std::set<uint16_t>& taken) {
    for (uint16_t ref = 0; ref < 0xFFFF; ++ref) {
        if (taken.count(ref) != 0) continue;
        bool used = false;
        for (const Array& a : c.arrays) used = used || a.ref == ref;
        if (!used) return ref;
    }
    return 0xFFFF;
}

int freeTargetId(const Controller& c, const std::set<uint8_t>& taken) {
    for (int t = 0; t < c.maxLDs && t < 256; ++t) {
        if (taken.count(static_cast<uint8_t>(t)) != 0) continue;
        bool used = false;
        for (const LogicalDrive& ld : c.lds) used = used || ld.targetId == t;
        if (!used) return t;
    }
    return -1;
}

// Blocks per drive already used on an array: the end of its last logical drive.
uint64_t usedEnd(const Controller& c, uint16_t ref) {
    uint64_t end = 0;
    for (const LogicalDrive& ld : c.lds)
        if (std::find(ld.arrays.begin(), ld.arrays.end(), ref) != ld.arrays.end())
            end = std::max(end, ld.startBlock + ld.blocksPerDrive);
    return end;
}

// Whether no logical drive of array `ref` lies in [start, start + blocks) of its drives.
bool rangeFree(const Controller& c, uint16_t ref, uint64_t start, uint64_t blocks) {
    for (const LogicalDrive& ld : c.lds)
        if (std::find(ld.arrays.begin(), ld.arrays.end(), ref) != ld.arrays.end() && ld.startBlock < start + blocks &&
            start < ld.startBlock + ld.blocksPerDrive)
            return false;
    return true;
}

size_t ldsOnArray(const Controller& c, uint16_t ref) {
    size_t n = 0;
    for (const LogicalDrive& ld : c.lds) n += std::count(ld.arrays.begin(), ld.arrays.end(), ref);
    return n;
}

// Adds the arrays, logical drives and spares of a _QV_CONFIG_DATA. The array references of new
// arrays in the request are provisional: the firmware hands out its own. A logical drive gets the
// target id its record asks for when no logical drive holds it, else the lowest free one (always
// the lowest free one on a controller that hands out its own, handsOutTargets), so that the
// caller learns the target from the configuration. Nothing changes unless the whole request is
// valid.
uint8_t addConfig(DcmdContext& ctx) {
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < sizeof(_QV_CONFIG_DATA)) return FW_INVALID_PARAMETER;
    const uint8_t* in = ctx.data.data;
    _QV_CONFIG_DATA head;
    std::memcpy(&head, in, sizeof head);
    const size_t arrays = head.arrayCount, lds = head.ldCount, spares = head.spareCount;
    if (head.arraySize != QV_CONFIG_ARRAY_STRIDE || head.ldSize != QV_CONFIG_LD_STRIDE ||
        (spares != 0 && head.spareSize != QV_CONFIG_SPARE_STRIDE))
        return FW_INVALID_PARAMETER;
    const size_t ldStart = QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * arrays;
    const size_t spareStart = ldStart + QV_CONFIG_LD_STRIDE * lds;
    if (spareStart + QV_CONFIG_SPARE_STRIDE * spares > ctx.data.size) return FW_INVALID_PARAMETER;
    Controller work = configurationCopy(ctx.ctrl);  // changes are made on a copy and committed at the end
    work.cmdState = std::make_shared<CmdState>(cmdState(ctx.ctrl));
    std::map<uint16_t, uint16_t> refMap;
    std::set<uint16_t> newRefs;
    std::set<uint16_t> usedDrives;
    std::vector<uint16_t> onlined;
    for (size_t i = 0; i < arrays; ++i) {
        _QV_ARRAY r;
        std::memcpy(&r, in + QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * i, sizeof r);
        const size_t n = std::min<size_t>(r.numDrives, QV_MAX_ARRAY_DRIVES);
        const uint16_t ref = r.arrayRef;
        std::vector<uint16_t> drives;
        for (size_t k = 0; k < n; ++k) drives.push_back(r.drives[k].deviceId);
        if (drives.empty() || refMap.count(ref) != 0) return FW_INVALID_PARAMETER;
        const Array* existing = findArray(work, ref);
        if (existing != nullptr && existing->drives == drives) {
            refMap[ref] = ref;  // a new logical drive in an existing array's free space
            continue;
        }
        uint64_t smallest = UINT64_MAX;
        for (uint16_t id : drives) {
            Drive* d = findDrive(work, id);
            if (d == nullptr || d->fwState != QV_PD_STATE_UNCONFIGURED_GOOD || !usedDrives.insert(id).second)
                return FW_INVALID_PARAMETER;
            smallest = std::min(smallest, d->coercedBlocks);
        }
        Array a;
        a.ref = freeArrayRef(work, newRefs);
        a.drives = drives;
        newRefs.insert(a.ref);
        const uint64_t asked = r.size;
        cmdState(work).arrayUsable[a.ref] = asked != 0 && asked <= smallest ? asked : smallest;
        refMap[ref] = a.ref;
        work.arrays.push_back(a);
        for (uint16_t id : drives) {
            findDrive(work, id)->fwState = QV_PD_STATE_ONLINE;
            onlined.push_back(id);
        }
    }
    std::set<uint8_t> newTargets;
    std::vector<uint8_t> created;
    std::vector<uint8_t> initialised;  // the new ones the record asks to initialise (initState)
    for (size_t i = 0; i < lds; ++i) {
        _QV_LD_CONFIG r;
        std::memcpy(&r, in + ldStart + QV_CONFIG_LD_STRIDE * i, sizeof r);
        const size_t depth = std::min<size_t>(r.spanDepth, QV_MAX_SPANS);
        if (depth == 0 || work.lds.size() >= MAX_SIM_LDS) return FW_INVALID_PARAMETER;
        LogicalDrive ld;
        ld.raidLevel = r.primaryRaidLevel;
        ld.stripeSize = r.stripeSize != 0 ? r.stripeSize : 7;
        ld.spanDepth = static_cast<uint8_t>(depth);
        for (size_t s = 0; s < depth; ++s) {
            auto it = refMap.find(r.span[s].arrayRef);
            if (it == refMap.end()) return FW_INVALID_PARAMETER;
            ld.arrays.push_back(it->second);
        }
        const Array* first = findArray(work, ld.arrays[0]);
        for (uint16_t ref : ld.arrays) {
            const Array* a = findArray(work, ref);
            if (a->drives.size() != first->drives.size() || ldsOnArray(work, ref) >= QV_DEFAULT_MAX_LDS_PER_ARRAY)
                return FW_INVALID_PARAMETER;
        }
        if (!validRaid(ld.raidLevel, first->drives.size())) return FW_INVALID_PARAMETER;
        uint64_t start = 0;
        for (uint16_t ref : ld.arrays) start = std::max(start, usedEnd(work, ref));
        uint64_t usable = UINT64_MAX;
        for (uint16_t ref : ld.arrays) usable = std::min(usable, arrayUsable(work, *findArray(work, ref)));
        const uint64_t asked = r.span[0].numBlocks;
        // A sized record goes where it places itself when that stretch is free on all its arrays
        // (a free extent a deleted logical drive left, say), as the firmware places it; otherwise,
        // and for the rest of the arrays (no size), after their last logical drive.
        const uint64_t placed = r.span[0].startBlock;
        bool free = asked != 0 && placed < usable && asked <= usable - placed;
        for (uint16_t ref : ld.arrays) free = free && rangeFree(work, ref, placed, asked);
        uint64_t blocks = asked;
        if (free) {
            start = placed;
        } else {
            if (start >= usable) return FW_INVALID_PARAMETER;
            blocks = asked == 0 ? usable - start : asked;
            if (blocks > usable - start) return FW_INVALID_PARAMETER;
        }
        const uint8_t askedTarget = r.properties.targetId;
        bool askedFree =
            !cmdState(work).handsOutTargets && askedTarget < work.maxLDs && newTargets.count(askedTarget) == 0;
        for (const LogicalDrive& other : work.lds) askedFree = askedFree && other.targetId != askedTarget;
        const int target = askedFree ? askedTarget : freeTargetId(work, newTargets);
        if (target < 0) return FW_INVALID_PARAMETER;
        ld.targetId = static_cast<uint8_t>(target);
        newTargets.insert(ld.targetId);
        ld.startBlock = start;
        ld.blocksPerDrive = blocks;
        _QV_LD_PROPERTIES props = r.properties;
        props.targetId = ld.targetId;
        props.seqNum = ld.seqNum;
        ld.name.assign(props.name, strnlen(props.name, sizeof props.name));
        cmdState(work).ldProps[ld.targetId] = props;
        work.lds.push_back(ld);
        created.push_back(ld.targetId);
        if (r.initState != 0) initialised.push_back(ld.targetId);
    }
    for (size_t i = 0; i < spares; ++i) {
        _QV_SPARE r;
        std::memcpy(&r, in + spareStart + QV_CONFIG_SPARE_STRIDE * i, sizeof r);
        Drive* d = findDrive(work, r.deviceId);
        if (d == nullptr || d->fwState != QV_PD_STATE_UNCONFIGURED_GOOD) return FW_INVALID_PARAMETER;
        Spare spare;
        spare.deviceId = d->deviceId;
        if (r.spareType & 0x01) {
            for (size_t k = 0; k < std::min<size_t>(r.arrayCount, QV_MAX_SPARE_ARRAYS); ++k) {
                auto it = refMap.find(r.arrayRef[k]);
                if (it == refMap.end()) return FW_INVALID_PARAMETER;
                spare.arrays.push_back(it->second);
            }
        }
        d->fwState = QV_PD_STATE_HOT_SPARE;
        work.spares.push_back(spare);
    }
    if (created.empty() && spares == 0) return FW_INVALID_PARAMETER;
    recomputeLdStates(work);
    commitConfiguration(ctx.ctrl, std::move(work));
    for (uint16_t id : onlined)
        logPdEvent(ctx.ctrl, evt::PD_STATE_CHANGE, id, CLASS_INFO,
                   "State change on PD " + std::to_string(id) + " from UNCONFIGURED_GOOD to ONLINE");
    for (uint8_t t : created) {
        logLdEvent(ctx.ctrl, evt::LD_CREATED, t, CLASS_INFO, "Created VD " + std::to_string(t));
        // The logical drive's identifier carries its creation's log entry.
        if (LogicalDrive* ld = findLd(ctx.ctrl, t)) {
            ld->createdAt = ctx.ctrl.events.back().timeStamp;
            ld->createdSeq = ctx.ctrl.events.back().seqNum;
        }
    }
    // A new logical drive is fast-initialised, as the firmware does on creation: it runs on and
    // reports itself by events (SimCmdLd.cpp).
    for (uint8_t t : initialised) startFastInit(ctx.ctrl, t);
    return FW_OK;
}

uint8_t clearConfig(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    CmdState& s = cmdState(c);
    for (const auto& entry : s.ldOps)
        if (entry.second.recon.active) return FW_INVALID_PARAMETER;  // busy
    std::vector<uint8_t> deleted;
    for (const LogicalDrive& ld : c.lds) deleted.push_back(ld.targetId);
    c.lds.clear();
    s.ldOps.clear();
    s.ldProps.clear();
    s.ldLocate.clear();
    for (const Spare& sp : c.spares)
        if (Drive* d = findDrive(c, sp.deviceId)) d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
    c.spares.clear();
    dropUnusedArrays(c);
    for (uint8_t t : deleted) logLdEvent(c, evt::LD_DELETED, t, CLASS_INFO, "Deleted VD " + std::to_string(t));
    logCtrlEvent(c, evt::CFG_CLEARED, LOCALE_CONFIG, "Configuration cleared");
    return FW_OK;
}

// ---- foreign configurations ----

constexpr uint8_t ALL_FOREIGN = 255;
constexpr size_t FOREIGN_SCAN_SIZE = 196;  // u32 count, then 16-byte GUIDs

// The foreign configurations mailbox byte 0 names: one index, or all of them for 255.
bool foreignSelection(Controller& c, uint8_t index, std::vector<size_t>& picked) {
    const size_t count = cmdState(c).foreign.size();
    if (index == ALL_FOREIGN) {
        for (size_t i = 0; i < count; ++i) picked.push_back(i);
        return count != 0;
    }
    if (index >= count) return false;
    picked.push_back(index);
    return true;
}

// Makes the picked foreign configurations part of the controller's own: arrays keep their
// references and logical drives their target ids unless those are taken, their drives come
// online. Returns the target ids made.
std::vector<uint8_t> importInto(Controller& c, const std::vector<size_t>& picked) {
    CmdState& s = cmdState(c);
    std::vector<uint8_t> made;
    std::set<uint16_t> newRefs;
    std::set<uint8_t> newTargets;
    for (size_t index : picked) {
        ForeignConfig& f = s.foreign[index];
        std::map<uint16_t, uint16_t> refMap;
        for (Array a : f.arrays) {
            const uint16_t old = a.ref;
            if (findArray(c, a.ref) != nullptr || newRefs.count(a.ref) != 0) a.ref = freeArrayRef(c, newRefs);
            newRefs.insert(a.ref);
            refMap[old] = a.ref;
            auto usable = f.arrayUsable.find(old);
            if (usable != f.arrayUsable.end()) s.arrayUsable[a.ref] = usable->second;
            for (uint16_t id : a.drives)
                if (Drive* d = findDrive(c, id)) d->fwState = QV_PD_STATE_ONLINE;
            c.arrays.push_back(a);
        }
        for (LogicalDrive ld : f.lds) {
            bool taken = newTargets.count(ld.targetId) != 0;
            for (const LogicalDrive& other : c.lds) taken = taken || other.targetId == ld.targetId;
            if (taken) {
                const int target = freeTargetId(c, newTargets);
                if (target < 0) continue;
                ld.targetId = static_cast<uint8_t>(target);
            }
            newTargets.insert(ld.targetId);
            for (uint16_t& ref : ld.arrays) ref = refMap[ref];
            c.lds.push_back(ld);
            made.push_back(ld.targetId);
        }
    }
    // Later indices first, so that the earlier ones stay where they are while erasing.
    std::vector<size_t> order(picked.rbegin(), picked.rend());
    std::sort(order.rbegin(), order.rend());
    for (size_t index : order) s.foreign.erase(s.foreign.begin() + static_cast<std::ptrdiff_t>(index));
    recomputeLdStates(c);
    return made;
}

uint8_t foreignScan(DcmdContext& ctx) {
    uint8_t r[FOREIGN_SCAN_SIZE] = {};
    const size_t count = std::min<size_t>(cmdState(ctx.ctrl).foreign.size(), (FOREIGN_SCAN_SIZE - 4) / 16);
    qvSetLe32(r, 0, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) r[4 + 16 * i] = static_cast<uint8_t>(i + 1);
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

// The foreign configuration alone (`withNative` false), or the configuration as it would be after
// the import: both built on a copy of the controller.
uint8_t foreignRead(DcmdContext& ctx, bool withNative) {
    Controller copy = configurationCopy(ctx.ctrl);
    copy.cmdState = std::make_shared<CmdState>(cmdState(ctx.ctrl));
    std::vector<size_t> picked;
    if (!foreignSelection(copy, ctx.mbox[0], picked)) return FW_INVALID_PARAMETER;
    if (!withNative) {
        copy.arrays.clear();
        copy.lds.clear();
        copy.spares.clear();
    }
    importInto(copy, picked);
    const std::vector<uint8_t> cfg = buildConfig(copy);
    ctx.replyBytes(cfg.data(), cfg.size());
    return FW_OK;
}
uint8_t foreignReadAlone(DcmdContext& ctx) { return foreignRead(ctx, false); }
uint8_t foreignReadAfterImport(DcmdContext& ctx) { return foreignRead(ctx, true); }

uint8_t foreignImport(DcmdContext& ctx) {
    std::vector<size_t> picked;
    if (!foreignSelection(ctx.ctrl, ctx.mbox[0], picked)) return FW_INVALID_PARAMETER;
    for (uint8_t t : importInto(ctx.ctrl, picked))
        logLdEvent(ctx.ctrl, evt::LD_CREATED, t, CLASS_INFO, "Created VD " + std::to_string(t));
    return FW_OK;
}

uint8_t foreignClear(DcmdContext& ctx) {
    std::vector<size_t> picked;
    if (!foreignSelection(ctx.ctrl, ctx.mbox[0], picked)) return FW_INVALID_PARAMETER;
    CmdState& s = cmdState(ctx.ctrl);
    std::sort(picked.rbegin(), picked.rend());
    for (size_t index : picked) s.foreign.erase(s.foreign.begin() + static_cast<std::ptrdiff_t>(index));
    return FW_OK;
}

// The logical-drive list query: 76 bytes, the count at byte 4 and the target ids as bytes from
// byte 11 (as many as fit).
uint8_t ldListQuery(DcmdContext& ctx) {
    uint8_t r[76] = {};
    const size_t count = std::min<size_t>(ctx.ctrl.lds.size(), sizeof r - 11);
    qvSetLe32(r, 4, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) r[11 + i] = ctx.ctrl.lds[i].targetId;
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t configAllowedOps(DcmdContext& ctx) {
    if (!cmdState(ctx.ctrl).fwAllowedOps) return FW_INVALID_OPCODE;
    uint32_t bits = ctx.ctrl.lds.empty() ? 0 : 2;
    for (const Drive& d : ctx.ctrl.drives)
        if (d.fwState == QV_PD_STATE_UNCONFIGURED_GOOD) bits |= 1;
    uint8_t r[4];
    qvSetLe32(r, 0, bits);
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

// Grows an array's usable blocks per drive up to its smallest drive (the array record's size).
uint8_t resizeArray(DcmdContext& ctx) {
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < sizeof(_QV_ARRAY)) return FW_INVALID_PARAMETER;
    Array* a = findArrayMutable(ctx.ctrl, QV_LOAD_FIELD(ctx.data.data, _QV_ARRAY, arrayRef));
    if (a == nullptr) return FW_DEVICE_NOT_FOUND;
    const uint64_t wanted = QV_LOAD_FIELD(ctx.data.data, _QV_ARRAY, size);
    uint64_t smallest = UINT64_MAX;
    for (uint16_t id : a->drives)
        if (const Drive* d = id == NO_DEVICE ? nullptr : findDrive(ctx.ctrl, id)) smallest = std::min(smallest, d->coercedBlocks);
    if (wanted < arrayUsable(ctx.ctrl, *a) || wanted > smallest) return FW_INVALID_PARAMETER;
    cmdState(ctx.ctrl).arrayUsable[a->ref] = wanted;
    return FW_OK;
}

const DcmdRow CONFIG_ROWS[] = {
    {QV_DCMD_CFG_READ, &readConfig},  {QV_DCMD_CFG_ADD, &addConfig},   {QV_DCMD_CFG_CLEAR, &clearConfig},
    {QV_DCMD_CFG_FOREIGN_SCAN, &foreignScan}, {QV_DCMD_CFG_FOREIGN_READ, &foreignReadAlone}, {QV_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT, &foreignReadAfterImport},
    {QV_DCMD_CFG_FOREIGN_IMPORT, &foreignImport}, {QV_DCMD_CFG_FOREIGN_CLEAR, &foreignClear}, {QV_DCMD_CFG_ALLOWED_OPS, &configAllowedOps},
    {QV_DCMD_CFG_ARRAY_RESIZE, &resizeArray}, {QV_DCMD_LD_LIST_QUERY, &ldListQuery},
};
const DcmdRegistrar configRegistrar(CONFIG_ROWS);

}  // namespace

bool isForeignDrive(Controller& c, uint16_t deviceId) {
    for (const ForeignConfig& f : cmdState(c).foreign)
        for (const Array& a : f.arrays)
            if (std::find(a.drives.begin(), a.drives.end(), deviceId) != a.drives.end()) return true;
    return false;
}

}  // namespace drovsim

extern "C" int DrovSimMakeForeign(uint32_t ctrlId, uint16_t arrayRef) {
    using namespace drovsim;
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr || findArray(*c, arrayRef) == nullptr) return -1;
    // The array, the logical drives on it and the arrays those span, until nothing more joins.
    std::set<uint16_t> refs{arrayRef};
    for (bool grew = true; grew;) {
        grew = false;
        for (const LogicalDrive& ld : c->lds) {
            const bool on = std::any_of(ld.arrays.begin(), ld.arrays.end(), [&](uint16_t r) { return refs.count(r) != 0; });
            if (!on) continue;
            for (uint16_t r : ld.arrays) grew = refs.insert(r).second || grew;
        }
    }
    for (const Spare& sp : c->spares)
        for (uint16_t r : sp.arrays)
            if (refs.count(r) != 0) return -1;
    CmdState& s = cmdState(*c);
    ForeignConfig f;
    for (auto it = c->lds.begin(); it != c->lds.end();) {
        const bool on = std::any_of(it->arrays.begin(), it->arrays.end(), [&](uint16_t r) { return refs.count(r) != 0; });
        if (!on) {
            ++it;
            continue;
        }
        s.ldOps.erase(it->targetId);
        s.ldProps.erase(it->targetId);
        s.ldLocate.erase(it->targetId);
        f.lds.push_back(*it);
        it = c->lds.erase(it);
    }
    for (auto it = c->arrays.begin(); it != c->arrays.end();) {
        if (refs.count(it->ref) == 0) {
            ++it;
            continue;
        }
        f.arrayUsable[it->ref] = arrayUsable(*c, *it);
        s.arrayUsable.erase(it->ref);
        for (uint16_t id : it->drives)
            if (Drive* d = findDrive(*c, id)) d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
        f.arrays.push_back(*it);
        it = c->arrays.erase(it);
    }
    s.foreign.push_back(f);
    if (model.saveState(std::move(lock))) return 0;
    // The card could not keep the arrays' going, and has them again: the foreign configuration
    // made of them goes.
    std::lock_guard<std::mutex> again(model.mutex());
    if (Controller* kept = model.controller(ctrlId)) {
        std::vector<ForeignConfig>& foreign = cmdState(*kept).foreign;
        if (!foreign.empty()) foreign.pop_back();
    }
    return -1;
}
