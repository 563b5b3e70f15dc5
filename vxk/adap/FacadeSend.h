#ifndef VXK_ADAP_FACADESEND_H
#define VXK_ADAP_FACADESEND_H

// Helpers shared by the facade's source files: the packet every command wrapper starts from and
// the base forms of operations a family does not implement.
//
// Threads: stateless.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cardlib/records/LibCommands.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"

namespace fwk::dtype {
class CollectionAttribute;
}  // namespace fwk::dtype

namespace vxk::adap {

class VexKitFacade;

namespace facade {

// The status of a volume operation whose drives cannot be used as asked (too many for the record,
// not a multiple of the array count, or unknown to the controller).
constexpr uint32_t STATUS_DRIVES_UNUSABLE = 0x1001;

// A packet with its first 32 bytes zeroed, then the command (a code of cardlib/records/
// LibCommands.h, which brings its class), the controller and the data buffer set; the data buffer
// is zeroed over `size` bytes when `zeroData` is set.
template <typename Code>
inline _VK_LIB_CMD_PARAM_T packet(Code cmd, uint32_t ctrlId, void* data = nullptr, uint32_t size = 0,
                                  bool zeroData = true) {
    _VK_LIB_CMD_PARAM_T p;
    std::memset(&p, 0, sizeof p);
    p.cmdType = vkCommandClass(cmd);
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.dataSize = size;
    p.pData = data;
    if (zeroData && data != nullptr && size != 0)
        std::memset(data, 0, size);
    return p;
}

// A zeroed direct firmware command; with data, the direction (VK_DIR_*) and length of the
// caller's buffer, which stays the caller's.
inline _VK_DCMD_INPUT_T directCommand(uint32_t opcode, uint8_t direction = 0, void* data = nullptr,
                                      uint32_t length = 0) {
    _VK_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof input);
    input.opcode = opcode;
    input.flags = direction;
    input.dataTransferlength = length;
    input.pData = data;
    return input;
}

// Stores the low `width` bytes of `value` little-endian at `at` (mailbox words, list fields).
inline void putLe(uint8_t* at, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The text of a failed sequence-number read: `what` (e.g. "GetLDSequenceNumber"),
// " failed : returnValue = 0x" and the status in hexadecimal, read back through the string-stream
// helper, which drops the blanks.
std::string failedReadText(char const* what, uint32_t status);

// Fire a drive (logical-drive) command that names the drive by device id (target id) and its
// current sequence number, read just before. A failed read is returned as it is and nothing is
// sent; it is traced "%s - GetPDSequenceNumber failed : ..." when `traceFailure`.
uint32_t fireWithPDSequence(VexKitFacade& facade, char const* name, bool traceFailure, uint32_t ctrlId,
                            uint16_t deviceId, _VK_LIB_CMD_PARAM_T& p);
uint32_t fireWithLDSequence(VexKitFacade& facade, char const* name, bool traceFailure, uint32_t ctrlId,
                            uint8_t targetId, _VK_LIB_CMD_PARAM_T& p);

// Which list of firmware status texts a direct command's failure is traced by: logical-drive
// operations (consistency check, background initialisation, high-availability sharing), drive
// operations (reconstruction, rebuild, copyback), patrol read, the SSD cache write, the GUID
// list, the logical drive's SMART, the NVDRAM read and the extended enclosure list.
enum class StatusColumn {
    LD_OPERATION,
    DRIVE_OPERATION,
    PATROL_READ,
    SSD_CACHE_WRITE,
    GUID_LIST,
    LD_SMART,
    NVDRAM,
    ENCLOSURE_LIST
};
// Traces a non-zero status at ERROR by the column's text, or "%s fireDCMDPassthru failed;
// rval = 0x%X\n" for a status the column does not name; 0 is not traced.
void traceDirectStatus(StatusColumn column, char const* loggerName, uint32_t status);

// Reads the controller's events after `newestBefore` (the newest number read before the test,
// not included) up to `last` (included) one at a time and adds the decimal sequence number of
// each self-check result event to `results`; an event that cannot be read is traced and left out.
// `last` equal to `newestBefore` is an empty window (true, nothing read); `last` below it is
// refused (false, traced, nothing read).
bool collectSelfCheckEvents(VexKitFacade& facade, uint32_t ctrlId, uint32_t newestBefore, uint32_t last,
                            fwk::dtype::CollectionAttribute& results, char const* loggerName);

// Traces "%s: Object not found." and throws env::QelaException code 2 "Object not found: " with
// the extra text "VexKitFacade".
[[noreturn]] void notFound(char const* loggerName, unsigned line, char const* file);
// Traces "%s: not supported." (at DEBUG when `debug`, else ERROR) and returns 1.
uint32_t notSupported(char const* loggerName, bool debug = false);

}  // namespace facade
}  // namespace vxk::adap

#endif  // VXK_ADAP_FACADESEND_H
