// Controller commands of the simulated firmware beyond information and properties: the drive,
// enclosure and logical-drive lists, alarm, patrol read, self check and the flash session.
#include <algorithm>
#include <cstring>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

// flashOpen checks this limit before it sizes the buffer, so a request cannot make it allocate
// more; an image of exactly 32 MiB is still accepted.
constexpr uint32_t MAX_FLASH_IMAGE = 32u << 20;  // 32 MiB

// The answer is a header (total bytes, then entry count) followed directly by the entries.
// Enclosures are devices of this list too, so 2 enclosures and 8 drives give a count of 10.
uint8_t pdList(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    const size_t count = c.drives.size() + c.enclosures.size();
    std::vector<uint8_t> r(sizeof(_QV_PD_LIST_HEADER) + sizeof(_QV_PD_LIST_ENTRY) * count, 0);
    const _QV_PD_LIST_HEADER head{static_cast<uint32_t>(r.size()), static_cast<uint32_t>(count)};
    std::memcpy(r.data(), &head, sizeof head);
    uint8_t* next = r.data() + sizeof head;
    // Appends one entry at `next` and moves it on. There is no bounds check: the buffer holds
    // exactly `count` entries, so the loops below must add exactly the objects counted above.
    auto add = [&next](uint16_t deviceId, uint8_t position, uint8_t slot, uint64_t sasAddress) {
        _QV_PD_LIST_ENTRY entry{};
        entry.deviceId = deviceId;
        entry.enclPosition = position;
        entry.slotNumber = slot;
        entry.sasAddr[0] = sasAddress;
        std::memcpy(next, &entry, sizeof entry);
        next += sizeof entry;
    };
    // Enclosures go first, with 0xFF where a drive has its slot number.
    for (const Enclosure& e : c.enclosures) add(e.deviceId, e.position, 0xFF, e.sasAddress);
    for (const Drive& d : c.drives) add(d.deviceId, d.enclPosition, d.slot, d.sasAddress);
    ctx.replyBytes(r.data(), r.size());
    return FW_OK;
}

// The record has a fixed size and is sent whole; entries past enclCount stay zero, and enclosures
// beyond QV_MAX_ENCLOSURES are left out.
uint8_t enclList(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    _QV_ENCL_LIST r{};
    const size_t count = std::min<size_t>(c.enclosures.size(), QV_MAX_ENCLOSURES);
    r.enclCount = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        const Enclosure& e = c.enclosures[i];
        _QV_ENCL_INFO& entry = r.entries[i];
        entry.enclDeviceId = e.deviceId;
        entry.enclIndex = e.index;
        entry.numSlots = e.slots;
        entry.numPowerSupplies = static_cast<uint8_t>(e.powerSupplies.size());
        entry.numFans = static_cast<uint8_t>(e.fans.size());
        entry.numTempSensors = static_cast<uint8_t>(e.tempSensors.size());
        entry.numAlarms = static_cast<uint8_t>(e.alarms.size());
        entry.numSIMs = static_cast<uint8_t>(e.sims.size());
        bool fault = false;
        // In SES, element status 2 is critical and 4 unrecoverable; one such element marks the
        // whole enclosure. Codes {1, 3} leave the flag at 0, {1, 2} set it. The alarms are not
        // looked at.
        for (const auto* list : {&e.powerSupplies, &e.fans, &e.tempSensors, &e.sims})
            for (uint8_t code : *list) fault = fault || code == 2 || code == 4;
        entry.faultFlag = fault ? 1 : 0;
        entry.enclType = isBackplane(e) ? 0xFF : 1;
        entry.enclPosition = e.position;
        entry.connectorIndex = e.connector;
        entry.slotOffset = 0;
        uint8_t present = 0;
        // Empty slots must be marked, since the zeroed record would otherwise show device id 0 in
        // them.
        for (size_t s = 0; s < QV_ENCL_MAX_SLOT_POSITIONS; ++s) entry.pdDeviceIds[s] = NO_DEVICE;
        for (const Drive& d : c.drives) {
            // The slot indexes pdDeviceIds, so a drive beyond the last position is skipped, and
            // pdCount does not include it.
            if (d.enclDeviceId != e.deviceId || d.slot >= QV_ENCL_MAX_SLOT_POSITIONS) continue;
            entry.pdDeviceIds[d.slot] = d.deviceId;
            ++present;
        }
        entry.pdCount = present;
    }
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

// Only the target ids are filled in; the other fields of an entry stay zero.
uint8_t ldList(DcmdContext& ctx) {
    _QV_LD_LIST r{};
    const size_t count = std::min<size_t>(ctx.ctrl.lds.size(), QV_MAX_LD_LIST_ENTRIES);
    r.count = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) r.entries[i].targetId = ctx.ctrl.lds[i].targetId;
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

// Alarm: byte 0 of the answer is 0 disabled, 1 enabled, 2 enabled and silenced.
uint8_t alarmGet(DcmdContext& ctx) {
    // The enable property is tested first, so the silenced flag counts only while the alarm is
    // enabled.
    const uint8_t state = ctx.ctrl.props.alarmEnable == 0 ? 0 : cmdState(ctx.ctrl).alarmSilenced ? 2 : 1;
    ctx.replyBytes(&state, 1);
    return FW_OK;
}

// Enabling also ends a silence: alarmGet goes from 2 back to 1.
uint8_t alarmEnable(DcmdContext& ctx) {
    ctx.ctrl.props.alarmEnable = 1;
    cmdState(ctx.ctrl).alarmSilenced = false;
    logCtrlEvent(ctx.ctrl, evt::ALARM_ENABLED, LOCALE_CTRL, "Alarm enabled");
    return FW_OK;
}

uint8_t alarmDisable(DcmdContext& ctx) {
    ctx.ctrl.props.alarmEnable = 0;
    cmdState(ctx.ctrl).alarmSilenced = false;
    logCtrlEvent(ctx.ctrl, evt::ALARM_DISABLED, LOCALE_CTRL, "Alarm disabled");
    return FW_OK;
}

// Silencing leaves the enable property alone and, unlike enabling and disabling, logs nothing. It
// lasts until the alarm is enabled or disabled.
uint8_t alarmSilence(DcmdContext& ctx) {
    if (ctx.ctrl.props.alarmEnable == 0) return FW_INVALID_PARAMETER;
    cmdState(ctx.ctrl).alarmSilenced = true;
    return FW_OK;
}

// Patrol read. Status: u32 iterations at 0, state at 4 (0 stopped, 1 ready, 2 active); a
// running patrol read finishes after as many status reads as the controller's window (the
// topology's "patrolReadWindow", 2 by default; 0 runs it until it is stopped). A paused one is
// still active and its window does not move.
uint8_t prStatus(DcmdContext& ctx) {
    CmdState& s = cmdState(ctx.ctrl);
    // The decrement stands last so that it runs only for an active, unpaused patrol read with
    // reads left; a window of 0 never gets there. With a window of 2, the first read leaves 1 and
    // reports state 2, the second reaches 0 and already reports state 1 and the new iteration.
    if (s.prState == 2 && !s.prPaused && s.prReadsLeft > 0 && --s.prReadsLeft == 0) {
        s.prState = 1;
        ++s.prIterations;
        logCtrlEvent(ctx.ctrl, evt::PR_DONE, LOCALE_CTRL, "Patrol Read complete");
    }
    uint8_t r[16] = {};
    qvSetLe32(r, 0, s.prIterations);
    r[4] = s.prState;
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t prPropsGet(DcmdContext& ctx) {
    ctx.replyBytes(cmdState(ctx.ctrl).prProps.data(), 208);
    return FW_OK;
}

uint8_t prPropsSet(DcmdContext& ctx) {
    // The size is tested first, so byte 0 is read only from a full block. That byte is the mode, 0
    // to 2; mode 2 makes prStart refuse but does not stop a patrol read already running.
    if (ctx.data.size < 208 || ctx.data.data[0] > 2) return FW_INVALID_PARAMETER;
    std::memcpy(cmdState(ctx.ctrl).prProps.data(), ctx.data.data, 208);
    logCtrlEvent(ctx.ctrl, evt::CTRL_PROP_CHANGED, LOCALE_CTRL, "Patrol Read properties changed");
    return FW_OK;
}

uint8_t prStart(DcmdContext& ctx) {
    CmdState& s = cmdState(ctx.ctrl);
    if (s.prProps[0] == 2 || s.prState == 2) return FW_INVALID_PARAMETER;  // disabled, or running or paused
    s.prState = 2;
    // Each start reloads the countdown that prStatus runs down.
    s.prReadsLeft = ctx.ctrl.patrolReadWindow;
    logCtrlEvent(ctx.ctrl, evt::PR_START, LOCALE_CTRL, "Patrol Read started");
    return FW_OK;
}

uint8_t prStop(DcmdContext& ctx) {
    CmdState& s = cmdState(ctx.ctrl);
    if (s.prState != 2) return FW_INVALID_PARAMETER;  // a paused one is stopped too
    // A stop ends in state 0, not 1, and counts no iteration, although it logs the same event code
    // as a completed run.
    s.prState = 0;
    // prStart does not reset this flag, so left set it would make the next patrol read start out
    // paused.
    s.prPaused = false;
    s.prReadsLeft = 0;
    logCtrlEvent(ctx.ctrl, evt::PR_DONE, LOCALE_CTRL, "Patrol Read stopped");
    return FW_OK;
}

// The self check passes and is done at once; its results are the events it logs.
uint8_t selfCheck(DcmdContext& ctx) {
    // Only the presence of a data buffer is checked; its content is not read.
    if (ctx.data.size == 0) return FW_INVALID_PARAMETER;
    logCtrlEvent(ctx.ctrl, evt::DIAG_SELF_CHECK_TEST_PASS, LOCALE_CTRL, "Self check test passed");
    logCtrlEvent(ctx.ctrl, evt::DIAG_SELF_CHECK_DONE, LOCALE_CTRL, "Self check done");
    return FW_OK;
}

// Flash session: open (image size), pieces at their offsets, flash, close.
uint8_t flashOpen(DcmdContext& ctx) {
    const uint32_t size = ctx.mboxU32(0);
    if (size > MAX_FLASH_IMAGE) return FW_INVALID_PARAMETER;
    CmdState& s = cmdState(ctx.ctrl);
    if (s.flashOpen) return FW_INVALID_PARAMETER;  // a session is already open
    s.flashOpen = true;
    // The buffer gets its full size here, because flashDownload copies into it and never grows it.
    s.flashImage.assign(size, 0);
    s.flashReceived = 0;
    return FW_OK;
}

uint8_t flashDownload(DcmdContext& ctx) {
    CmdState& s = cmdState(ctx.ctrl);
    const uint32_t offset = ctx.mboxU32(0);
    // The offset is checked before the subtraction, which therefore cannot wrap; adding offset and
    // size instead could overflow. For an image of 1000 bytes, a piece of 100 at offset 900 fits
    // and one of 101 is refused.
    if (!s.flashOpen || !(ctx.direction & VK_DIR_TO_DEVICE) || offset > s.flashImage.size() ||
        ctx.data.size > s.flashImage.size() - offset) {
        return FW_INVALID_PARAMETER;
    }
    std::memcpy(s.flashImage.data() + offset, ctx.data.data, ctx.data.size);
    // A total of bytes sent, not a map of the ranges filled: repeating a piece of an otherwise
    // complete image makes the total too large, and flashFlash refuses it.
    s.flashReceived += ctx.data.size;
    return FW_OK;
}

uint8_t flashFlash(DcmdContext& ctx) {
    CmdState& s = cmdState(ctx.ctrl);
    if (!s.flashOpen || s.flashReceived != s.flashImage.size()) return FW_INVALID_PARAMETER;
    // Plain sum of the byte values modulo 2^32, so bytes 01h and FFh give 256.
    uint32_t sum = 0;
    for (uint8_t b : s.flashImage) sum += b;
    s.lastFlashSize = static_cast<uint32_t>(s.flashImage.size());
    s.lastFlashSum = sum;
    ++s.flashCount;
    // A second flash command now fails until a new session is opened; flashOpen resets the
    // received total.
    s.flashOpen = false;  // the controller completes the flash and ends the session
    s.flashImage.clear();
    ctx.ctrl.imagePending = true;
    logCtrlEvent(ctx.ctrl, evt::FLASH_OK, LOCALE_CTRL, "Flash of new firmware image(s) complete");
    return FW_OK;
}

// Also the way to give up a session halfway. It succeeds with none open, and the record of the
// last flash stays as it was.
uint8_t flashClose(DcmdContext& ctx) {
    CmdState& s = cmdState(ctx.ctrl);
    s.flashOpen = false;
    s.flashImage.clear();
    s.flashReceived = 0;
    return FW_OK;
}

const DcmdRow CTRL_CMD_ROWS[] = {
    {QV_DCMD_PD_LIST, &pdList},       {QV_DCMD_ENCL_LIST, &enclList},      {QV_DCMD_LD_GET_LIST, &ldList},
    {QV_DCMD_CTRL_ALARM_GET, &alarmGet},     {QV_DCMD_CTRL_ALARM_ENABLE, &alarmEnable},   {QV_DCMD_CTRL_ALARM_DISABLE, &alarmDisable},
    {QV_DCMD_CTRL_ALARM_SILENCE, &alarmSilence}, {QV_DCMD_PR_GET_STATUS, &prStatus},      {QV_DCMD_PR_GET_PROP, &prPropsGet},
    {QV_DCMD_PR_SET_PROP, &prPropsSet},   {QV_DCMD_PR_START, &prStart},       {QV_DCMD_PR_STOP, &prStop},
    {QV_DCMD_CTRL_SELF_CHECK, &selfCheck},    {QV_DCMD_FLASH_OPEN, &flashOpen},     {QV_DCMD_FLASH_DOWNLOAD, &flashDownload},
    {QV_DCMD_FLASH_FLASH, &flashFlash},   {QV_DCMD_FLASH_CLOSE, &flashClose},
};
// Being a namespace-scope object, it is handed the table during static initialisation, without a
// call from elsewhere; a new handler needs a row above to be included.
const DcmdRegistrar ctrlCmdRegistrar(CTRL_CMD_ROWS);

}  // namespace
}  // namespace drovsim
