// Direct firmware commands the card library has no command of its own for, which the provider
// sends through the library's pass-through: lock-key handling and secure erase, copyback (its
// rules in SimCmdCopyback.cpp), the GUID list, the SSD cache's logical drives, suspend and resume
// of background work, drive power states, SMART and NVDRAM reads, the battery pack's
// manufacturing data and the SAS connectors.
// The simulated firmware checks that the addressed objects exist and keeps only what a later
// read returns (the cache list, the key identifier).
#include <algorithm>
#include <cstring>

#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/Endian.h"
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

// Suspend or resume: the reference word must carry the object's current sequence number.
uint8_t directLdSuspendResume(DcmdContext& ctx) {
    const LogicalDrive* ld = findLd(ctx.ctrl, ctx.mbox[0]);
    if (ld == nullptr) return FW_DEVICE_NOT_FOUND;
    return qvLe16(ctx.mbox + 2) == ld->seqNum ? FW_OK : FW_SEQUENCE_OUT_OF_SYNC;
}

uint8_t directPdSuspendResume(DcmdContext& ctx) {
    const Drive* d = findDrive(ctx.ctrl, qvLe16(ctx.mbox));
    if (d == nullptr) return FW_DEVICE_NOT_FOUND;
    return qvLe16(ctx.mbox + 2) == d->seqNum ? FW_OK : FW_SEQUENCE_OUT_OF_SYNC;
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
    {0x01150100, &directCreateKey},       {0x01150700, &directAccepted},       {0x01150800, &directAccepted},
    {0x01150900, &directDisableSecurity}, {0x01150301, &directKeyId},          {0x020C0300, &directDriveCommand},
    {0x020C0100, &directDriveCommand},    {0x020F0100, &directDriveCommand},   {0x020F0200, &directDriveCommand},
    {0x03130100, &directLdCommand},       {0x03130200, &directLdCommand},      {0x030C0000, &directLdCommand},
    {0x020B0100, &directCopyback},        {0x03010200, &directGuidList},       {0x03100200, &directSscdGet},
    {0x03100100, &directSscdSet},         {0x03120200, &directLdSuspendResume}, {0x03120100, &directLdSuspendResume},
    {0x020E0100, &directPdSuspendResume}, {0x020E0200, &directPdSuspendResume}, {0x01070600, &directAccepted},
    {0x020D0200, &directSpinUp},          {0x03040060, &directLdSmart},        {0x011E0100, &directNvdram},
    {0x02020100, &directPdSmart},         {0x010E0302, &directBbuFru},         {0x07030000, &directConnectors},
};
const DcmdRegistrar directRegistrar(DIRECT_ROWS);

}  // namespace

}  // namespace drovsim
