#ifndef VXK_DTYPE_RECORDFIELDS_H
#define VXK_DTYPE_RECORDFIELDS_H

// Table-driven filling of integer attributes from a firmware record: each row names the attribute
// id, the kind of field (u8, u16, u32, u64, one bit, or a run of bits) and its byte offset, which
// callers take with offsetof from the card library's record structs so that every offset is
// written once. A change to one attribute is then one row.
//
// Records are little-endian byte layouts; fields are read bytewise, so neither host byte order nor
// alignment matters. A row whose field would end past the record fails the check (code 1): the
// tables are constant, so this only fires on a wrong row, never on record contents.
//
// Threads: stateless; the object filled follows its own rules.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cardlib/records/EnclListWalk.h"
#include "cardlib/records/Endian.h"
#include "env/QelaException.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "vxk/dtype/ComponentUtil.h"

namespace vxk::dtype {

enum class FieldKind : uint8_t { U8, U16, U32, U64, BIT, BITS };

struct FieldRow {
    int id;            // attribute key, or VALUE_ONLY
    FieldKind kind;
    uint32_t offset;   // byte offset in the record
    uint8_t bit;       // BIT: the bit of the byte; BITS: the first bit of the little-endian u16 at offset
    uint8_t width;     // BITS: number of bits
};

// The id of a row read for its value alone (readField): no attribute is stored under it.
inline constexpr int VALUE_ONLY = -1;

constexpr FieldRow u8Field(int id, size_t offset) { return {id, FieldKind::U8, static_cast<uint32_t>(offset), 0, 0}; }
constexpr FieldRow u16Field(int id, size_t offset) { return {id, FieldKind::U16, static_cast<uint32_t>(offset), 0, 0}; }
constexpr FieldRow u32Field(int id, size_t offset) { return {id, FieldKind::U32, static_cast<uint32_t>(offset), 0, 0}; }
constexpr FieldRow u64Field(int id, size_t offset) { return {id, FieldKind::U64, static_cast<uint32_t>(offset), 0, 0}; }
// Bit `bit` (0 = least significant) of the byte at `offset`, as 0 or 1.
constexpr FieldRow bitField(int id, size_t offset, int bit) {
    return {id, FieldKind::BIT, static_cast<uint32_t>(offset), static_cast<uint8_t>(bit), 1};
}
// Bits first .. first + width - 1 of the little-endian u16 at `offset`, as a number. When the
// field lies in the record's last byte only that byte is read.
constexpr FieldRow bitsField(int id, size_t offset, int first, int width) {
    return {id, FieldKind::BITS, static_cast<uint32_t>(offset), static_cast<uint8_t>(first),
            static_cast<uint8_t>(width)};
}

// The value of `row` in the `size` bytes at `record`, unsigned values widened without sign
// extension (a u64 above 2^63 keeps its bit pattern).
inline long long readField(void const* record, size_t size, FieldRow const& row) {
    static char const* const CONTEXT = "readField";
    auto const* bytes = static_cast<uint8_t const*>(record);
    size_t width = 1;
    switch (row.kind) {
    case FieldKind::U16: width = 2; break;
    case FieldKind::U32: width = 4; break;
    case FieldKind::U64: width = 8; break;
    default: break;
    }
    QVK_VERIFY(bytes != nullptr && row.offset + width <= size, CONTEXT, "field outside the record",
               std::to_string(row.id));
    uint8_t const* p = bytes + row.offset;
    switch (row.kind) {
    case FieldKind::U8: return p[0];
    case FieldKind::U16: return qvLe16(p);
    case FieldKind::U32: return qvLe32(p);
    case FieldKind::U64: return static_cast<long long>(qvLe64(p));
    case FieldKind::BIT: return (p[0] >> row.bit) & 1;
    case FieldKind::BITS: {
        unsigned const word = row.offset + 2 <= size ? qvLe16(p) : p[0];
        return (word >> row.bit) & ((1u << row.width) - 1u);
    }
    }
    return 0;
}

// Adds one IntegralValue per row, in row order, to `object`.
template <size_t N>
void addFields(fwk::dtype::RepositoryObject& object, void const* record, size_t size, FieldRow const (&rows)[N]) {
    fwk::dtype::RepositoryObject::AttributeBatch batch(object);
    for (FieldRow const& row : rows)
        batch.add(row.id, new fwk::dtype::IntegralValue(readField(record, size, row)));
}

// The same over a whole record struct.
template <class Record, size_t N>
void addFields(fwk::dtype::RepositoryObject& object, Record const& record, FieldRow const (&rows)[N]) {
    addFields(object, &record, sizeof(Record), rows);
}

// A new tuple (owned by the caller) with one IntegralValue element per row, under the row's id:
// one row of a record's repeated table (a drive of an array, a span of a logical drive).
template <class Record, size_t N>
fwk::dtype::TupleAttribute* fieldsTuple(Record const& record, FieldRow const (&rows)[N]) {
    std::unique_ptr<fwk::dtype::TupleAttribute> tuple(new fwk::dtype::TupleAttribute());
    for (FieldRow const& row : rows)
        tuple->addElement(row.id, new fwk::dtype::IntegralValue(readField(&record, sizeof(Record), row)));
    return tuple.release();
}

// One byte-string attribute: `length` bytes of the record from `offset`, stored as they are.
struct BytesRow {
    int id;
    uint32_t offset;
    uint32_t length;
};

// Adds one byte-string value per row, in row order; a row outside the record fails the check
// "field outside the record" (code 1).
template <class Record, size_t N>
void addBytes(fwk::dtype::RepositoryObject& object, Record const& record, BytesRow const (&rows)[N]) {
    fwk::dtype::RepositoryObject::AttributeBatch batch(object);
    for (BytesRow const& row : rows) {
        QVK_VERIFY(row.length > 0 && row.offset + row.length <= sizeof(Record), "addBytes",
                   "field outside the record", std::to_string(row.id));
        auto const* bytes = reinterpret_cast<unsigned char const*>(&record) + row.offset;
        batch.add(row.id, computl::Util::makeStringValue(bytes, static_cast<int>(row.length)));
    }
}

// The entries of a record's table that a count from the record names: the count cut to the
// table's room, so that no count reads past the record.
inline uint32_t clampedCount(uint64_t count, uint32_t room) {
    return count > room ? room : static_cast<uint32_t>(count);
}

// Text value (new, owned by the caller) of the OID of the object's owning system read as a C
// string: the topLevelSystemOid attribute of the storage objects. No system gives the empty text.
inline fwk::dtype::StringValue* systemOidValue(fwk::dtype::Component& object) {
    fwk::dtype::TopLevelSystem* system = object.getTopLevelSystem();
    return computl::Util::makeOidStringValue(system != nullptr ? system->getOID() : fwk::dtype::OID());
}

// Adds an integral attribute (new, owned by the object) under `key`.
inline void addInt(fwk::dtype::RepositoryObject& object, int key, long long value) {
    object.addAttribute(key, new fwk::dtype::IntegralValue(value));
}

// Adds a text attribute (new, owned by the object) under `key`.
inline void addText(fwk::dtype::RepositoryObject& object, int key, std::string const& text) {
    object.addAttribute(key, computl::Util::makeStringValue(text.c_str()));
}

} // namespace vxk::dtype

#endif // VXK_DTYPE_RECORDFIELDS_H
