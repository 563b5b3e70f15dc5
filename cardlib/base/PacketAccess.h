// The fields of a library command packet and the entries of the drive and logical-drive lists,
// read in the packet's and the firmware's little-endian byte order: what the command families and
// the library core's door (cardlib/core/CoreAccess.h) both read.
//
// Thread safety: plain functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/DriveRecords.h"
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
