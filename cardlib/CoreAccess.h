// The few services of the library core that the discovery, event and operating-system code
// uses: little-endian field access, packet fields, controller look-ups and the firmware reads
// of small records. Kept in one place so that those files depend on the core through one door.
//
// Thread safety: all functions are safe for concurrent use; the firmware reads expect the
// caller to hold the controller's lock (as every command worker does).
#pragma once

#include <cstdint>
#include <cstring>

#include "cardlib/VkDebug.h"
#include "cardlib/VkPacket.h"
#include "cardlib/VkStatus.h"
#include "cardlib/VkSystem.h"

namespace __QVK_VELTOLIB__ {

// ---- little-endian fields ----------------------------------------------------------------
inline uint16_t getLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t getLe64(const uint8_t* p)
{
    return static_cast<uint64_t>(getLe32(p)) | (static_cast<uint64_t>(getLe32(p + 4)) << 32);
}
inline void putLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline void putLe64(uint8_t* p, uint64_t v)
{
    putLe32(p, static_cast<uint32_t>(v));
    putLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// ---- packet fields -------------------------------------------------------------------------
inline uint8_t* packetData(_VK_LIB_CMD_PARAM_T* packet) { return static_cast<uint8_t*>(packet->pData); }
inline uint32_t packetDataSize(const _VK_LIB_CMD_PARAM_T* packet) { return packet->dataSize; }
inline uint32_t packetCtrlId(const _VK_LIB_CMD_PARAM_T* packet) { return packet->ctrlId; }
// Byte at an absolute packet offset (16 = first byte of cmdParam).
inline uint8_t packetByte(const _VK_LIB_CMD_PARAM_T* packet, size_t offset)
{
    return reinterpret_cast<const uint8_t*>(packet)[offset];
}
inline uint32_t packetU32(const _VK_LIB_CMD_PARAM_T* packet, size_t offset)
{
    return getLe32(reinterpret_cast<const uint8_t*>(packet) + offset);
}
// The caller's pointer stored in packet bytes 16-23 (cmdParam), as event registration passes it.
inline void* packetParamPointer(const _VK_LIB_CMD_PARAM_T* packet)
{
    void* pointer = nullptr;
    std::memcpy(&pointer, reinterpret_cast<const uint8_t*>(packet) + 16, sizeof(pointer));
    return pointer;
}

// ---- system state --------------------------------------------------------------------------
inline uint32_t SystemOsFlags() { return gVKSystem.osFlags.load(); }
inline bool SystemSimulationMode() { return gVKSystem.isSimulation(); }
// True and the controller's simIndex when the id names a discovered controller.
bool LookupCtrlSimIndex(uint32_t ctrlId, int& simIndex);

// ---- firmware records read by these files --------------------------------------------------
constexpr uint32_t VK_CTRL_INFO_SIZE = 2048;
constexpr uint32_t VK_LD_INFO_SIZE = 384;
constexpr uint32_t VK_PD_INFO_SIZE = 512;
constexpr uint32_t VK_LD_LIST_SIZE = 4104;
constexpr uint32_t VK_FW_PD_LIST_SIZE = 6152;  // the firmware's drive list (CmdRecords.h QV_PD_LIST_BUF_SIZE)
constexpr uint32_t VK_LD_PROGRESS_SIZE = 36;
constexpr uint32_t VK_EVT_LOG_INFO_SIZE = 20;

// Each reads one record of the controller through SendDCMD into a buffer of the record's size
// (zeroed first) and returns the firmware or library status.
uint32_t ReadCtrlInfo(uint32_t ctrlId, uint8_t* info);
uint32_t ReadLdList(uint32_t ctrlId, uint8_t* list);
uint32_t ReadLdInfo(uint32_t ctrlId, uint8_t targetId, uint8_t* info);
uint32_t ReadPdList(uint32_t ctrlId, uint8_t* list, uint32_t size);
uint32_t ReadPdInfo(uint32_t ctrlId, uint16_t deviceId, uint8_t* info);
uint32_t ReadLdProgress(uint32_t ctrlId, uint8_t targetId, uint8_t* progress);
uint32_t ReadEventLogInfo(uint32_t ctrlId, uint8_t* info);
// 1 when the logical drive is an SSD cache (its configuration record says so), else 0.
bool IsSscdLd(uint32_t ctrlId, uint8_t targetId);
// SCSI command (6-byte CDB, data from the drive) to a physical drive through the firmware's
// pass-through; reply bytes into out. 0, 0x8015 or the pass-through's status.
uint32_t PdScsiInquiry(uint32_t ctrlId, uint16_t deviceId, const uint8_t* cdb, uint32_t cdbLength,
                       uint8_t* out, uint32_t outLength);

// Logical drive list: entries (bounded by the list's room) and the target id of entry i.
inline uint32_t ldListCount(const uint8_t* list)
{
    uint32_t count = getLe32(list);
    return count < 256 ? count : 256;
}
inline uint8_t ldListTarget(const uint8_t* list, uint32_t i) { return list[8 + 16 * i]; }
// Drive list: entries (bounded by the buffer's room) and the device id of entry i.
inline uint32_t pdListCount(const uint8_t* list, uint32_t size)
{
    uint32_t count = getLe32(list + 4);
    uint32_t room = size < 8 ? 0 : (size - 8) / 24;
    return count < room ? count : room;
}
inline uint16_t pdListDevice(const uint8_t* list, uint32_t i) { return getLe16(list + 8 + 24 * i); }

}  // namespace __QVK_VELTOLIB__
