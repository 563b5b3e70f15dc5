#ifndef VXK_DTYPE_CONTAINERS_H
#define VXK_DTYPE_CONTAINERS_H

// In-memory bundles in which the storage library adapter gathers the firmware records of one
// enclosure, backplane or battery before the storage object is built from them. They are never
// written to the card or to disk; their members are the card library's plain record layouts.
//
// Thread safety: plain values; one thread at a time per container.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/EnclListWalk.h"
#include "cardlib/records/EnclSesRecords.h"

namespace vxk::dtype {

// Owning copy of one entry of the extended enclosure list: all of its entrySize bytes, the
// device-id list included, plus its fixed part as a record.
//
// The entry's size is chosen by the firmware (its device-id list runs to the entry's end and may
// differ from entry to entry), so no fixed-size record can hold every entry without cutting the
// list or reading past it. A std::vector sized to entrySize owns exactly the bytes that were
// inside the list, copies and moves with the container, and frees itself: the container outlives
// the list buffer it was filled from. The fixed part is kept copied out as well so that field
// access needs no cast of the byte storage.
class EnclInfoExtCopy {
public:
    // Copies the entry at `entry`, of which `available` bytes are readable. On success holds the
    // entry's entrySize bytes and returns true. Returns false and leaves the copy empty when the
    // entry is null or its entrySize is smaller than the fixed part or larger than `available`.
    bool assign(const uint8_t* entry, size_t available) {
        clear();
        if (entry == nullptr || available < QV_ENCL_EXT_FIXED_SIZE) return false;
        const uint32_t entrySize = qvLe32(entry);
        if (entrySize < QV_ENCL_EXT_FIXED_SIZE || entrySize > available) return false;
        m_bytes.assign(entry, entry + entrySize);
        m_fixed = qvEnclExtFixedPart(entry);
        return true;
    }

    // Back to the empty state: no bytes, fixed part zeroed.
    void clear() {
        m_bytes.clear();
        m_fixed = _QV_ENCL_INFO_EXT{};
    }

    bool empty() const { return m_bytes.empty(); }
    // The fixed part (all zero when empty).
    const _QV_ENCL_INFO_EXT& info() const { return m_fixed; }
    // The whole entry; valid until the copy is changed or destroyed.
    const uint8_t* bytes() const { return m_bytes.data(); }
    uint32_t entrySize() const { return static_cast<uint32_t>(m_bytes.size()); }
    // Positions of the device-id list.
    uint32_t deviceIdCount() const { return qvEnclExtDeviceIdCount(entrySize()); }
    // Device id at list position p; p must be below deviceIdCount().
    uint16_t deviceIdAt(uint32_t p) const {
        return qvLe16(m_bytes.data() + QV_ENCL_EXT_FIXED_SIZE + 2 * static_cast<size_t>(p));
    }
    // Slot positions of the enclosure, as qvForEachSlotExt; none when empty.
    template <class Visit>
    uint32_t forEachSlot(Visit&& visit) const {
        return qvForEachSlotExt(m_bytes.data(), entrySize(), visit);
    }

private:
    std::vector<uint8_t> m_bytes;
    _QV_ENCL_INFO_EXT m_fixed{};
};

// One enclosure of the legacy list with the records read for it. Created zeroed.
struct _ENCL_CONTAINER {
    _QV_ENCL_INFO enclInfo{};      // copy of the list entry
    _QV_PD_INFO pdInfo{};          // the enclosure device
    _VK_ENCL_CONFIG_T enclConfig{};
    // Allocated by the adapter's status read and freed by the discovery once the enclosure object
    // is built; the container only borrows it.
    _VK_ENCL_STATUS_T* enclStatus = nullptr;
};

// One enclosure of the extended list with the records read for it.
struct _ENCL_CONTAINER_EXT {
    EnclInfoExtCopy enclInfo;      // copy of the whole entry
    _QV_PD_INFO pdInfo{};
    _VK_ENCL_CONFIG_T enclConfig{};
    _VK_ENCL_STATUS_T* enclStatus = nullptr;  // borrowed, as in _ENCL_CONTAINER
};

// One backplane of the legacy list with the records read for it. Created zeroed.
struct _BACKPLN_CONTAINER {
    _QV_ENCL_INFO enclInfo{};
    _QV_PD_INFO pdInfo{};          // the backplane device
    _VK_ENCL_CONFIG_T enclConfig{};  // from the adapter's backplane configuration read
};

// One backplane of the extended list with the records read for it.
struct _BACKPLN_CONTAINER_EXT {
    EnclInfoExtCopy enclInfo;
    _QV_PD_INFO pdInfo{};
    _VK_ENCL_CONFIG_T enclConfig{};
};

}  // namespace vxk::dtype

// The records of one battery, filled by the adapter's discovery and by the battery object's
// refresh. Zero it (clearBbuContainer) before filling it.
struct _QV_BBU_CONTAINER {
    _QV_BBU_PROPERTIES properties;
    _QV_BBU_CAPACITY_INFO capacityInfo;
    _QV_BBU_DESIGN_INFO designInfo;
    uint16_t gasGaugeStatus;  // copy of the status record's word at 32
    uint32_t fwStatus;        // copy of the status record's word at 8
    _QV_BBU_STATUS status;
    char fruText[32];         // the battery pack's FRU text
};
static_assert(std::is_trivially_copyable<_QV_BBU_CONTAINER>::value, "the battery container is zeroed bytewise");

namespace vxk::dtype {

// fwStatus bits the not-present rule touches.
constexpr uint32_t BBU_FW_PACK_MISSING = 1u << 0;
constexpr uint32_t BBU_FW_VOLTAGE_LOW = 1u << 1;
constexpr uint32_t BBU_FW_TEMPERATURE_HIGH = 1u << 2;
constexpr uint32_t BBU_FW_CHARGE_ACTIVE = 1u << 3;
// gasGaugeStatus bits the not-present rule clears.
constexpr uint16_t BBU_GG_FULLY_DISCHARGED = 1u << 4;
constexpr uint16_t BBU_GG_FULLY_CHARGED = 1u << 5;
constexpr uint16_t BBU_GG_DISCHARGING = 1u << 6;

// Zeroes every byte of the container.
inline void clearBbuContainer(_QV_BBU_CONTAINER& c) { std::memset(&c, 0, sizeof(c)); }

// Whether the adapter's discovery copies the status record's gas gauge word for this battery type
// (types 1, 2, 4 and 5); it always copies the firmware status word.
inline bool bbuTypeCopiesGasGauge(uint8_t batteryType) {
    return batteryType == 1 || batteryType == 2 || batteryType == 4 || batteryType == 5;
}

// Copies the status record's firmware status word into the container and, when asked, its gas
// gauge word. Call only after a successful status read.
inline void copyBbuStatusWords(_QV_BBU_CONTAINER& c, bool withGasGauge) {
    c.fwStatus = c.status.fwStatus;
    if (withGasGauge) c.gasGaugeStatus = c.status.gasGaugeStatus;
}

// Marks the pack missing after the status command answered QV_STATUS_BBU_NOT_PRESENT: fwStatus
// bit 0 set, bits 1-3 cleared; gasGaugeStatus bits 4-6 cleared. Other bits and fields unchanged.
inline void markBbuPackMissing(_QV_BBU_CONTAINER& c) {
    c.fwStatus = (c.fwStatus | BBU_FW_PACK_MISSING) &
                 ~(BBU_FW_VOLTAGE_LOW | BBU_FW_TEMPERATURE_HIGH | BBU_FW_CHARGE_ACTIVE);
    c.gasGaugeStatus = static_cast<uint16_t>(
        c.gasGaugeStatus & ~(BBU_GG_FULLY_DISCHARGED | BBU_GG_FULLY_CHARGED | BBU_GG_DISCHARGING));
}

}  // namespace vxk::dtype

#endif  // VXK_DTYPE_CONTAINERS_H
