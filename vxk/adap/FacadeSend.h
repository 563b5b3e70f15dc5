#ifndef VXK_ADAP_FACADESEND_H
#define VXK_ADAP_FACADESEND_H

// Helpers shared by the facade's source files: the packet every command wrapper starts from and
// the base forms of operations a family does not implement.
//
// Threads: stateless.

#include <cstdint>
#include <cstring>

#include "cardlib/records/VkPacket.h"

namespace vxk {
namespace adap {
namespace facade {

// A packet with its first 32 bytes zeroed, then the command, the controller and the data buffer
// set; the data buffer is zeroed over `size` bytes when `zeroData` is set.
inline _VK_LIB_CMD_PARAM_T packet(uint8_t type, uint8_t cmd, uint32_t ctrlId, void* data = nullptr,
                                  uint32_t size = 0, bool zeroData = true) {
    _VK_LIB_CMD_PARAM_T p;
    std::memset(&p, 0, sizeof p);
    p.cmdType = type;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.dataSize = size;
    p.pData = data;
    if (zeroData && data != nullptr && size != 0)
        std::memset(data, 0, size);
    return p;
}

// Traces "%s: Object not found." and throws env::QelaException code 2 "Object not found: " with
// the extra text "VexKitFacade".
[[noreturn]] void notFound(char const* loggerName, unsigned line, char const* file);
// Traces "%s: not supported." (at DEBUG when `debug`, else ERROR) and returns 1.
uint32_t notSupported(char const* loggerName, bool debug = false);

}  // namespace facade
}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_FACADESEND_H
