// Helpers shared by the command handlers of controller, drive, logical-drive, configuration,
// battery, event-log, enclosure and topology commands: little-endian access at byte offsets,
// packet field access, one-call firmware commands and a bounded view of the configuration.
//
// Thread safety: the functions keep no state; they run on the caller's thread, normally while
// the dispatcher holds the controller's lock. ConfigView borrows its buffer and is used by one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cardlib/VkFirmware.h"
#include "cardlib/VkPacket.h"
#include "cardlib/VkStatus.h"
#include "cardlib/CmdWorkers.h"
#include "cardlib/VkDebug.h"
#include "cardlib/VkTransport.h"

namespace __QVK_VELTOLIB__ {

// Little-endian access at a byte offset. Callers keep offset + width inside the buffer.
inline uint16_t le16(const uint8_t* p, size_t off) {
    return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}
inline uint32_t le32(const uint8_t* p, size_t off) {
    return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
           (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
inline uint64_t le64(const uint8_t* p, size_t off) {
    return static_cast<uint64_t>(le32(p, off)) |
           (static_cast<uint64_t>(le32(p, off + 4)) << 32);
}
inline void setLe16(uint8_t* p, size_t off, uint16_t v) {
    p[off] = static_cast<uint8_t>(v);
    p[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void setLe32(uint8_t* p, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void setLe64(uint8_t* p, size_t off, uint64_t v) {
    setLe32(p, off, static_cast<uint32_t>(v));
    setLe32(p, off + 4, static_cast<uint32_t>(v >> 32));
}

// Data directions of a firmware command (the `flags` byte of _VK_DCMD_INPUT_T).
constexpr uint8_t DIR_NONE = 0;
constexpr uint8_t DIR_WRITE = VK_DIR_TO_DEVICE;
constexpr uint8_t DIR_READ = VK_DIR_FROM_DEVICE;

// Opcode and status that several command families use.
constexpr uint32_t OP_PD_LIST = 0x02010000;
constexpr uint32_t FW_STATUS_NOT_SUPPORTED = 12;  // the firmware knows the query but refuses it
// Logical drives per array: the controller-information field, and the value used when it is 0.
constexpr size_t CI_MAX_LDS_PER_ARRAY = 1928;
constexpr uint8_t DEFAULT_MAX_LDS_PER_ARRAY = 16;

// The 12 mailbox bytes of a firmware command, built field by field.
struct Mbox {
    uint8_t b[12] = {};
    Mbox& u8(size_t off, uint8_t v) { b[off] = v; return *this; }
    Mbox& u16(size_t off, uint16_t v) { setLe16(b, off, v); return *this; }
    Mbox& u32(size_t off, uint32_t v) { setLe32(b, off, v); return *this; }
};

// Sends one firmware command through SendDCMD and returns its status. For a read, *outLen (when
// given) receives the length the transport reports.
uint32_t SendFwCmd(uint32_t ctrlId, uint32_t opcode, uint8_t flags, void* data, uint32_t length,
                   const Mbox& mbox = Mbox(), uint32_t* outLen = nullptr);


// The n-th byte of the packet's command parameter and its first u16 / u32, read in the packet's
// little-endian byte order.
inline uint8_t paramByte(const _VK_LIB_CMD_PARAM_T* p, size_t n) {
    return reinterpret_cast<const uint8_t*>(&p->cmdParam)[n];
}
inline uint16_t paramU16(const _VK_LIB_CMD_PARAM_T* p) {
    return le16(reinterpret_cast<const uint8_t*>(&p->cmdParam), 0);
}
inline uint32_t paramU32(const _VK_LIB_CMD_PARAM_T* p) {
    return le32(reinterpret_cast<const uint8_t*>(&p->cmdParam), 0);
}
inline uint8_t* packetData(const _VK_LIB_CMD_PARAM_T* p) { return static_cast<uint8_t*>(p->pData); }

// The typed workers over plain byte buffers of the records' sizes.
inline uint32_t readCtrlInfo(uint32_t ctrlId, uint8_t* info) {
    return GetCtrlInfoFunc(ctrlId, reinterpret_cast<_QV_CTRL_INFO*>(info));
}
inline uint32_t readLdList(uint32_t ctrlId, uint8_t* list) {
    return GetLDListFunc(ctrlId, reinterpret_cast<_QV_LD_LIST*>(list));
}
inline uint32_t readPdInfo(uint32_t ctrlId, uint16_t deviceId, uint8_t* info) {
    return GetPDInfoFunc(ctrlId, deviceId, reinterpret_cast<_QV_PD_INFO*>(info));
}
inline uint32_t readLdInfo(uint32_t ctrlId, uint8_t targetId, uint8_t* info) {
    return GetLDInfoFunc(ctrlId, targetId, reinterpret_cast<_QV_LD_INFO*>(info));
}

// Sizes of the configuration and its records.
constexpr size_t CFG_HEADER_SIZE = 32;
constexpr size_t CFG_ARRAY_SIZE = 288;
constexpr size_t CFG_LD_SIZE = 256;
constexpr size_t CFG_SPARE_SIZE = 40;
constexpr size_t ARRAY_MAX_DRIVES = 32;  // drive slots of one array record
constexpr size_t LD_MAX_SPANS = 8;       // span entries of one logical-drive record
constexpr size_t MAX_LDS = 256;          // logical drives a controller can hold
// Largest configuration the library accepts from the firmware: 256 arrays, 256 logical drives
// and 256 spares. A larger total size is a corrupt answer and is refused like a failed
// allocation rather than allocated.
constexpr uint32_t CFG_MAX_SIZE = CFG_HEADER_SIZE + CFG_ARRAY_SIZE * 256 + CFG_LD_SIZE * 256 +
                                  CFG_SPARE_SIZE * 256;

// Read-only view of a _QV_CONFIG_DATA buffer whose record counts are bounded by the bytes the
// buffer holds: a header that announces more records than were returned never makes a reader
// step past the buffer. Drive counts and span depths are bounded by their records' tables.
class ConfigView {
public:
    ConfigView(const uint8_t* data, size_t length);

    size_t arrayCount() const { return m_arrayCount; }
    size_t ldCount() const { return m_ldCount; }
    size_t spareCount() const { return m_spareCount; }
    const uint8_t* array(size_t i) const { return m_data + CFG_HEADER_SIZE + CFG_ARRAY_SIZE * i; }
    const uint8_t* ld(size_t i) const { return m_data + m_ldStart + CFG_LD_SIZE * i; }
    const uint8_t* spare(size_t i) const { return m_data + m_spareStart + m_spareStride * i; }
    // Bytes of one spare record as the header gives them (40 on every known firmware).
    size_t spareRecordSize() const { return m_spareStride; }

    // Array record fields.
    static uint64_t arrayUsableBlocks(const uint8_t* a) { return le64(a, 0); }
    static size_t arrayDriveCount(const uint8_t* a) {
        return a[8] < ARRAY_MAX_DRIVES ? a[8] : ARRAY_MAX_DRIVES;
    }
    static uint16_t arrayRef(const uint8_t* a) { return le16(a, 10); }
    static uint16_t slotDeviceId(const uint8_t* a, size_t k) { return le16(a, 32 + 8 * k); }
    static uint16_t slotSeqNum(const uint8_t* a, size_t k) { return le16(a, 34 + 8 * k); }
    static uint16_t slotState(const uint8_t* a, size_t k) { return le16(a, 36 + 8 * k); }

    // Logical-drive record fields (also the first 256 bytes of _QV_LD_INFO).
    static uint8_t ldTargetId(const uint8_t* l) { return l[0]; }
    static uint8_t ldRaidLevel(const uint8_t* l) { return l[32]; }
    static uint8_t ldStripeCode(const uint8_t* l) { return l[35]; }
    static size_t ldSpanDepth(const uint8_t* l) { return l[37] < LD_MAX_SPANS ? l[37] : LD_MAX_SPANS; }
    static uint8_t ldState(const uint8_t* l) { return l[38]; }
    static uint64_t spanStart(const uint8_t* l, size_t i) { return le64(l, 64 + 24 * i); }
    static uint64_t spanBlocks(const uint8_t* l, size_t i) { return le64(l, 72 + 24 * i); }
    static uint16_t spanArrayRef(const uint8_t* l, size_t i) { return le16(l, 80 + 24 * i); }

private:
    const uint8_t* m_data;
    size_t m_arrayCount = 0;
    size_t m_ldStart = 0;
    size_t m_ldCount = 0;
    size_t m_spareStart = 0;
    size_t m_spareStride = CFG_SPARE_SIZE;
    size_t m_spareCount = 0;
};

// Reads the controller's whole configuration into `config` (GetConfigSize, then GetConfig into
// a zeroed buffer of that size). Returns 0, the failing read's status, or 0x8015 when the buffer
// cannot be had (also for a size above CFG_MAX_SIZE). On failure `config` is empty.
uint32_t ReadWholeConfig(uint32_t ctrlId, std::vector<uint8_t>& config);

}  // namespace __QVK_VELTOLIB__

