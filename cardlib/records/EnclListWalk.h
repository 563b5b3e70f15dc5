// Bounded walks over the firmware's enclosure lists and over an enclosure's slot positions.
//
// The lists come from the firmware, so every count and size in them is untrusted: the walks never
// read outside the caller's buffer, clamp the legacy count to the list's 32 entries, and stop the
// extended walk at the first entry whose size cannot be right. Entries are handed to the visitor
// as copies (legacy, fixed part) or as borrowed byte ranges valid only during the call, never as
// casts of the caller's buffer. Header-only, so the card library and the provider share them.
//
// Thread safety: plain functions over caller-owned buffers; no state of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/Endian.h"

// Byte offset of the first entry in both list forms (after the 8-byte header).
constexpr size_t QV_ENCL_LIST_ENTRIES_OFFSET = 8;
// Fixed part of an extended entry; its device-id list starts here.
constexpr uint32_t QV_ENCL_EXT_FIXED_SIZE = sizeof(_QV_ENCL_INFO_EXT);

// Walks the legacy list held in list[0 .. size): entries i = 0 .. enclCount - 1 at 8 + 144 x i,
// with enclCount clamped to 32 and to the entries that end inside the buffer. Calls
// visit(uint32_t index, const _QV_ENCL_INFO& entry) with a copy of each entry. Returns the number
// of entries visited (0 for a null buffer or one shorter than the header).
template <class Visit>
uint32_t qvWalkEnclList(const uint8_t* list, size_t size, Visit&& visit) {
    if (list == nullptr || size < QV_ENCL_LIST_ENTRIES_OFFSET) return 0;
    uint32_t count = qvLe32(list);
    if (count > QV_MAX_ENCLOSURES) count = QV_MAX_ENCLOSURES;
    const size_t fitting = (size - QV_ENCL_LIST_ENTRIES_OFFSET) / sizeof(_QV_ENCL_INFO);
    if (count > fitting) count = static_cast<uint32_t>(fitting);
    for (uint32_t i = 0; i < count; ++i) {
        _QV_ENCL_INFO entry;
        std::memcpy(&entry, list + QV_ENCL_LIST_ENTRIES_OFFSET + sizeof(_QV_ENCL_INFO) * i, sizeof(entry));
        visit(i, static_cast<const _QV_ENCL_INFO&>(entry));
    }
    return count;
}

template <class Visit>
uint32_t qvWalkEnclList(const _QV_ENCL_LIST& list, Visit&& visit) {
    return qvWalkEnclList(reinterpret_cast<const uint8_t*>(&list), sizeof(list), visit);
}

// Walks the extended list held in list[0 .. size): the first entry at 8, each next one entrySize
// bytes after the start of the previous one, up to enclCount entries. The walk stops before an
// entry whose entrySize is smaller than the fixed part (0 included) or which would end past the
// buffer, so every entry handed out lies wholly inside the buffer and the walk always advances.
// Calls visit(uint32_t index, const uint8_t* entry, uint32_t entrySize); `entry` points into the
// caller's buffer. Returns the number of entries visited; fewer than enclCount means the list
// was cut short or corrupt.
template <class Visit>
uint32_t qvWalkEnclListExt(const uint8_t* list, size_t size, Visit&& visit) {
    if (list == nullptr || size < QV_ENCL_LIST_ENTRIES_OFFSET) return 0;
    const uint32_t count = qvLe32(list + 4);
    size_t offset = QV_ENCL_LIST_ENTRIES_OFFSET;
    uint32_t visited = 0;
    while (visited < count) {
        if (size - offset < sizeof(uint32_t)) break;
        const uint32_t entrySize = qvLe32(list + offset);
        if (entrySize < QV_ENCL_EXT_FIXED_SIZE || entrySize > size - offset) break;
        visit(visited, static_cast<const uint8_t*>(list + offset), entrySize);
        offset += entrySize;
        ++visited;
    }
    return visited;
}

// The fixed part of an extended entry of at least QV_ENCL_EXT_FIXED_SIZE bytes, copied out.
inline _QV_ENCL_INFO_EXT qvEnclExtFixedPart(const uint8_t* entry) {
    _QV_ENCL_INFO_EXT fixed;
    std::memcpy(&fixed, entry, sizeof(fixed));
    return fixed;
}

// Number of device-id positions of an extended entry of entrySize bytes: the whole u16 values
// between the fixed part and the entry's end.
inline uint32_t qvEnclExtDeviceIdCount(uint32_t entrySize) {
    return entrySize < QV_ENCL_EXT_FIXED_SIZE ? 0 : (entrySize - QV_ENCL_EXT_FIXED_SIZE) / 2;
}

// Visits the slot positions p = slotOffset .. slotOffset + numSlots - 1 of a device-id list of
// `positions` entries, calling visit(uint32_t position, uint16_t deviceId) for the positions that
// lie inside the list; positions outside it are skipped, not read. Empty markers (0xFFFF,
// 0x00FF) are passed on: what an empty position means is the caller's business. `readId(p)`
// returns the id at list position p. Returns the number of positions visited.
template <class ReadId, class Visit>
uint32_t qvVisitSlotPositions(uint32_t slotOffset, uint32_t numSlots, uint32_t positions, ReadId&& readId,
                              Visit&& visit) {
    if (slotOffset >= positions) return 0;
    uint32_t end = positions;
    if (numSlots < positions - slotOffset) end = slotOffset + numSlots;
    for (uint32_t p = slotOffset; p < end; ++p) visit(p, readId(p));
    return end - slotOffset;
}

// Slot positions of a legacy entry (its list holds 64 positions).
template <class Visit>
uint32_t qvForEachSlot(const _QV_ENCL_INFO& entry, Visit&& visit) {
    return qvVisitSlotPositions(
        entry.slotOffset, entry.numSlots, QV_ENCL_MAX_SLOT_POSITIONS,
        [&entry](uint32_t p) { return static_cast<uint16_t>(entry.pdDeviceIds[p]); }, visit);
}

// Slot positions of an extended entry of entrySize bytes (its list runs from byte 30 to the
// entry's end). A null entry or one shorter than the fixed part has no slots.
template <class Visit>
uint32_t qvForEachSlotExt(const uint8_t* entry, uint32_t entrySize, Visit&& visit) {
    if (entry == nullptr || entrySize < QV_ENCL_EXT_FIXED_SIZE) return 0;
    const uint8_t* ids = entry + QV_ENCL_EXT_FIXED_SIZE;
    return qvVisitSlotPositions(
        qvLe16(entry + offsetof(_QV_ENCL_INFO_EXT, slotOffset)),
        qvLe16(entry + offsetof(_QV_ENCL_INFO_EXT, numSlots)), qvEnclExtDeviceIdCount(entrySize),
        [ids](uint32_t p) { return qvLe16(ids + 2 * static_cast<size_t>(p)); }, visit);
}
