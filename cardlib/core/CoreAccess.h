// The few services of the library core that the discovery, event and operating-system code
// uses: little-endian field access, packet fields, controller look-ups and the firmware reads
// of small records. Kept in one place so that those files depend on the core through one door.
//
// Thread safety: all functions are safe for concurrent use; the firmware reads expect the
// caller to hold the controller's lock (as every command worker does).
#pragma once

#include <cstdint>
#include <cstring>

#include "cardlib/core/VkDebug.h"
#include "cardlib/core/VkStatus.h"
#include "cardlib/core/VkSystem.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// ---- packet fields -------------------------------------------------------------------------
inline uint8_t* packetData(const _VK_LIB_CMD_PARAM_T* packet) { return static_cast<uint8_t*>(packet->pData); }
inline uint32_t packetDataSize(const _VK_LIB_CMD_PARAM_T* packet) { return packet->dataSize; }
inline uint32_t packetCtrlId(const _VK_LIB_CMD_PARAM_T* packet) { return packet->ctrlId; }
// The n-th byte of the packet's command parameter and its first u16 / u32, read in the packet's
// little-endian byte order.
inline uint8_t paramByte(const _VK_LIB_CMD_PARAM_T* packet, size_t n)
{
    return reinterpret_cast<const uint8_t*>(&packet->cmdParam)[n];
}
inline uint16_t paramU16(const _VK_LIB_CMD_PARAM_T* packet) { return qvLe16(&packet->cmdParam); }
inline uint32_t paramU32(const _VK_LIB_CMD_PARAM_T* packet) { return qvLe32(&packet->cmdParam); }
// The caller's pointer stored in the command parameter, as event registration passes it.
inline void* packetParamPointer(const _VK_LIB_CMD_PARAM_T* packet)
{
    void* pointer = nullptr;
    std::memcpy(&pointer, &packet->cmdParam, sizeof(pointer));
    return pointer;
}

// ---- system state --------------------------------------------------------------------------
inline uint32_t SystemOsFlags() { return gVKSystem.osFlags.load(); }
inline bool SystemSimulationMode() { return gVKSystem.isSimulation(); }
// True and the controller's simIndex when the id names a discovered controller.
bool LookupCtrlSimIndex(uint32_t ctrlId, int& simIndex);

// ---- firmware records read by these files (sizes: cardlib/records/CmdRecords.h) ----------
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
    const uint32_t count = QV_LOAD_FIELD(list, _QV_LD_LIST, count);
    return count < QV_MAX_LD_LIST_ENTRIES ? count : QV_MAX_LD_LIST_ENTRIES;
}
inline uint8_t ldListTarget(const uint8_t* list, uint32_t i)
{
    return list[offsetof(_QV_LD_LIST, entries) + sizeof(_QV_LD_LIST_ENTRY) * i];
}
// Drive list: entries (bounded by the buffer's room) and the device id of entry i.
inline uint32_t pdListCount(const uint8_t* list, uint32_t size)
{
    const uint32_t count = QV_LOAD_FIELD(list, _QV_PD_LIST_HEADER, count);
    const uint32_t room = size < sizeof(_QV_PD_LIST_HEADER)
                              ? 0
                              : static_cast<uint32_t>((size - sizeof(_QV_PD_LIST_HEADER)) / sizeof(_QV_PD_LIST_ENTRY));
    return count < room ? count : room;
}
inline uint16_t pdListDevice(const uint8_t* list, uint32_t i)
{
    return QV_LOAD_FIELD(list + sizeof(_QV_PD_LIST_HEADER) + sizeof(_QV_PD_LIST_ENTRY) * i, _QV_PD_LIST_ENTRY, deviceId);
}

}  // namespace __QVK_VELTOLIB__
