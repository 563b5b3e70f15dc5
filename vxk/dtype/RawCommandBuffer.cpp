#include "vxk/dtype/RawCommandBuffer.h"

#include <cstddef>
#include <cstring>

#include "cardlib/records/LibCommands.h"

namespace vxk::dtype {

namespace {

static_assert(offsetof(_VK_LIB_CMD_PARAM_T, pData) == RAW_COMMAND_PACKET_SIZE,
              "a raw command buffer keeps the packet's first 32 bytes");
static_assert(RAW_COMMAND_PACKET_SIZE + offsetof(_VK_DCMD_INPUT_T, pData) == RAW_COMMAND_DIRECT_DATA,
              "a raw command buffer keeps the firmware record's first 28 bytes");

} // namespace

RawCommandCheck readRawCommand(const uint8_t* buffer, uint32_t length, RawCommandLayout& layout) {
    std::memset(&layout, 0, sizeof layout);
    if (buffer == nullptr || length < RAW_COMMAND_PACKET_SIZE)
        return RawCommandCheck::SHORT_PACKET;
    std::memcpy(&layout.packet, buffer, RAW_COMMAND_PACKET_SIZE);
    if (layout.packet.cmdType == VK_SYSTEM_CMD_TYPE)
        return RawCommandCheck::SYSTEM_COMMAND;
    uint64_t const available = length;
    layout.directCommand = vkIsCommand(layout.packet, VK_PASSTHRU_DCMD);
    if (layout.directCommand) {
        if (length < RAW_COMMAND_DIRECT_DATA)
            return RawCommandCheck::SHORT_DIRECT_RECORD;
        std::memcpy(&layout.record, buffer + RAW_COMMAND_PACKET_SIZE, RAW_COMMAND_DIRECT_DATA - RAW_COMMAND_PACKET_SIZE);
        if (available < uint64_t{RAW_COMMAND_DIRECT_DATA} + layout.record.dataTransferlength)
            return RawCommandCheck::SHORT_DIRECT_DATA;
        layout.dataOffset = RAW_COMMAND_DIRECT_DATA;
        layout.dataLength = layout.record.dataTransferlength;
        return RawCommandCheck::ACCEPTED;
    }
    if (available < uint64_t{RAW_COMMAND_PACKET_SIZE} + layout.packet.dataSize)
        return RawCommandCheck::SHORT_DATA;
    layout.dataOffset = RAW_COMMAND_PACKET_SIZE;
    layout.dataLength = layout.packet.dataSize;
    return RawCommandCheck::ACCEPTED;
}

} // namespace vxk::dtype
