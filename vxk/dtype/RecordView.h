#ifndef VXK_DTYPE_RECORDVIEW_H
#define VXK_DTYPE_RECORDVIEW_H

// Bounded reads of a firmware record at offsets that the record itself gives (counts, a page byte
// minus a constant, a length field), for the storage objects filled from the card library's
// records. Fixed fields go through the rows of RecordFields.h; what this view reads may lie
// anywhere, so every read is clamped to the record: a field that does not lie wholly inside it
// reads as 0, a byte range or text is cut at the record's end. Integers are little-endian
// whatever the host.
//
// Threads: a view borrows the record; it is valid while the record is and does not change it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "env/System.h"

namespace vxk::dtype {

class RecordView {
public:
    RecordView(void const* data, std::size_t size)
        : m_Data(static_cast<uint8_t const*>(data)), m_Size(data == nullptr ? 0 : size) {}

    template <class Record>
    static RecordView of(Record const& record) {
        return RecordView(&record, sizeof(Record));
    }

    std::size_t size() const { return m_Size; }

    // Whether [offset, offset + length) lies inside the record.
    bool holds(std::size_t offset, std::size_t length) const {
        return offset <= m_Size && length <= m_Size - offset;
    }

    // The unsigned little-endian integer of `width` bytes (1 to 8) at `offset`; 0 when the field
    // does not lie wholly inside the record.
    uint64_t le(std::size_t offset, unsigned width) const {
        if (width == 0 || width > 8 || !holds(offset, width))
            return 0;
        uint64_t value = 0;
        for (unsigned i = width; i-- > 0;)
            value = (value << 8) | m_Data[offset + i];
        return value;
    }

    // The byte range [offset, offset + length) cut to the record's end: sets `length` to what
    // lies inside and returns its start, or null (length 0) when nothing does.
    uint8_t const* bytes(std::size_t offset, std::size_t& length) const {
        if (offset >= m_Size) {
            length = 0;
            return nullptr;
        }
        if (length > m_Size - offset)
            length = m_Size - offset;
        return length == 0 ? nullptr : m_Data + offset;
    }

    // The characters from `offset` up to the first zero byte, at most `maxLength` of them and
    // never past the record's end (a text without a terminator ends there).
    std::string text(std::size_t offset, std::size_t maxLength) const {
        std::size_t length = maxLength;
        char const* start = reinterpret_cast<char const*>(bytes(offset, length));
        if (start == nullptr)
            return std::string();
        void const* zero = std::memchr(start, 0, length);
        return std::string(start, zero == nullptr ? length : static_cast<char const*>(zero) - start);
    }

private:
    uint8_t const* m_Data;
    std::size_t m_Size;
};

// A byte-string attribute: `length` bytes at `offset` (cut at the record's end).
struct ByteField {
    int key;
    uint16_t offset;
    uint16_t length;
};

// A text attribute: the characters from `offset` up to the first zero byte, at most `length` of
// them; with `printableOnly` the non-printable ones removed (env::System::truncateNonPrintableChars).
struct TextField {
    int key;
    uint16_t offset;
    uint16_t length;
    bool printableOnly;
};

inline std::string fieldText(RecordView const& record, TextField const& field) {
    std::string value = record.text(field.offset, field.length);
    return field.printableOnly ? env::System::truncateNonPrintableChars(value.c_str()) : value;
}

} // namespace vxk::dtype

#endif // VXK_DTYPE_RECORDVIEW_H
