// Logical drive commands of the simulated firmware: information, properties, delete, locate,
// consistency check, initialisation and reconstruction with progress, and the fast initialisation
// that runs on the controller's clock and reports itself by events.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"
#include "standins/drovlib/SimEvents.h"

namespace drovsim {
namespace {

// The logical drive the mailbox names (target id at byte 0, sequence number at 2 when
// `checkSeq`), or null with the firmware's status.
LogicalDrive* addressedLd(DcmdContext& ctx, bool checkSeq, uint8_t& status) {
    LogicalDrive* ld = findLd(ctx.ctrl, ctx.mbox[0]);
    status = ld == nullptr ? FW_DEVICE_NOT_FOUND : (checkSeq && ld->seqNum != qvLe16(ctx.mbox, 2)) ? FW_INVALID_PARAMETER : FW_OK;
    return status == FW_OK ? ld : nullptr;
}

bool anyActive(const LdOps& ops) { return ops.cc.active || ops.bgi.active || ops.fgi.active || ops.recon.active; }

uint8_t ldInfo(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, false, status);
    if (ld == nullptr) return status;
    _QV_LD_INFO r;
    buildLdInfo(ctx.ctrl, *ld, r);
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

uint8_t ldPropsGet(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, false, status);
    if (ld == nullptr) return status;
    _QV_LD_CONFIG r;
    buildLdRecord(ctx.ctrl, *ld, r);
    ctx.replyBytes(&r.properties, sizeof r.properties);
    return FW_OK;
}

uint8_t ldPropsSet(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, true, status);
    if (ld == nullptr) return status;
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < sizeof(_QV_LD_PROPERTIES)) return FW_INVALID_PARAMETER;
    _QV_LD_PROPERTIES props;
    std::memcpy(&props, ctx.data.data, sizeof props);
    props.targetId = ld->targetId;  // the reference is the firmware's
    props.seqNum = ld->seqNum;
    cmdState(ctx.ctrl).ldProps[ld->targetId] = props;
    ld->name.assign(props.name, strnlen(props.name, sizeof props.name));
    logLdEvent(ctx.ctrl, evt::LD_PROP_CHANGE, ld->targetId, CLASS_INFO,
               "Properties updated on VD " + std::to_string(ld->targetId));
    return FW_OK;
}

uint8_t ldDelete(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, true, status);
    if (ld == nullptr) return status;
    Controller& c = ctx.ctrl;
    const uint8_t target = ld->targetId;
    CmdState& s = cmdState(c);
    if (s.ldOps[target].recon.active) return FW_INVALID_PARAMETER;  // busy
    c.lds.erase(std::remove_if(c.lds.begin(), c.lds.end(), [&](const LogicalDrive& l) { return l.targetId == target; }),
                c.lds.end());
    s.ldOps.erase(target);
    s.ldProps.erase(target);
    s.ldLocate.erase(target);
    dropUnusedArrays(c);
    recomputeLdStates(c);
    logLdEvent(c, evt::LD_DELETED, target, CLASS_INFO, "Deleted VD " + std::to_string(target));
    return FW_OK;
}

uint8_t ldLocate(DcmdContext& ctx, bool on) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, false, status);
    if (ld == nullptr) return status;
    cmdState(ctx.ctrl).ldLocate[ld->targetId] = on;
    return FW_OK;
}
uint8_t ldLocateStart(DcmdContext& ctx) { return ldLocate(ctx, true); }
uint8_t ldLocateStop(DcmdContext& ctx) { return ldLocate(ctx, false); }

uint8_t ccStart(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, true, status);
    if (ld == nullptr) return status;
    LdOps& ops = cmdState(ctx.ctrl).ldOps[ld->targetId];
    if (ld->raidLevel == 0 || anyActive(ops) ||
        (ld->state != QV_LD_STATE_OPTIMAL && ld->state != QV_LD_STATE_PARTIALLY_DEGRADED)) {
        return FW_INVALID_PARAMETER;
    }
    ops.cc = OpProgress{true, 0, 0};
    logLdEvent(ctx.ctrl, evt::CC_START, ld->targetId, CLASS_INFO, "Consistency Check started on VD " + std::to_string(ld->targetId));
    return FW_OK;
}

uint8_t ccStop(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, true, status);
    if (ld == nullptr) return status;
    LdOps& ops = cmdState(ctx.ctrl).ldOps[ld->targetId];
    if (!ops.cc.active && !ops.bgi.active) return FW_INVALID_PARAMETER;
    ops.cc = OpProgress{};
    ops.bgi = OpProgress{};
    logLdEvent(ctx.ctrl, evt::CC_ABORTED, ld->targetId, CLASS_WARNING, "Consistency Check aborted on VD " + std::to_string(ld->targetId));
    return FW_OK;
}

// _QV_LD_PROGRESS: active bits at 0; CC, BGI, FGI and reconstruction progress / elapsed pairs at
// 4, 8, 12 and 16. Each read moves the logical drive's running operations one step.
uint8_t ldProgress(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, false, status);
    if (ld == nullptr) return status;
    stepLdOps(ctx.ctrl, ld->targetId);
    const LdOps& ops = cmdState(ctx.ctrl).ldOps[ld->targetId];
    uint8_t r[36] = {};
    const OpProgress* list[4] = {&ops.cc, &ops.bgi, &ops.fgi, &ops.recon};
    for (int i = 0; i < 4; ++i) {
        if (!list[i]->active) continue;
        r[0] = static_cast<uint8_t>(r[0] | (1u << i));
        qvSetLe16(r, 4 + 4 * i, list[i]->progress);
        qvSetLe16(r, 6 + 4 * i, list[i]->elapsed);
    }
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

// Initialisation: mailbox byte 4 is 1 for a full (foreground) initialisation, 0 for a fast one,
// which runs on the controller's clock (startFastInit).
uint8_t initStart(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, true, status);
    if (ld == nullptr) return status;
    LdOps& ops = cmdState(ctx.ctrl).ldOps[ld->targetId];
    if (anyActive(ops)) return FW_INVALID_PARAMETER;
    if (ctx.mbox[4] != 0) {
        ops.fgi = OpProgress{true, 0, 0};
        logLdEvent(ctx.ctrl, evt::INIT_START_FULL, ld->targetId, CLASS_INFO,
                   "Initialization started on VD " + std::to_string(ld->targetId));
    } else {
        startFastInit(ctx.ctrl, ld->targetId);
    }
    return FW_OK;
}

uint8_t initStop(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, true, status);
    if (ld == nullptr) return status;
    LdOps& ops = cmdState(ctx.ctrl).ldOps[ld->targetId];
    if (!ops.fgi.active) return FW_INVALID_PARAMETER;
    ops.fgi = OpProgress{};
    logLdEvent(ctx.ctrl, evt::INIT_ABORTED, ld->targetId, CLASS_WARNING, "Initialization aborted on VD " + std::to_string(ld->targetId));
    return FW_OK;
}

// Reconstruction (_QV_RECON_PARAMS): the logical drive must be alone on its single array. The
// drives the record adds (unconfigured good, at least as large as the array's drives) join the
// array at once, online, and the logical drive takes the record's RAID level over the wider array;
// a record that adds no drive and names a share of the array's free space in per cent grows the
// logical drive by that share at once. The reconstruction then runs as the progress is read.
uint8_t reconStart(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, true, status);
    if (ld == nullptr) return status;
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < offsetof(_QV_RECON_PARAMS, drives))
        return FW_INVALID_PARAMETER;
    _QV_RECON_PARAMS record{};
    std::memcpy(&record, ctx.data.data, std::min<size_t>(ctx.data.size, sizeof record));
    Controller& c = ctx.ctrl;
    LdOps& ops = cmdState(c).ldOps[ld->targetId];
    if (anyActive(ops) || ld->arrays.size() != 1 || ld->state == QV_LD_STATE_OFFLINE) return FW_INVALID_PARAMETER;
    for (const LogicalDrive& other : c.lds)
        if (other.targetId != ld->targetId && other.arrays == ld->arrays) return FW_INVALID_PARAMETER;
    Array* array = findArrayMutable(c, ld->arrays[0]);
    if (array == nullptr) return FW_INVALID_PARAMETER;
    const uint64_t usable = arrayUsable(c, *array);
    const size_t added = record.driveCount;
    const size_t needed = offsetof(_QV_RECON_PARAMS, drives) + added * sizeof(_QV_RECON_DRIVE);
    if (added > QV_MAX_RECON_DRIVES || ctx.data.size < needed || array->drives.size() + added > QV_MAX_ARRAY_DRIVES)
        return FW_INVALID_PARAMETER;
    std::vector<Drive*> joining;
    for (size_t i = 0; i < added; ++i) {
        Drive* d = findDrive(c, record.drives[i].deviceId);
        if (d == nullptr) return FW_DEVICE_NOT_FOUND;
        if (d->seqNum != record.drives[i].seqNum || d->fwState != QV_PD_STATE_UNCONFIGURED_GOOD ||
            d->coercedBlocks < usable || std::find(joining.begin(), joining.end(), d) != joining.end())
            return FW_INVALID_PARAMETER;
        joining.push_back(d);
    }
    const uint8_t level = record.raidLevel;
    const bool knownLevel = level == 0 || level == 1 || level == 5 || level == 6;
    if (added != 0 && (!knownLevel || dataDrivesOf(level, array->drives.size() + added) == 0))
        return FW_INVALID_PARAMETER;
    ops.recon = OpProgress{true, 0, 0};
    if (added != 0) {
        cmdState(c).arrayUsable[array->ref] = usable;  // the array keeps its drives' size
        for (Drive* d : joining) {
            array->drives.push_back(d->deviceId);
            const uint16_t from = d->fwState;
            d->fwState = QV_PD_STATE_ONLINE;
            logPdEvent(c, evt::PD_STATE_CHANGE, d->deviceId, CLASS_INFO,
                       "State change on PD " + std::to_string(d->deviceId) + " from UNCONFIGURED_GOOD to ONLINE");
            qvSetLe32(c.events.back().args, 4, from);
        }
        ld->raidLevel = level;
        recomputeLdStates(c);
    } else if (record.expansion > 0) {
        const uint64_t end = ld->startBlock + ld->blocksPerDrive;
        const uint64_t free = usable > end ? usable - end : 0;
        ld->blocksPerDrive += std::min<uint64_t>(free, free * std::min<uint8_t>(record.expansion, 100) / 100);
    }
    logLdEvent(c, evt::RECON_START, ld->targetId, CLASS_INFO,
               "Reconstruction started on VD " + std::to_string(ld->targetId));
    return FW_OK;
}

uint8_t reconInfo(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, false, status);
    if (ld == nullptr) return status;
    const LdOps& ops = cmdState(ctx.ctrl).ldOps[ld->targetId];
    std::vector<uint8_t> r(std::max<uint32_t>(ctx.data.size, 8), 0);
    r[0] = ld->targetId;
    r[1] = ops.recon.active ? 1 : 0;
    qvSetLe16(r.data(), 2, ops.recon.progress);
    ctx.replyBytes(r.data(), ctx.data.size);
    return FW_OK;
}

// The firmware's allowed operations of one logical drive (QV_DCMD_LD_ALLOWED_OPS) and of all (QV_DCMD_LD_ALL_ALLOWED_OPS),
// when the simulated firmware offers them.
uint32_t fwLdOps(Controller& c, const LogicalDrive& ld) {
    const LdOps& ops = cmdState(c).ldOps[ld.targetId];
    uint32_t bits = 1u << 5;
    if (!anyActive(ops) && ld.state == QV_LD_STATE_OPTIMAL) bits |= 1u << 0;
    if (!anyActive(ops) && ld.raidLevel != 0) bits |= 1u << 2;
    if (ops.cc.active || ops.bgi.active) bits |= 1u << 3;
    if (ops.fgi.active) bits |= 1u << 1;
    if (c.writeAtomicity) bits |= 1u << 31;
    return bits;
}

// The operations the state of one logical drive allows (bits 0 to 5), as a firmware without the
// allowed-operations feature answers the one-drive query: initialise when nothing runs on an
// optimal drive, check a redundant optimal or partially degraded one, cancel what runs, delete
// unless a foreground initialisation runs, and reconstruct a drive alone on its one array while
// nothing runs on it, none of its drives rebuilds and no reconstruction runs on the controller.
uint32_t ldOpsByState(Controller& c, const LogicalDrive& ld) {
    const LdOps& ops = cmdState(c).ldOps[ld.targetId];
    const bool none = !anyActive(ops);
    uint32_t bits = 0;
    if (ops.cc.active || ops.bgi.active) bits |= 1u << 3;
    if (ops.fgi.active) bits |= 1u << 1;
    if (none && ld.state == QV_LD_STATE_OPTIMAL) bits |= 1u << 0;
    if (none && (ld.state == QV_LD_STATE_OPTIMAL || ld.state == QV_LD_STATE_PARTIALLY_DEGRADED) && ld.raidLevel != 0)
        bits |= 1u << 2;
    if (!ops.fgi.active) bits |= 1u << 5;
    const size_t spans = std::min<size_t>(ld.arrays.size(), QV_MAX_SPANS);
    if (!none || ld.state == QV_LD_STATE_OFFLINE || spans > 1 || c.lds.size() >= QV_MAX_LD_LIST_ENTRIES) return bits;
    bool rebuilding = false;
    for (size_t s = 0; s < spans && !rebuilding; ++s) {
        const Array* a = findArray(c, ld.arrays[s]);
        if (a == nullptr) continue;
        const size_t slots = std::min<size_t>(a->drives.size(), QV_MAX_ARRAY_DRIVES);
        for (size_t k = 0; k < slots && !rebuilding; ++k) {
            const Drive* d = a->drives[k] == NO_DEVICE ? nullptr : findDrive(c, a->drives[k]);
            rebuilding = d != nullptr && d->fwState == QV_PD_STATE_REBUILD;
        }
    }
    if (rebuilding || spans == 0 || findArray(c, ld.arrays[0]) == nullptr) return bits;
    size_t sharing = 0;
    for (const LogicalDrive& other : c.lds) {
        if (cmdState(c).ldOps[other.targetId].recon.active) return bits;
        const size_t otherSpans = std::min<size_t>(other.arrays.size(), QV_MAX_SPANS);
        sharing += static_cast<size_t>(std::count(other.arrays.begin(), other.arrays.begin() + static_cast<std::ptrdiff_t>(otherSpans), ld.arrays[0]));
    }
    if (sharing == 1) bits |= 1u << 4;
    return bits;
}

uint8_t ldAllowedOps(DcmdContext& ctx) {
    const CmdState& state = cmdState(ctx.ctrl);
    if (state.ldAllowedOpsRefused) return FW_INVALID_OPCODE;
    uint8_t status;
    LogicalDrive* ld = addressedLd(ctx, false, status);
    if (ld == nullptr) return status;
    uint8_t r[4];
    qvSetLe32(r, 0, state.fwAllowedOps ? fwLdOps(ctx.ctrl, *ld) : ldOpsByState(ctx.ctrl, *ld));
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t allLdAllowedOps(DcmdContext& ctx) {
    if (!cmdState(ctx.ctrl).fwAllowedOps) return FW_INVALID_OPCODE;
    uint8_t r[1032] = {};
    qvSetLe32(r, 0, static_cast<uint32_t>(ctx.ctrl.lds.size()));
    for (const LogicalDrive& ld : ctx.ctrl.lds) qvSetLe32(r, 8 + 4 * size_t{ld.targetId}, fwLdOps(ctx.ctrl, ld));
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

const DcmdRow LD_ROWS[] = {
    {QV_DCMD_LD_GET_INFO, &ldInfo},    {QV_DCMD_LD_GET_PROPERTIES, &ldPropsGet},   {QV_DCMD_LD_SET_PROPERTIES, &ldPropsSet},    {QV_DCMD_LD_DELETE, &ldDelete},
    {QV_DCMD_LD_LOCATE_START, &ldLocateStart}, {QV_DCMD_LD_LOCATE_STOP, &ldLocateStop}, {QV_DCMD_LD_CC_START, &ccStart},   {QV_DCMD_LD_CC_STOP, &ccStop},
    {QV_DCMD_LD_GET_PROGRESS, &ldProgress}, {QV_DCMD_LD_INIT_START, &initStart},   {QV_DCMD_LD_INIT_STOP, &initStop},      {QV_DCMD_LD_RECON_START, &reconStart},
    {QV_DCMD_LD_RECON_INFO, &reconInfo},  {QV_DCMD_LD_ALLOWED_OPS, &ldAllowedOps}, {QV_DCMD_LD_ALL_ALLOWED_OPS, &allLdAllowedOps},
};
const DcmdRegistrar ldRegistrar(LD_ROWS);

}  // namespace

void startFastInit(Controller& c, uint8_t targetId) {
    cmdState(c).ldOps[targetId].fast = FastInit{true, firmwareTimeOf(c), 0};
    logLdEvent(c, evt::INIT_START_FAST, targetId, CLASS_INFO, "Fast initialization started on VD " + std::to_string(targetId));
    timedWorkStarted();
}

bool advanceFastInits(Controller& c) {
    if (!c.cmdState) return false;
    const uint32_t now = firmwareTimeOf(c);
    bool running = false;
    for (auto& [target, ops] : c.cmdState->ldOps) {
        FastInit& fast = ops.fast;
        if (!fast.active) continue;
        const uint64_t elapsed = now >= fast.started ? now - fast.started : 0;
        const uint64_t quarters = std::min<uint64_t>(4, elapsed * 4 / FAST_INIT_SECONDS);
        const std::string vd = "VD " + std::to_string(target);
        // The progress of each quarter passed, the last quarter's being the success.
        while (fast.quarters < quarters && fast.quarters < 3) {
            ++fast.quarters;
            logLdEvent(c, evt::INIT_PROGRESS, target, CLASS_INFO,
                       "Initialization progress on " + vd + " is " + std::to_string(25 * fast.quarters) + "%");
            Event& e = c.events.back();
            e.argType = ARGS_LD_PROG;
            qvSetLe16(e.args, 4, static_cast<uint16_t>(0x4000u * fast.quarters));
            qvSetLe16(e.args, 6, static_cast<uint16_t>(FAST_INIT_SECONDS * fast.quarters / 4));
        }
        if (quarters < 4) {
            running = true;
            continue;
        }
        fast = FastInit{};
        logLdEvent(c, evt::INIT_SUCCESSFUL, target, CLASS_INFO, "Initialization complete on " + vd);
    }
    return running;
}

bool advanceTimedOperations() {
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    bool running = false;
    const size_t count = model.controllers().size();
    for (size_t i = 0; i < count; ++i) {
        // A controller whose change is on its way to the disk moves on at the next tick, after it.
        if (model.writePending(i)) {
            running = true;
            continue;
        }
        running = advanceFastInits(*model.controller(static_cast<uint32_t>(i))) || running;
    }
    // What could not be kept is taken back and moves on again at the next tick.
    if (!model.saveState(std::move(lock))) running = true;
    return running;
}

}  // namespace drovsim
