#ifndef VXK_DTYPE_RAWCOMMANDBUFFER_H
#define VXK_DTYPE_RAWCOMMANDBUFFER_H

// The reader of a raw command buffer, the bytes a CIM client hands over for one storage-library
// command: the packet's first 32 bytes (everything but its data pointer); for the direct firmware
// command (command type 6, command 3) the firmware record's first 28 bytes at 32; then the data.
// Multi-byte fields are little-endian, as the packet.
//
// The buffer is outside input: the reader accepts it only when every byte the library may read or
// write lies inside it, without 32-bit wrap, and refuses the library's system commands (they carry
// callbacks and pointers and close the library). The pointers are not read from the buffer: the
// caller builds them from the layout.
//
// Threads: pure function; reentrant.

#include <cstdint>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"

namespace vxk::dtype {

// Where the parts of an accepted buffer lie.
struct RawCommandLayout {
    _VK_LIB_CMD_PARAM_T packet;  // the buffer's packet, data pointer null
    bool directCommand;          // command type 6, command 3: `record` holds the firmware record
    _VK_DCMD_INPUT_T record;     // the buffer's firmware record, data pointer null
    uint32_t dataOffset;         // the data's first byte in the buffer
    uint32_t dataLength;         // the data's bytes: the packet's data size, or the record's length
};

enum class RawCommandCheck {
    ACCEPTED,
    SHORT_PACKET,         // fewer than 32 bytes
    SYSTEM_COMMAND,       // command type 0
    SHORT_DIRECT_RECORD,  // a direct firmware command of fewer than 60 bytes
    SHORT_DIRECT_DATA,    // fewer than 60 bytes plus the record's data transfer length
    SHORT_DATA,           // fewer than 32 bytes plus the packet's data size
};

// The packet's bytes in a buffer, and the firmware record's behind them.
inline constexpr uint32_t RAW_COMMAND_PACKET_SIZE = 32;
inline constexpr uint32_t RAW_COMMAND_DIRECT_DATA = 60;
// The most data a stored command request may announce: the largest buffer the storage library
// itself hands to the firmware in one command. The request's buffer is allocated before the
// command is sent, so a larger size is refused rather than allocated.
inline constexpr uint32_t RAW_COMMAND_MAX_DATA_SIZE = QV_LARGEST_CONFIG_SIZE;

// Reads `length` bytes of `buffer` (null only with a length of 0) into `layout`; the layout is
// complete only for ACCEPTED.
RawCommandCheck readRawCommand(const uint8_t* buffer, uint32_t length, RawCommandLayout& layout);

} // namespace vxk::dtype

#endif // VXK_DTYPE_RAWCOMMANDBUFFER_H
