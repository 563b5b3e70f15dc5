// Maintenance commands of the simulated firmware: manufacturing defaults, firmware clock, cache
// flush, personality, the TTY log, pinned cache, a logical drive's access policy, bad blocks and
// protection information, copyback abort, link speed and broken mirrors.
#include <algorithm>
#include <cstring>

#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

// The TTY log read answers its offset (u32), its byte count (u32) and then the bytes.
constexpr uint32_t TTY_HEAD = 8;
constexpr uint8_t FW_SEQ_OUT_OF_SYNC = 4;
constexpr uint8_t FW_RAID_NO_MIRROR = 30;
constexpr uint8_t FW_MIRROR_NOT_BROKEN = 50;

// The manufacturing defaults: the controller's SAS address first, then the defaults of a new
// logical drive (64 KiB stripe, write back, read ahead, direct I/O).
uint8_t maintMfcDefaults(DcmdContext& ctx) {
    uint8_t r[72] = {};
    std::memcpy(r, &ctx.ctrl.sasAddress, sizeof ctx.ctrl.sasAddress);
    r[10] = 7;
    r[12] = 1;
    r[13] = 1;
    r[15] = 0;
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t maintFirmwareTime(DcmdContext& ctx) {
    uint8_t r[4];
    qvSetLe32(r, 0, firmwareTimeOf(ctx.ctrl));
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t maintFlush(DcmdContext& ctx) {
    ++cmdState(ctx.ctrl).flushes;
    return FW_OK;
}

uint8_t maintPersonality(DcmdContext& ctx) {
    uint8_t r[32] = {};
    r[0] = cmdState(ctx.ctrl).personality;
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

// One chunk of the TTY log from the mailbox offset. A chunk size beyond the buffer's room is
// reported as such (the firmware claims it), but only what fits is copied.
uint8_t maintTtyRead(DcmdContext& ctx) {
    if (ctx.data.size < TTY_HEAD) return FW_INVALID_PARAMETER;
    const CmdState& s = cmdState(ctx.ctrl);
    const uint32_t offset = ctx.mboxU32(0);
    const uint32_t left = offset < s.ttyLog.size() ? static_cast<uint32_t>(s.ttyLog.size() - offset) : 0;
    const uint32_t count = std::min(left, s.ttyChunk);
    std::memset(ctx.data.data, 0, ctx.data.size);
    qvSetLe32(ctx.data.data, 0, offset);
    qvSetLe32(ctx.data.data, 4, count);
    const uint32_t copied = std::min(count, ctx.data.size - TTY_HEAD);
    if (copied != 0) std::memcpy(ctx.data.data + TTY_HEAD, s.ttyLog.data() + offset, copied);
    ctx.returned = TTY_HEAD + copied;
    return FW_OK;
}

uint8_t maintTtyClear(DcmdContext& ctx) {
    cmdState(ctx.ctrl).ttyLog.clear();
    return FW_OK;
}

uint8_t maintPinnedList(DcmdContext& ctx) {
    uint8_t r[8];
    std::memcpy(r, &cmdState(ctx.ctrl).pinnedCache, sizeof r);
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

// Mailbox byte 0: a target id, or 0xFF for every logical drive.
uint8_t maintPinnedClear(DcmdContext& ctx) {
    CmdState& s = cmdState(ctx.ctrl);
    if (ctx.mbox[0] == 0xFF) {
        s.pinnedCache = 0;
        return FW_OK;
    }
    if (ctx.mbox[0] >= 64) return FW_INVALID_PARAMETER;
    s.pinnedCache &= ~(uint64_t(1) << ctx.mbox[0]);
    return FW_OK;
}

// Commands on a logical drive named by target id alone (mailbox byte 0).
uint8_t maintByTarget(DcmdContext& ctx, std::map<uint8_t, bool> CmdState::*flag) {
    if (findLd(ctx.ctrl, ctx.mbox[0]) == nullptr) return FW_DEVICE_NOT_FOUND;
    (cmdState(ctx.ctrl).*flag)[ctx.mbox[0]] = true;
    return FW_OK;
}
uint8_t maintAccessPolicy(DcmdContext& ctx) {
    uint8_t const status = maintByTarget(ctx, &CmdState::accessPolicyCleared);
    if (status == FW_OK) cmdState(ctx.ctrl).accessBlocked[ctx.mbox[0]] = false;
    return status;
}
uint8_t maintDisablePi(DcmdContext& ctx) {
    if (!ctx.ctrl.protectionInfo) return FW_INVALID_PARAMETER;
    return maintByTarget(ctx, &CmdState::piDisabled);
}

// The logical drive of a reference in mailbox bytes 0 to 3 (target id, 0, sequence number).
LogicalDrive* maintReferencedLd(DcmdContext& ctx, uint8_t& status) {
    LogicalDrive* ld = findLd(ctx.ctrl, ctx.mbox[0]);
    status = ld == nullptr ? FW_DEVICE_NOT_FOUND : ld->seqNum != qvLe16(ctx.mbox, 2) ? FW_SEQ_OUT_OF_SYNC : FW_OK;
    return status == FW_OK ? ld : nullptr;
}

uint8_t maintClearBadBlocks(DcmdContext& ctx) {
    uint8_t status;
    LogicalDrive* ld = maintReferencedLd(ctx, status);
    if (ld != nullptr) cmdState(ctx.ctrl).badBlocksCleared[ld->targetId] = true;
    return status;
}

// The simulated card breaks no mirror by itself: the test control sets a logical drive's mirror
// broken or whole. The view answers only for a broken mirror (a RAID 1 logical drive the control
// broke) and holds that logical drive with its own arrays, as a card's view of the split-off
// mirror does; any other level has no mirror. A rejoin takes any RAID 1 logical drive not known
// to be whole, and makes it whole.
uint8_t maintMirror(DcmdContext& ctx, bool view) {
    uint8_t status;
    LogicalDrive* ld = maintReferencedLd(ctx, status);
    if (ld == nullptr) return status;
    std::map<uint8_t, bool>& broken = cmdState(ctx.ctrl).mirrorBroken;
    auto const set = broken.find(ld->targetId);
    if (view) {
        if (ld->raidLevel != 1) return FW_RAID_NO_MIRROR;
        if (set == broken.end() || !set->second) return FW_MIRROR_NOT_BROKEN;
        Controller mirror = configurationCopy(ctx.ctrl);
        mirror.lds = {*ld};
        mirror.spares.clear();
        mirror.arrays.erase(std::remove_if(mirror.arrays.begin(), mirror.arrays.end(),
                                           [&](const Array& a) {
                                               return std::find(ld->arrays.begin(), ld->arrays.end(), a.ref) ==
                                                      ld->arrays.end();
                                           }),
                            mirror.arrays.end());
        const std::vector<uint8_t> cfg = buildConfig(mirror);
        ctx.replyBytes(cfg.data(), cfg.size());
        return FW_OK;
    }
    if (set == broken.end() && ld->raidLevel != 1) return FW_RAID_NO_MIRROR;
    if (set != broken.end() && !set->second) return FW_MIRROR_NOT_BROKEN;
    if (set != broken.end()) set->second = false;
    return FW_OK;
}
uint8_t maintMirrorView(DcmdContext& ctx) { return maintMirror(ctx, true); }
uint8_t maintMirrorJoin(DcmdContext& ctx) { return maintMirror(ctx, false); }

// Mailbox bytes 0 to 3: the drive reference, its device id in the low 16 bits.
uint8_t maintAbortCopyback(DcmdContext& ctx) { return abortCopyback(ctx.ctrl, qvLe16(ctx.mbox, 0)); }

// Mailbox byte 0 the phy (8 per controller), byte 1 the speed code.
uint8_t maintLinkSpeed(DcmdContext& ctx) {
    const uint8_t code = ctx.mbox[1];
    if (ctx.mbox[0] >= 8 || (code != 0 && code != 1 && code != 2 && code != 4 && code != 8)) return FW_INVALID_PARAMETER;
    cmdState(ctx.ctrl).linkSpeeds[ctx.mbox[0]] = code;
    return FW_OK;
}

const DcmdRow MAINT_ROWS[] = {
    {QV_DCMD_CTRL_MFC_DEFAULTS, &maintMfcDefaults},  {QV_DCMD_CTRL_FIRMWARE_TIME, &maintFirmwareTime}, {QV_DCMD_CTRL_FLUSH_CACHE, &maintFlush},
    {QV_DCMD_CTRL_PERSONALITY, &maintPersonality},  {QV_DCMD_CTRL_TTY_READ, &maintTtyRead},      {QV_DCMD_CTRL_TTY_CLEAR, &maintTtyClear},
    {QV_DCMD_LD_PINNED_LIST, &maintPinnedList},   {QV_DCMD_LD_PINNED_CLEAR, &maintPinnedClear},  {QV_DCMD_LD_ACCESS_POLICY_CLEAR, &maintAccessPolicy},
    {QV_DCMD_LD_CLEAR_BAD_BLOCKS, &maintClearBadBlocks}, {QV_DCMD_LD_DISABLE_PI, &maintDisablePi},  {QV_DCMD_PD_COPYBACK_ABORT, &maintAbortCopyback},
    {QV_DCMD_SAS_LINK_SPEED, &maintLinkSpeed},    {QV_DCMD_LD_MIRROR_VIEW, &maintMirrorView},   {QV_DCMD_LD_MIRROR_JOIN, &maintMirrorJoin},
};
const DcmdRegistrar maintRegistrar(MAINT_ROWS);

}  // namespace
}  // namespace drovsim
