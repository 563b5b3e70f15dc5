// Little-endian loads and stores for the card's records, the one set that the card library, the
// simulated card and their tests share. Every integer in the packet, the firmware frames and the
// firmware records is little-endian whatever the host.
//
// A field of a pinned record is read or written through its struct: QV_LOAD_FIELD and
// QV_STORE_FIELD take the offset from offsetof and the width from the field's declared type, so a
// layout change is one edit in the record's header and a field name that does not exist fails to
// compile. Plain byte offsets stay for data that has no struct of its own (SCSI pages, SMP frames).
//
// Thread safety: plain functions over caller-owned bytes; callers keep off + width inside the
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Loads the little-endian integer of type T at p + off.
template <class T>
inline T qvLoadLe(const void* p, size_t off) {
    static_assert(std::is_integral_v<T>, "only integer fields are loaded");
    using U = std::make_unsigned_t<T>;
    const auto* b = static_cast<const uint8_t*>(p) + off;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | (static_cast<U>(b[i]) << (8 * i)));
    return static_cast<T>(v);
}

// Stores v as a little-endian integer of type T at p + off.
template <class T>
inline void qvStoreLe(void* p, size_t off, T v) {
    static_assert(std::is_integral_v<T>, "only integer fields are stored");
    using U = std::make_unsigned_t<T>;
    auto* b = static_cast<uint8_t*>(p) + off;
    const U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
}

inline uint16_t qvLe16(const void* p, size_t off = 0) { return qvLoadLe<uint16_t>(p, off); }
inline uint32_t qvLe32(const void* p, size_t off = 0) { return qvLoadLe<uint32_t>(p, off); }
inline uint64_t qvLe64(const void* p, size_t off = 0) { return qvLoadLe<uint64_t>(p, off); }
inline void qvSetLe16(void* p, size_t off, uint16_t v) { qvStoreLe<uint16_t>(p, off, v); }
inline void qvSetLe32(void* p, size_t off, uint32_t v) { qvStoreLe<uint32_t>(p, off, v); }
inline void qvSetLe64(void* p, size_t off, uint64_t v) { qvStoreLe<uint64_t>(p, off, v); }

// Field `field` of record type `Rec` held in the bytes at `p` (offset and width from the struct).
#define QV_LOAD_FIELD(p, Rec, field) qvLoadLe<decltype(Rec::field)>((p), offsetof(Rec, field))
#define QV_STORE_FIELD(p, Rec, field, v) \
    qvStoreLe<decltype(Rec::field)>((p), offsetof(Rec, field), static_cast<decltype(Rec::field)>(v))
