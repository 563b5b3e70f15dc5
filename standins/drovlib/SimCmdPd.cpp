// Physical drive commands of the simulated firmware: drive information, state changes,
// missing drives, rebuild with progress, locate, hot spares, removal and format.
#include <algorithm>
#include <cstring>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

constexpr uint8_t SCSI_TYPE_DISK = 0x00;
constexpr uint8_t SCSI_TYPE_ENCLOSURE = 0x0D;

// The drive reference is a little-endian device id followed by a little-endian sequence number:
// mailbox bytes 05 00 03 00 name device 5 at sequence number 3.
uint16_t mboxDevice(const DcmdContext& ctx) { return qvLe16(ctx.mbox, 0); }
uint16_t mboxSeq(const DcmdContext& ctx) { return qvLe16(ctx.mbox, 2); }

// The drive the mailbox names with a matching sequence number, or null.
Drive* addressedDrive(DcmdContext& ctx, uint8_t& status) {
    // The id is looked up before the sequence number is compared, so an unknown drive and a stale
    // reference give different statuses. Both failures return null and each path sets status,
    // which is why callers declare it uninitialised and return it as it stands when the result is
    // null.
    Drive* d = findDrive(ctx.ctrl, mboxDevice(ctx));
    if (d == nullptr) {
        status = FW_DEVICE_NOT_FOUND;
        return nullptr;
    }
    if (d->seqNum != mboxSeq(ctx)) {
        status = FW_INVALID_PARAMETER;
        return nullptr;
    }
    status = FW_OK;
    return d;
}

// Expects r zeroed by the caller, since fields without a value here are left alone. Vendor,
// product and revision go to bytes 8, 16 and 32, as in standard SCSI INQUIRY data.
void fillEnclosureDevice(const Controller& c, const Enclosure& e, _QV_PD_INFO& r) {
    r.deviceId = e.deviceId;
    r.seqNum = 1;
    r.inquiryData[0] = SCSI_TYPE_ENCLOSURE;
    putText(r.inquiryData, 8, 8, e.vendor);
    putText(r.inquiryData, 16, 16, e.product);
    putText(r.inquiryData, 32, 4, "0001");
    r.scsiDevType = SCSI_TYPE_ENCLOSURE;
    r.pathCount = 1;
    r.pathSasAddr[0] = e.sasAddress;
    r.pathConnectorIndex[0] = e.connector;
    r.pathConnectorIndex[1] = e.secondConnector;
    // 0xFF stands for no second connector, and it is still written to the index above, so readers
    // should go by pathCount.
    if (e.secondConnector != 0xFF) r.pathCount = 2;
    r.enclDeviceId = e.deviceId;
    r.enclIndex = e.index;
    r.slotNumber = e.connector;
    r.enclPosition = e.position;
    r.partnerDeviceId = NO_DEVICE;
}

// Only the device id is read, not the sequence number, so a caller can use this to learn the
// seqNum that addressedDrive demands. Drives and enclosures are looked up under the same id: a
// drive is tried first, then the enclosures, and the id is unknown only when both fail.
uint8_t pdInfo(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    const uint16_t id = mboxDevice(ctx);
    _QV_PD_INFO r{};
    const Drive* d = findDrive(c, id);
    if (d == nullptr) {
        for (const Enclosure& e : c.enclosures) {
            if (e.deviceId != id) continue;
            fillEnclosureDevice(c, e, r);
            ctx.replyBytes(&r, sizeof r);
            return FW_OK;
        }
        return FW_DEVICE_NOT_FOUND;
    }
    CmdState& s = cmdState(c);
    r.deviceId = d->deviceId;
    r.seqNum = d->seqNum;
    r.inquiryData[0] = SCSI_TYPE_DISK;
    putText(r.inquiryData, 8, 8, d->vendor);
    putText(r.inquiryData, 16, 16, d->product);
    putText(r.inquiryData, 32, 4, d->revision);
    putText(r.inquiryData, 36, 20, d->serial);
    // Page 0x83 with one NAA designator: the drive's SAS address.
    r.vpdPage83[1] = 0x83;
    // The page length 12 is the 4-byte designator header plus the 8-byte address. The designator
    // starts at byte 4 with binary code set (1), type NAA (3) and length 8, so the address lands
    // at byte 8, most significant byte first.
    r.vpdPage83[3] = 12;
    r.vpdPage83[4] = 0x01;
    r.vpdPage83[5] = 0x03;
    r.vpdPage83[7] = 8;
    putBe64(r.vpdPage83, 8, d->sasAddress);
    r.scsiDevType = SCSI_TYPE_DISK;
    r.connectedPortBitmap = d->portBitmap;
    r.deviceSpeed = 0x0A;
    r.fwState = d->fwState;
    // Indexing creates an idle entry for a drive that has had no operation yet, so the flags below
    // read as inactive for it.
    const PdOps& ops = s.pdOps[d->deviceId];
    r.disabledForRemoval = ops.preparedForRemoval ? 1 : 0;
    r.linkSpeed = 0x0A;
    // The base value tells SATA from the rest and the bits are added independently: a SATA hot
    // spare outside any array gives 0x3000 | 0x0008 = 0x3008, and a non-SATA array member gives
    // 0x2002.
    uint16_t ddf = d->sata ? 0x3000 : 0x2000;
    if (arrayOfDrive(c, d->deviceId) != nullptr) ddf |= 0x0002;
    if (d->fwState == QV_PD_STATE_HOT_SPARE) ddf |= 0x0008;
    if (isForeignDrive(c, d->deviceId)) ddf |= 0x0010;
    r.ddfState = ddf;
    r.pathCount = d->secondPath != 0 ? 2 : 1;
    r.pathConnectorIndex[0] = 0;
    // The index 0xFF marks an absent second path, matching a pathCount of 1.
    r.pathConnectorIndex[1] = d->secondPath != 0 ? 1 : 0xFF;
    r.pathSasAddr[0] = d->sasAddress;
    r.pathSasAddr[1] = d->secondPath;
    r.pathBrokenBits = d->brokenPaths;
    r.rawSize = d->rawBlocks;
    r.nonCoercedSize = d->rawBlocks;
    r.coercedSize = d->coercedBlocks;
    r.enclDeviceId = d->enclDeviceId;
    r.enclIndex = 0;
    r.slotNumber = d->slot;
    // progress[]: rebuild, patrol read, clear, each {progress, elapsed seconds}.
    const OpProgress* running[3] = {&ops.rebuild, &ops.patrol, &ops.clear};
    uint8_t active = 0;
    // Bit i of the mask belongs to progress[2i] and progress[2i + 1]. With patrol read and clear
    // running the mask is 0x06, the patrol read fills entries 2 and 3, the clear fills 4 and 5,
    // and the rebuild's pair stays zero.
    for (size_t i = 0; i < 3; ++i) {
        if (!running[i]->active) continue;
        active = static_cast<uint8_t>(active | (1u << i));
        r.progress[2 * i] = running[i]->progress;
        r.progress[2 * i + 1] = running[i]->elapsed;
    }
    // Copyback has no pair of its own. It is written after the loop, so its figures replace
    // whatever the rebuild left there, and a reader needs bit 3 to tell which operation they
    // belong to.
    if (ops.copyback.active) {  // bit 3, in the rebuild's pair
        active = static_cast<uint8_t>(active | 0x08);
        r.progress[0] = ops.copyback.progress;
        r.progress[1] = ops.copyback.elapsed;
    }
    r.progressActive = active;
    r.enclPosition = d->enclPosition;
    r.partnerDeviceId = NO_DEVICE;
    r.mediaType = d->mediaType;
    r.temperature = d->temperature;
    r.emulatedBlockSize = d->emulatedBlockSize;
    if (c.dlc) r.capabilityBits |= 0x80;  // the drive supports DLC
    // A 512-byte block is reported as 0, while another size such as 4096 is reported as it is.
    r.blockSize = d->blockSize == 512 ? 0 : d->blockSize;
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

// State changes the firmware allows through 0x02030100.
bool allowedTransition(uint16_t from, uint16_t to, bool inArray) {
    // Good and bad change into each other whether or not the drive is in an array; the other three
    // targets need array membership. FAILED can go to ONLINE but not to OFFLINE. HOT_SPARE,
    // REBUILD and COPYBACK are neither accepted as a target nor listed as a source, so a drive in
    // one of them leaves it by other commands.
    switch (to) {
        case QV_PD_STATE_UNCONFIGURED_GOOD: return from == QV_PD_STATE_UNCONFIGURED_BAD;
        case QV_PD_STATE_UNCONFIGURED_BAD: return from == QV_PD_STATE_UNCONFIGURED_GOOD;
        case QV_PD_STATE_OFFLINE:
        case QV_PD_STATE_FAILED: return inArray && (from == QV_PD_STATE_ONLINE || from == QV_PD_STATE_OFFLINE);
        case QV_PD_STATE_ONLINE: return inArray && (from == QV_PD_STATE_OFFLINE || from == QV_PD_STATE_FAILED);
        default: return false;
    }
}

uint8_t pdSetState(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    const uint16_t to = qvLe16(ctx.mbox, 4);
    // Asking for the state the drive already has succeeds at once, without an event and without
    // the transition check. A hot spare asked to be a hot spare is therefore accepted, although
    // allowedTransition would refuse it.
    if (to == d->fwState) return FW_OK;
    if (!allowedTransition(d->fwState, to, arrayOfDrive(ctx.ctrl, d->deviceId) != nullptr)) return FW_INVALID_PARAMETER;
    changePdState(ctx.ctrl, *d, to);
    return FW_OK;
}

uint8_t pdMarkMissing(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    Array* a = arrayOfDrive(ctx.ctrl, d->deviceId);
    // An online or rebuilding member has to be taken offline or failed first, so a drive in use
    // can't be pulled out of its array here.
    if (a == nullptr || (d->fwState != QV_PD_STATE_OFFLINE && d->fwState != QV_PD_STATE_FAILED))
        return FW_INVALID_PARAMETER;
    // The row is emptied, not erased, so the other members keep their row numbers and
    // pdReplaceMissing can address the gap: members 4, 5, 6 without 5 become 4, NO_DEVICE, 6, with
    // row 1 open. It happens before changePdState so the logical drive states are recomputed after
    // the drive has left.
    std::replace(a->drives.begin(), a->drives.end(), d->deviceId, NO_DEVICE);
    // A failed drive stays marked as bad and must be made good through pdSetState before
    // pdReplaceMissing or makeSpare will take it; an offline one is good at once.
    changePdState(ctx.ctrl, *d, d->fwState == QV_PD_STATE_FAILED ? QV_PD_STATE_UNCONFIGURED_BAD
                                                               : QV_PD_STATE_UNCONFIGURED_GOOD);
    return FW_OK;
}

uint8_t pdReplaceMissing(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    // Mailbox bytes 4 and 5 hold the array number and byte 6 the row to fill.
    Array* a = findArrayMutable(ctx.ctrl, qvLe16(ctx.mbox, 4));
    const uint8_t row = ctx.mbox[6];
    // The null test and the row bound come first because the later tests depend on them. The row
    // must be an open one, and the drive must be at least as large as the array's usable size per
    // drive; an equal size is enough.
    if (a == nullptr || row >= a->drives.size() || a->drives[row] != NO_DEVICE ||
        d->fwState != QV_PD_STATE_UNCONFIGURED_GOOD || d->coercedBlocks < arrayUsable(ctx.ctrl, *a)) {
        return FW_INVALID_PARAMETER;
    }
    // Without the stored size, arrayUsable would follow whichever members are left. If a 200-block
    // drive joins a 100-block one and the smaller later goes missing, the minimum would grow to
    // 200; the stored 100 stays in force.
    cmdState(ctx.ctrl).arrayUsable[a->ref] = arrayUsable(ctx.ctrl, *a);  // keep the array's size
    a->drives[row] = d->deviceId;
    // The new member enters offline, which is one of the states pdRebuildStart accepts; the
    // rebuild is a separate command.
    changePdState(ctx.ctrl, *d, QV_PD_STATE_OFFLINE);
    return FW_OK;
}

uint8_t pdRebuildStart(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    if (arrayOfDrive(ctx.ctrl, d->deviceId) == nullptr ||
        (d->fwState != QV_PD_STATE_OFFLINE && d->fwState != QV_PD_STATE_FAILED)) {
        return FW_INVALID_PARAMETER;
    }
    // The state is set directly, not through changePdState, so the log gets a rebuild start event
    // and no state change event. It must be set before the logical drive states are recomputed.
    d->fwState = QV_PD_STATE_REBUILD;
    recomputeLdStates(ctx.ctrl);
    // The whole record is replaced, so figures of an earlier run don't carry over. From here
    // stepPdOps advances it, as pdProgress is read.
    cmdState(ctx.ctrl).pdOps[d->deviceId].rebuild = OpProgress{true, 0, 0};
    logPdEvent(ctx.ctrl, evt::PD_RBLD_START, d->deviceId, CLASS_INFO, "Rebuild started on PD " + std::to_string(d->deviceId));
    return FW_OK;
}

uint8_t pdRebuildStop(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    PdOps& ops = cmdState(ctx.ctrl).pdOps[d->deviceId];
    // The running operation decides, not the drive's state: with no active rebuild the command is
    // refused.
    if (!ops.rebuild.active) return FW_INVALID_PARAMETER;
    ops.rebuild = OpProgress{};
    // The drive goes offline whatever it was before the rebuild: one that was FAILED when the
    // rebuild started ends up OFFLINE after the stop.
    d->fwState = QV_PD_STATE_OFFLINE;
    recomputeLdStates(ctx.ctrl);
    logPdEvent(ctx.ctrl, evt::PD_RBLD_ABORT_BY_USER, d->deviceId, CLASS_WARNING,
               "Rebuild aborted by user on PD " + std::to_string(d->deviceId));
    return FW_OK;
}

// _QV_PD_PROGRESS: active bits at 0; rebuild, patrol read and clear progress / elapsed pairs at
// 4, 8 and 12, a copyback (bit 3) in the rebuild's pair. Each read moves the drive's running
// operations one step.
uint8_t pdProgress(DcmdContext& ctx) {
    const uint16_t id = mboxDevice(ctx);
    if (findDrive(ctx.ctrl, id) == nullptr) return FW_DEVICE_NOT_FOUND;
    // The step comes before the figures are copied, so the first read after a start already shows
    // 0x4000. The next reads show 0x8000 and 0xC000, and the fourth finishes the operation and
    // shows its active bit clear.
    stepPdOps(ctx.ctrl, id);
    const PdOps& ops = cmdState(ctx.ctrl).pdOps[id];
    uint8_t r[32] = {};
    const OpProgress* list[3] = {&ops.rebuild, &ops.patrol, &ops.clear};
    for (int i = 0; i < 3; ++i) {
        if (!list[i]->active) continue;
        r[0] = static_cast<uint8_t>(r[0] | (1u << i));
        // Each operation takes four bytes, progress first and elapsed seconds two bytes later: for
        // the clear, i = 2, that is offsets 12 and 14.
        qvSetLe16(r, 4 + 4 * i, list[i]->progress);
        qvSetLe16(r, 6 + 4 * i, list[i]->elapsed);
    }
    if (ops.copyback.active) {
        r[0] = static_cast<uint8_t>(r[0] | 0x08);
        qvSetLe16(r, 4, ops.copyback.progress);
        qvSetLe16(r, 6, ops.copyback.elapsed);
    }
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t pdLocate(DcmdContext& ctx, bool on) {
    const uint16_t id = mboxDevice(ctx);
    // The lookup also keeps the indexing below from creating operation state for an id that names
    // no drive.
    if (findDrive(ctx.ctrl, id) == nullptr) return FW_DEVICE_NOT_FOUND;
    cmdState(ctx.ctrl).pdOps[id].locate = on;
    return FW_OK;
}
uint8_t pdLocateStart(DcmdContext& ctx) { return pdLocate(ctx, true); }
uint8_t pdLocateStop(DcmdContext& ctx) { return pdLocate(ctx, false); }

// The spare record (_QV_SPARE): type bit 0 makes it dedicated to the arrays it lists.
uint8_t makeSpare(DcmdContext& ctx) {
    // The drive reference arrives in the data buffer instead of the mailbox, so addressedDrive
    // can't be used and the checks are made here. The size is tested before the record is copied
    // out.
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < sizeof(_QV_SPARE)) return FW_INVALID_PARAMETER;
    _QV_SPARE r;
    std::memcpy(&r, ctx.data.data, sizeof r);
    Controller& c = ctx.ctrl;
    Drive* d = findDrive(c, r.deviceId);
    if (d == nullptr) return FW_DEVICE_NOT_FOUND;
    // A drive that is already a spare fails the state test, so it isn't listed twice.
    if (d->seqNum != r.seqNum || d->fwState != QV_PD_STATE_UNCONFIGURED_GOOD) return FW_INVALID_PARAMETER;
    Spare spare;
    spare.deviceId = d->deviceId;
    if (r.spareType & 0x01) {
        // arrayCount comes from the caller, so it is capped to keep the loop within the record's
        // list of arrays.
        const size_t count = std::min<size_t>(r.arrayCount, QV_MAX_SPARE_ARRAYS);
        for (size_t i = 0; i < count; ++i) {
            const uint16_t ref = r.arrayRef[i];
            // Nothing has been changed on the controller yet, so one unknown array refuses the
            // whole request and leaves no partial spare.
            if (findArray(c, ref) == nullptr) return FW_INVALID_PARAMETER;
            spare.arrays.push_back(ref);
        }
        // An empty list means a global spare everywhere else, so a dedicated request naming no
        // array must be refused or it would silently become global.
        if (spare.arrays.empty()) return FW_INVALID_PARAMETER;
    }
    c.spares.push_back(spare);
    d->fwState = QV_PD_STATE_HOT_SPARE;
    const bool dedicated = !spare.arrays.empty();
    logPdEvent(c, dedicated ? evt::SPARE_DEDICATED_CREATED : evt::SPARE_GLOBAL_CREATED, d->deviceId, CLASS_INFO,
               std::string(dedicated ? "Dedicated" : "Global") + " Hot Spare created on PD " +
                   std::to_string(d->deviceId));
    return FW_OK;
}

uint8_t removeSpare(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    Controller& c = ctx.ctrl;
    auto it = std::find_if(c.spares.begin(), c.spares.end(), [&](const Spare& s) { return s.deviceId == d->deviceId; });
    if (it == c.spares.end()) return FW_INVALID_PARAMETER;
    // Read before the erase, which invalidates the iterator; the event below still needs to know
    // which kind of spare it was.
    const bool dedicated = !it->arrays.empty();
    c.spares.erase(it);
    d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
    logPdEvent(c, dedicated ? evt::SPARE_DEDICATED_DISABLED : evt::SPARE_GLOBAL_DISABLED, d->deviceId, CLASS_INFO,
               std::string(dedicated ? "Dedicated" : "Global") + " Hot Spare disabled on PD " +
                   std::to_string(d->deviceId));
    return FW_OK;
}

uint8_t prepareRemoval(DcmdContext& ctx, bool on) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    // Only preparing is restricted. Undoing is accepted in any state, even when the drive wasn't
    // prepared. The flag shows up as disabledForRemoval in pdInfo.
    if (on && (d->fwState == QV_PD_STATE_ONLINE || d->fwState == QV_PD_STATE_REBUILD)) return FW_INVALID_PARAMETER;
    cmdState(ctx.ctrl).pdOps[d->deviceId].preparedForRemoval = on;
    return FW_OK;
}
uint8_t pdPrepareRemoval(DcmdContext& ctx) { return prepareRemoval(ctx, true); }
uint8_t pdUndoRemoval(DcmdContext& ctx) { return prepareRemoval(ctx, false); }

uint8_t pdFormat(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    PdOps& ops = cmdState(ctx.ctrl).pdOps[d->deviceId];
    // A second start while a clear is running is refused, so it can't reset the progress.
    if (d->fwState != QV_PD_STATE_UNCONFIGURED_GOOD || ops.clear.active) return FW_INVALID_PARAMETER;
    // The drive keeps its UNCONFIGURED_GOOD state during the clear; only this record shows that it
    // is running.
    ops.clear = OpProgress{true, 0, 0};
    logPdEvent(ctx.ctrl, evt::PD_CLEAR_STARTED, d->deviceId, CLASS_INFO, "Clear started on PD " + std::to_string(d->deviceId));
    return FW_OK;
}

uint8_t pdFormatAbort(DcmdContext& ctx) {
    uint8_t status;
    Drive* d = addressedDrive(ctx, status);
    if (d == nullptr) return status;
    PdOps& ops = cmdState(ctx.ctrl).pdOps[d->deviceId];
    if (!ops.clear.active) return FW_INVALID_PARAMETER;
    // Resetting the record also discards progress, so a later format starts from zero. The drive's
    // state needs no change because the clear never altered it.
    ops.clear = OpProgress{};
    logPdEvent(ctx.ctrl, evt::PD_CLEAR_ABORTED, d->deviceId, CLASS_WARNING, "Clear aborted on PD " + std::to_string(d->deviceId));
    return FW_OK;
}

// The firmware's own allowed-operations answer, when the simulated firmware offers it; bit 26
// marks that the drive reports SMART data, bit 12 that an unconfigured good drive may be formatted.
uint8_t pdAllowedOps(DcmdContext& ctx) {
    // This test comes before the lookup, so firmware without the command answers invalid opcode
    // even for an unknown drive.
    if (!cmdState(ctx.ctrl).fwAllowedOps) return FW_INVALID_OPCODE;
    const Drive* d = findDrive(ctx.ctrl, mboxDevice(ctx));
    if (d == nullptr) return FW_DEVICE_NOT_FOUND;
    // Every drive starts from 0x04000800. An unconfigured good one adds 0x1028, giving 0x04001828,
    // and a hot spare adds 0x40, giving 0x04000840.
    uint32_t ops = 1u << 26 | 1u << 11;
    if (d->fwState == QV_PD_STATE_UNCONFIGURED_GOOD) ops |= 1u << 5 | 1u << 3 | 1u << 12;
    if (d->fwState == QV_PD_STATE_HOT_SPARE) ops |= 1u << 6;
    uint8_t r[4];
    qvSetLe32(r, 0, ops);
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

const DcmdRow PD_ROWS[] = {
    {0x02020000, &pdInfo},          {0x02030100, &pdSetState},      {0x02080100, &pdMarkMissing},
    {0x02080200, &pdReplaceMissing}, {0x02040100, &pdRebuildStart}, {0x02040200, &pdRebuildStop},
    {0x02060000, &pdProgress},      {0x02070100, &pdLocateStart},   {0x02070200, &pdLocateStop},
    {0x04040000, &makeSpare},       {0x04050000, &removeSpare},     {0x02090100, &pdPrepareRemoval},
    {0x02090200, &pdUndoRemoval},   {0x02050100, &pdFormat},        {0x02050200, &pdFormatAbort},
    {0x020A0000, &pdAllowedOps},
};
// Constructed during static initialisation with the table above, so a handler becomes a command
// through its row there.
const DcmdRegistrar pdRegistrar(PD_ROWS);

}  // namespace

// The results are string literals, never null, and need no freeing. They go into the event text
// built by changePdState, so altering one alters the log.
const char* pdStateName(uint16_t s) {
    switch (s) {
        case QV_PD_STATE_UNCONFIGURED_GOOD: return "UNCONFIGURED_GOOD";
        case QV_PD_STATE_UNCONFIGURED_BAD: return "UNCONFIGURED_BAD";
        case QV_PD_STATE_HOT_SPARE: return "HOT SPARE";
        case QV_PD_STATE_OFFLINE: return "OFFLINE";
        case QV_PD_STATE_FAILED: return "FAILED";
        case QV_PD_STATE_REBUILD: return "REBUILD";
        case QV_PD_STATE_ONLINE: return "ONLINE";
        case QV_PD_STATE_COPYBACK: return "COPYBACK";
        default: return "UNKNOWN";
    }
}

// The old state is saved first because the event text and arguments need it. The new one is stored
// before logging, since logPdEvent reads it from the drive. Logical drive states are recomputed in
// between, so callers must have finished their array changes before calling.
void changePdState(Controller& c, Drive& d, uint16_t to) {
    const uint16_t from = d.fwState;
    d.fwState = to;
    recomputeLdStates(c);
    logPdEvent(c, evt::PD_STATE_CHANGE, d.deviceId, to == QV_PD_STATE_FAILED ? CLASS_CRITICAL : CLASS_INFO,
               "State change on PD " + std::to_string(d.deviceId) + " from " + pdStateName(from) + " to " +
                   pdStateName(to));
    // The old state goes at argument offset 4, beside the new state that logPdEvent wrote at 8.
    // This relies on the event just logged still being the last one.
    qvSetLe32(c.events.back().args, 4, from);
}

}  // namespace drovsim
