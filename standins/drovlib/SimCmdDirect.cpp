// Direct firmware commands the card library has no command of its own for, which the provider
// sends through the library's pass-through: lock-key handling and secure erase, copyback (its
// rules in SimCmdCopyback.cpp), the GUID list, the SSD cache's logical drives, suspend and resume
// of background work (the operation held where it is until it is resumed), drive power states,
// SMART and NVDRAM reads, the battery pack's manufacturing data and the SAS connectors.
// The simulated firmware checks that the addressed objects exist and keeps only what a later
// read returns (the cache list, the key identifier, a paused operation).
#include <algorithm>
#include <cstring>
#include <string>

#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/Opcodes.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

constexpr uint8_t FW_NO_BATTERY = 0x22;
constexpr uint8_t FW_SEQUENCE_OUT_OF_SYNC = 0x04;

// Key-creation record: the key identifier at 108, 256 bytes.
constexpr size_t KEY_ID_OFFSET = 108;
constexpr size_t KEY_ID_SIZE = 256;
constexpr size_t KEY_CREATION_SIZE = 364;

bool driveExists(DcmdContext& ctx, uint16_t deviceId) { return findDrive(ctx.ctrl, deviceId) != nullptr; }
bool ldExists(DcmdContext& ctx, uint8_t targetId) { return findLd(ctx.ctrl, targetId) != nullptr; }

uint8_t directAccepted(DcmdContext&) { return FW_OK; }

// Creation (mailbox byte 0 = 0) keeps the key identifier; replacement (4) keeps the one it had.
uint8_t directCreateKey(DcmdContext& ctx) {
    if (ctx.data.size < KEY_CREATION_SIZE) return FW_INVALID_PARAMETER;
    if (ctx.mbox[0] == 0) {
        const char* id = reinterpret_cast<const char*>(ctx.data.data + KEY_ID_OFFSET);
        cmdState(ctx.ctrl).securityKeyId.assign(id, strnlen(id, KEY_ID_SIZE));
    }
    return FW_OK;
}

uint8_t directDisableSecurity(DcmdContext& ctx) {
    cmdState(ctx.ctrl).securityKeyId.clear();
    return FW_OK;
}

uint8_t directKeyId(DcmdContext& ctx) {
    const std::string& id = cmdState(ctx.ctrl).securityKeyId;
    uint8_t out[KEY_ID_SIZE] = {};
    std::memcpy(out, id.data(), std::min(id.size(), KEY_ID_SIZE - 1));
    ctx.replyBytes(out, sizeof out);
    return FW_OK;
}

// Commands naming a drive by the u32 (or u16 reference word) at mailbox byte 0.
uint8_t directDriveCommand(DcmdContext& ctx) {
    return driveExists(ctx, static_cast<uint16_t>(ctx.mboxU32(0))) ? FW_OK : FW_DEVICE_NOT_FOUND;
}

// Commands naming a logical drive by its target id at mailbox byte 0.
uint8_t directLdCommand(DcmdContext& ctx) { return ldExists(ctx, ctx.mbox[0]) ? FW_OK : FW_DEVICE_NOT_FOUND; }

// Suspend and resume of background operations. The flag (mailbox byte 4; byte 0 for the patrol
// read, which has no reference word) is 0 for a suspend and 1 for a resume. A suspend holds an
// operation that runs where it is (it stays active, its progress and elapsed time do not move); a
// resume lets a paused one go on. Anything else (a suspend of an operation that does not run or
// is paused already, a resume of one that is not paused) is refused with FW_WRONG_STATE and
// changes nothing. Each accepted request is logged with the operation's own event.
constexpr uint8_t FLAG_SUSPEND = 0;
constexpr uint8_t FLAG_RESUME = 1;

// One kind of operation that can pause: its events and the name its event texts give it.
struct PauseKind {
    uint16_t suspended;
    uint16_t resumed;
    const char* name;
};
constexpr PauseKind CC_PAUSE{evt::CC_SUSPENDED, evt::CC_RESUMED, "Consistency Check"};
constexpr PauseKind BGI_PAUSE{evt::BGI_SUSPENDED, evt::BGI_RESUMED, "Background Initialization"};
constexpr PauseKind RECON_PAUSE{evt::RECON_SUSPENDED, evt::RECON_RESUME, "Reconstruction"};
constexpr PauseKind REBUILD_PAUSE{evt::PD_RBLD_SUSPENDED, evt::PD_RBLD_RESUME, "Rebuild"};
constexpr PauseKind COPYBACK_PAUSE{evt::COPYBACK_SUSPENDED, evt::COPYBACK_RESUME, "Copyback"};
constexpr PauseKind PATROL_PAUSE{evt::PR_PAUSE, evt::PR_RESUME, "Patrol Read"};

// Pauses or resumes, as the flag asks, an operation that is `active` and `paused` as given;
// FW_OK when it did.
uint8_t pauseOrResume(bool active, bool& paused, uint8_t flag) {
    if (flag != FLAG_SUSPEND && flag != FLAG_RESUME) return FW_INVALID_PARAMETER;
    const bool resume = flag == FLAG_RESUME;
    if (!active || paused != resume) return FW_WRONG_STATE;
    paused = !resume;
    return FW_OK;
}
// The same of `op`; null: nothing of the kind was ever run there.
uint8_t pauseOrResume(OpProgress* op, uint8_t flag) {
    bool never = false;
    return op == nullptr ? pauseOrResume(false, never, flag) : pauseOrResume(op->active, op->paused, flag);
}

std::string pauseText(const PauseKind& kind, uint8_t flag, const std::string& where) {
    return std::string(kind.name) + (flag == FLAG_RESUME ? " resumed" : " suspended") + where;
}

// A logical drive's operation: target id at mailbox byte 0, its sequence number at 2. The check's
// command addresses the logical drive's consistency check, or its background initialisation when
// no check runs on it (the two never run together).
uint8_t ldSuspendResume(DcmdContext& ctx, bool check) {
    const LogicalDrive* ld = findLd(ctx.ctrl, ctx.mbox[0]);
    if (ld == nullptr) return FW_DEVICE_NOT_FOUND;
    if (qvLe16(ctx.mbox + 2) != ld->seqNum) return FW_SEQUENCE_OUT_OF_SYNC;
    CmdState& s = cmdState(ctx.ctrl);
    auto it = s.ldOps.find(ld->targetId);  // a refusal leaves the state as it was, no entry added
    LdOps* ops = it == s.ldOps.end() ? nullptr : &it->second;
    const bool background = check && ops != nullptr && !ops->cc.active && ops->bgi.active;
    const PauseKind& kind = !check ? RECON_PAUSE : background ? BGI_PAUSE : CC_PAUSE;
    OpProgress* op = ops == nullptr ? nullptr : !check ? &ops->recon : background ? &ops->bgi : &ops->cc;
    const uint8_t status = pauseOrResume(op, ctx.mbox[4]);
    if (status == FW_OK)
        logLdEvent(ctx.ctrl, ctx.mbox[4] == FLAG_RESUME ? kind.resumed : kind.suspended, ld->targetId, CLASS_INFO,
                   pauseText(kind, ctx.mbox[4], " on VD " + std::to_string(ld->targetId)));
    return status;
}
uint8_t directCcSuspendResume(DcmdContext& ctx) { return ldSuspendResume(ctx, true); }
uint8_t directReconSuspendResume(DcmdContext& ctx) { return ldSuspendResume(ctx, false); }

// A drive's rebuild, or the copyback onto it: device id at mailbox byte 0, its sequence number
// at 2. The events name the drive (the copyback's destination), as the copyback's job is found.
uint8_t pdSuspendResume(DcmdContext& ctx, OpProgress PdOps::*which, const PauseKind& kind) {
    const Drive* d = findDrive(ctx.ctrl, qvLe16(ctx.mbox));
    if (d == nullptr) return FW_DEVICE_NOT_FOUND;
    if (qvLe16(ctx.mbox + 2) != d->seqNum) return FW_SEQUENCE_OUT_OF_SYNC;
    CmdState& s = cmdState(ctx.ctrl);
    auto it = s.pdOps.find(d->deviceId);
    const uint8_t status = pauseOrResume(it == s.pdOps.end() ? nullptr : &(it->second.*which), ctx.mbox[4]);
    if (status == FW_OK)
        logPdEvent(ctx.ctrl, ctx.mbox[4] == FLAG_RESUME ? kind.resumed : kind.suspended, d->deviceId, CLASS_INFO,
                   pauseText(kind, ctx.mbox[4], " on PD " + std::to_string(d->deviceId)));
    return status;
}
uint8_t directRebuildSuspendResume(DcmdContext& ctx) { return pdSuspendResume(ctx, &PdOps::rebuild, REBUILD_PAUSE); }
uint8_t directCopybackSuspendResume(DcmdContext& ctx) { return pdSuspendResume(ctx, &PdOps::copyback, COPYBACK_PAUSE); }

// The controller's patrol read (state 2 while it is active, paused or not).
uint8_t directPatrolSuspendResume(DcmdContext& ctx) {
    const uint8_t flag = ctx.mbox[0];
    CmdState& s = cmdState(ctx.ctrl);
    const uint8_t status = pauseOrResume(s.prState == 2, s.prPaused, flag);
    if (status == FW_OK)
        logCtrlEvent(ctx.ctrl, flag == FLAG_RESUME ? PATROL_PAUSE.resumed : PATROL_PAUSE.suspended, LOCALE_CTRL,
                     pauseText(PATROL_PAUSE, flag, ""));
    return status;
}

// Copyback: destination reference at mailbox 0, source at 4; the low 16 bits name the drives.
uint8_t directCopyback(DcmdContext& ctx) {
    return startCopyback(ctx.ctrl, static_cast<uint16_t>(ctx.mboxU32(0)), static_cast<uint16_t>(ctx.mboxU32(4)));
}

// GUID list: count at 4, 32-byte entries from 8 (target id at 0, 24 GUID bytes from 4).
uint8_t directGuidList(DcmdContext& ctx) {
    uint8_t out[2056] = {};
    uint32_t count = 0;
    for (const LogicalDrive& ld : ctx.ctrl.lds) {
        if (count == 64) break;
        uint8_t* entry = out + 8 + 32 * count++;
        entry[0] = ld.targetId;
        for (int i = 0; i < 8; ++i) entry[4 + i] = static_cast<uint8_t>(ctx.ctrl.sasAddress >> (56 - 8 * i));
        entry[12] = ld.targetId;
        std::memset(entry + 13, 0xFF, 15);  // unused GUID bytes read 0xFF
    }
    qvSetLe32(out, 4, count);
    ctx.replyBytes(out, sizeof out);
    return FW_OK;
}

// SSD cache list: size at 0, count at 4, one target id per byte from 11.
constexpr size_t SSCD_HEAD = 11;
constexpr size_t SSCD_PLACES = 65;

uint8_t directSscdGet(DcmdContext& ctx) {
    const std::vector<uint8_t>& ids = cmdState(ctx.ctrl).sscdTargets;
    uint8_t out[SSCD_HEAD + SSCD_PLACES] = {};
    qvSetLe32(out, 0, static_cast<uint32_t>(ids.size() + SSCD_HEAD));
    qvSetLe32(out, 4, static_cast<uint32_t>(ids.size()));
    std::copy(ids.begin(), ids.end(), out + SSCD_HEAD);
    ctx.replyBytes(out, sizeof out);
    return FW_OK;
}

uint8_t directSscdSet(DcmdContext& ctx) {
    if (ctx.data.size < SSCD_HEAD) return FW_INVALID_PARAMETER;
    const uint32_t count = qvLe32(ctx.data.data + 4);
    if (count > SSCD_PLACES || SSCD_HEAD + count > ctx.data.size) return FW_INVALID_PARAMETER;
    std::vector<uint8_t> ids(ctx.data.data + SSCD_HEAD, ctx.data.data + SSCD_HEAD + count);
    for (uint8_t id : ids)
        if (!ldExists(ctx, id)) return FW_INVALID_PARAMETER;
    cmdState(ctx.ctrl).sscdTargets = ids;
    return FW_OK;
}

// Power state list: count at 4, u16 device ids from 10; the count written back is the number
// of drives the firmware knows.
uint8_t directSpinUp(DcmdContext& ctx) {
    if (ctx.data.size < 140) return FW_INVALID_PARAMETER;
    const uint32_t count = std::min<uint32_t>(qvLe32(ctx.data.data + 4), 65);
    uint32_t handled = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (driveExists(ctx, qvLe16(ctx.data.data + 10 + 2 * i))) ++handled;
    qvSetLe32(ctx.data.data, 4, handled);
    return FW_OK;
}

// Logical drive SMART: byte 4 non-rotational when every drive of the logical drive is solid
// state, u64 at 16 the data written by the host in GB.
uint8_t directLdSmart(DcmdContext& ctx) {
    const LogicalDrive* ld = findLd(ctx.ctrl, ctx.mbox[0]);
    if (ld == nullptr) return FW_DEVICE_NOT_FOUND;
    bool solid = true;
    for (uint16_t ref : ld->arrays)
        if (const Array* a = findArrayMutable(ctx.ctrl, ref))
            for (uint16_t id : a->drives)
                if (const Drive* d = findDrive(ctx.ctrl, id)) solid = solid && d->mediaType == 1;
    uint8_t out[128] = {};
    out[4] = solid ? 1 : 0;
    qvSetLe32(out, 16, 1000u + ld->targetId);
    ctx.replyBytes(out, sizeof out);
    return FW_OK;
}

uint8_t directNvdram(DcmdContext& ctx) {
    uint8_t out[32] = {};
    qvSetLe32(out, 4, 4096);   // maximum configurable size, MB
    qvSetLe32(out, 8, 512);    // minimum
    qvSetLe32(out, 12, 1024);  // configured total
    qvSetLe32(out, 16, 256);   // programmable I/O size
    ctx.replyBytes(out, sizeof out);
    return FW_OK;
}

uint8_t directPdSmart(DcmdContext& ctx) {
    if (!driveExists(ctx, qvLe16(ctx.mbox))) return FW_DEVICE_NOT_FOUND;
    uint8_t out[32] = {};
    ctx.replyBytes(out, sizeof out);
    return FW_OK;
}

uint8_t directBbuFru(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return FW_NO_BATTERY;
    uint8_t out[32] = {};
    putText(out, 0, 16, "SIMBBU-FRU-0001");
    ctx.replyBytes(out, sizeof out);
    return FW_OK;
}

// Two connectors, each serving four phys.
uint8_t directConnectors(DcmdContext& ctx) {
    _QV_SAS_CONNECTORS out{};
    out.connectorCount = 2;
    for (uint32_t i = 0; i < out.connectorCount; ++i) {
        out.entries[i].sasConnectorLocation = 1;
        out.entries[i].sasConnectorMuxIndex = static_cast<uint8_t>(i);
        std::string const name = "Port " + std::to_string(4 * i) + " - " + std::to_string(4 * i + 3);
        std::memcpy(out.entries[i].sasConnectorName, name.data(), std::min(name.size(), size_t(15)));
    }
    ctx.reply(out);
    return FW_OK;
}

const DcmdRow DIRECT_ROWS[] = {
    {QV_DCMD_SEC_CREATE_KEY, &directCreateKey},       {QV_DCMD_SEC_REPLACE_KEY, &directAccepted},       {QV_DCMD_SEC_FOREIGN_KEY, &directAccepted},
    {QV_DCMD_SEC_DISABLE, &directDisableSecurity}, {QV_DCMD_SEC_GET_KEY_ID, &directKeyId},          {QV_DCMD_PD_BREAK_LOCK, &directDriveCommand},
    {QV_DCMD_PD_BREAK_LOCK_ERASE, &directDriveCommand},    {QV_DCMD_PD_ERASE_START, &directDriveCommand},   {QV_DCMD_PD_ERASE_STOP, &directDriveCommand},
    {QV_DCMD_LD_ERASE_START, &directLdCommand},       {QV_DCMD_LD_ERASE_STOP, &directLdCommand},      {QV_DCMD_LD_MAKE_SECURE, &directLdCommand},
    {QV_DCMD_PD_COPYBACK_START, &directCopyback},        {QV_DCMD_LD_GUID_LIST, &directGuidList},       {QV_DCMD_LD_SSCD_GET_LDS, &directSscdGet},
    {QV_DCMD_LD_SSCD_SET_LDS, &directSscdSet},         {QV_DCMD_LD_CC_SUSPEND_RESUME, &directCcSuspendResume}, {QV_DCMD_LD_RECON_SUSPEND_RESUME, &directReconSuspendResume},
    {QV_DCMD_PD_REBUILD_SUSPEND_RESUME, &directRebuildSuspendResume}, {QV_DCMD_PD_COPYBACK_SUSPEND_RESUME, &directCopybackSuspendResume}, {QV_DCMD_PR_SUSPEND_RESUME, &directPatrolSuspendResume},
    {QV_DCMD_PD_POWER_STATE, &directSpinUp},          {QV_DCMD_LD_GET_SMART, &directLdSmart},        {QV_DCMD_CTRL_NVDRAM_PROP, &directNvdram},
    {QV_DCMD_PD_GET_SMART, &directPdSmart},         {QV_DCMD_CTRL_MFC_BBU_FRU, &directBbuFru},         {QV_DCMD_SAS_CONNECTORS, &directConnectors},
};
const DcmdRegistrar directRegistrar(DIRECT_ROWS);

}  // namespace

}  // namespace drovsim
