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
#include <memory>
#include <vector>

#include "cardlib/base/PacketAccess.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/commands/CmdWorkers.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "cardlib/transport/VkTransport.h"

namespace __QVK_VELTOLIB__ {

// Data directions of a firmware command (the `flags` byte of _VK_DCMD_INPUT_T).
constexpr uint8_t DIR_NONE = 0;
constexpr uint8_t DIR_WRITE = VK_DIR_TO_DEVICE;
constexpr uint8_t DIR_READ = VK_DIR_FROM_DEVICE;

// Status that several command families use.
constexpr uint32_t FW_STATUS_NOT_SUPPORTED = 12;  // the firmware knows the query but refuses it

// The 12 mailbox bytes of a firmware command, built field by field.
struct Mbox {
    uint8_t b[12] = {};
    Mbox& u8(size_t off, uint8_t v) { b[off] = v; return *this; }
    Mbox& u16(size_t off, uint16_t v) { qvSetLe16(b, off, v); return *this; }
    Mbox& u32(size_t off, uint32_t v) { qvSetLe32(b, off, v); return *this; }
};

// Sends one firmware command through SendDCMD and returns its status. For a read, *outLen (when
// given) receives the length the transport reports.
uint32_t SendFwCmd(uint32_t ctrlId, uint32_t opcode, uint8_t flags, void* data, uint32_t length,
                   const Mbox& mbox = Mbox(), uint32_t* outLen = nullptr);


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

constexpr size_t MAX_LDS = QV_MAX_LD_LIST_ENTRIES;  // logical drives a controller can hold
// Largest configuration the library accepts from the firmware (QV_LARGEST_CONFIG_SIZE). A larger
// total size is a corrupt answer and is refused like a failed allocation rather than allocated.
constexpr uint32_t CFG_MAX_SIZE = QV_LARGEST_CONFIG_SIZE;

// Read-only view of a _QV_CONFIG_DATA buffer whose record counts are bounded by the bytes the
// buffer holds: a header that announces more records than were returned never makes a reader
// step past the buffer. Drive counts and span depths are bounded by their records' tables.
class ConfigView {
public:
    ConfigView(const uint8_t* data, size_t length);

    size_t arrayCount() const { return m_arrayCount; }
    size_t ldCount() const { return m_ldCount; }
    size_t spareCount() const { return m_spareCount; }
    const uint8_t* array(size_t i) const { return m_data + QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * i; }
    const uint8_t* ld(size_t i) const { return m_data + m_ldStart + QV_CONFIG_LD_STRIDE * i; }
    const uint8_t* spare(size_t i) const { return m_data + m_spareStart + m_spareStride * i; }
    // Bytes of one spare record as the header gives them (40 on every known firmware).
    size_t spareRecordSize() const { return m_spareStride; }

    // Array record fields (_QV_ARRAY).
    static uint64_t arrayUsableBlocks(const uint8_t* a) { return QV_LOAD_FIELD(a, _QV_ARRAY, size); }
    static size_t arrayDriveCount(const uint8_t* a) {
        const uint8_t n = QV_LOAD_FIELD(a, _QV_ARRAY, numDrives);
        return n < QV_MAX_ARRAY_DRIVES ? n : QV_MAX_ARRAY_DRIVES;
    }
    static uint16_t arrayRef(const uint8_t* a) { return QV_LOAD_FIELD(a, _QV_ARRAY, arrayRef); }
    static uint16_t slotDeviceId(const uint8_t* a, size_t k) {
        return QV_LOAD_FIELD(slot(a, k), _QV_ARRAY_DRIVE, deviceId);
    }
    static uint16_t slotSeqNum(const uint8_t* a, size_t k) { return QV_LOAD_FIELD(slot(a, k), _QV_ARRAY_DRIVE, seqNum); }
    static uint16_t slotState(const uint8_t* a, size_t k) { return QV_LOAD_FIELD(slot(a, k), _QV_ARRAY_DRIVE, fwState); }

    // Logical-drive record fields (_QV_LD_CONFIG, also the first 256 bytes of _QV_LD_INFO).
    static uint8_t ldTargetId(const uint8_t* l) { return l[offsetof(_QV_LD_CONFIG, properties.targetId)]; }
    static uint8_t ldRaidLevel(const uint8_t* l) { return QV_LOAD_FIELD(l, _QV_LD_CONFIG, primaryRaidLevel); }
    static uint8_t ldStripeCode(const uint8_t* l) { return QV_LOAD_FIELD(l, _QV_LD_CONFIG, stripeSize); }
    static size_t ldSpanDepth(const uint8_t* l) {
        const uint8_t n = QV_LOAD_FIELD(l, _QV_LD_CONFIG, spanDepth);
        return n < QV_MAX_SPANS ? n : QV_MAX_SPANS;
    }
    static uint8_t ldState(const uint8_t* l) { return QV_LOAD_FIELD(l, _QV_LD_CONFIG, state); }
    static uint64_t spanStart(const uint8_t* l, size_t i) { return QV_LOAD_FIELD(span(l, i), _QV_LD_SPAN, startBlock); }
    static uint64_t spanBlocks(const uint8_t* l, size_t i) { return QV_LOAD_FIELD(span(l, i), _QV_LD_SPAN, numBlocks); }
    static uint16_t spanArrayRef(const uint8_t* l, size_t i) { return QV_LOAD_FIELD(span(l, i), _QV_LD_SPAN, arrayRef); }

private:
    static const uint8_t* slot(const uint8_t* a, size_t k) {
        return a + offsetof(_QV_ARRAY, drives) + sizeof(_QV_ARRAY_DRIVE) * k;
    }
    static const uint8_t* span(const uint8_t* l, size_t i) {
        return l + offsetof(_QV_LD_CONFIG, span) + sizeof(_QV_LD_SPAN) * i;
    }

    const uint8_t* m_data;
    size_t m_arrayCount = 0;
    size_t m_ldStart = 0;
    size_t m_ldCount = 0;
    size_t m_spareStart = 0;
    size_t m_spareStride = QV_CONFIG_SPARE_STRIDE;
    size_t m_spareCount = 0;
};

// Reads the controller's whole configuration into `config` (GetConfigSize, then GetConfig into
// a zeroed buffer of that size). Returns 0, the failing read's status, or 0x8015 when the buffer
// cannot be had (also for a size above CFG_MAX_SIZE). On failure `config` is empty.
uint32_t ReadWholeConfig(uint32_t ctrlId, std::vector<uint8_t>& config);
// ReadWholeConfig for a reader that only looks at the configuration: the calling thread's pass
// shares its kept configuration instead of copying it (the allowed-operation computations read it
// once per drive and logical drive); otherwise a ReadWholeConfig of its own. On failure `config`
// is null.
uint32_t ReadWholeConfigShared(uint32_t ctrlId, std::shared_ptr<const std::vector<uint8_t>>& config);

}  // namespace __QVK_VELTOLIB__

