#ifndef VXK_DTYPE_INTERNALCONTROLLERCONFIGVIEW_H
#define VXK_DTYPE_INTERNALCONTROLLERCONFIGVIEW_H

// A bounded view of a configuration record (_QV_CONFIG_DATA with its array, logical-drive and spare
// sections) as the facade returns it, for the controller object's sources and the card adapter's
// discovery and event handlers alike. The sections lie where cardlib/records/DriveRecords.h puts
// them: arrays and logical drives at their fixed strides, the spare section where the header's
// record sizes put it, its records 40 bytes apart. The counts come from the firmware: every
// section entry is checked against the record's size before it is handed out, so a count larger
// than the record never reads past it.
//
// Threads: a view of a buffer that one thread owns.

#include <cstdint>
#include <memory>

#include "cardlib/records/DriveRecords.h"

namespace vxk::dtype::ctrl {

class ConfigView {
public:
    // `config` may be null (an empty view); `size` is the number of bytes the buffer holds.
    ConfigView(_QV_CONFIG_DATA const* config, uint64_t size) : m_Config(config), m_Size(config == nullptr ? 0 : size) {}

    uint32_t arrayCount() const { return m_Config == nullptr ? 0 : m_Config->arrayCount; }
    uint32_t ldCount() const { return m_Config == nullptr ? 0 : m_Config->ldCount; }
    uint32_t spareCount() const { return m_Config == nullptr ? 0 : m_Config->spareCount; }

    // Entry i of a section, or null when it lies outside the record (and so does every later one).
    // The view borrows the buffer; an entry lives as long as it.
    _QV_ARRAY const* array(uint32_t i) const {
        if (i >= arrayCount()) return nullptr;
        return at<_QV_ARRAY>(QV_CONFIG_HEADER_SIZE + uint64_t(QV_CONFIG_ARRAY_STRIDE) * i);
    }
    _QV_LD_CONFIG const* ld(uint32_t i) const {
        if (i >= ldCount()) return nullptr;
        return at<_QV_LD_CONFIG>(qvConfigLdOffset(*m_Config) + uint64_t(QV_CONFIG_LD_STRIDE) * i);
    }
    _QV_SPARE const* spare(uint32_t i) const {
        if (i >= spareCount()) return nullptr;
        return at<_QV_SPARE>(qvConfigSpareOffset(*m_Config) + uint64_t(QV_CONFIG_SPARE_STRIDE) * i);
    }

private:
    template <typename T>
    T const* at(uint64_t offset) const {
        if (offset > m_Size || sizeof(T) > m_Size - offset) return nullptr;
        return reinterpret_cast<T const*>(reinterpret_cast<uint8_t const*>(m_Config) + offset);
    }

    _QV_CONFIG_DATA const* m_Config;
    uint64_t m_Size;
};

}  // namespace vxk::dtype::ctrl

#endif  // VXK_DTYPE_INTERNALCONTROLLERCONFIGVIEW_H
