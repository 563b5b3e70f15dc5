// Reads arbitrary bytes as a raw command buffer, as a CIM client hands one over: an accepted
// buffer must keep every byte the library may read or write inside the buffer, with the data
// behind the packet (or the firmware record) and no system command; a refused one is refused for
// a reason its own bytes show.

#include "vxk/dtype/RawCommandBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using vxk::dtype::RawCommandCheck;
using vxk::dtype::RawCommandLayout;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // A buffer of its own size, so that a read past its end is seen.
    std::vector<uint8_t> const buffer(data, data + size);
    uint32_t const length = static_cast<uint32_t>(size);
    RawCommandLayout layout;
    RawCommandCheck const check = vxk::dtype::readRawCommand(buffer.empty() ? nullptr : buffer.data(), length, layout);
    if (check != RawCommandCheck::ACCEPTED) {
        if (check == RawCommandCheck::SHORT_PACKET && size >= vxk::dtype::RAW_COMMAND_PACKET_SIZE)
            std::abort();
        if (check == RawCommandCheck::SYSTEM_COMMAND && buffer[0] != 0)
            std::abort();
        return 0;
    }
    if (layout.packet.cmdType == 0 || layout.packet.pData != nullptr || layout.record.pData != nullptr)
        std::abort();
    if (static_cast<uint64_t>(layout.dataOffset) + layout.dataLength > length)
        std::abort();
    uint32_t const expected = layout.directCommand ? layout.record.dataTransferlength : layout.packet.dataSize;
    uint32_t const offset = layout.directCommand ? vxk::dtype::RAW_COMMAND_DIRECT_DATA : vxk::dtype::RAW_COMMAND_PACKET_SIZE;
    if (layout.dataLength != expected || layout.dataOffset != offset)
        std::abort();
    // Touch every byte the library may use: ASan reports any outside the buffer.
    unsigned sum = 0;
    for (uint32_t i = 0; i < layout.dataLength; ++i)
        sum += buffer[layout.dataOffset + i];
    return static_cast<int>(sum & 0);
}
