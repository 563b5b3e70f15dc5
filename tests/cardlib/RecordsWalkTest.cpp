// Walks over the enclosure lists, slot positions, the adapter's containers and the battery
// status accessor. Buffers are heap vectors of exactly the list's size, so that AddressSanitizer
// reports any read past them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/EnclListWalk.h"
#include "cardlib/records/Endian.h"
#include "vxk/dtype/Containers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Visited = std::vector<std::pair<uint32_t, uint16_t>>;  // (index or position, device id)

// A legacy list buffer of `size` bytes whose header says `count` and whose entry i has device id
// 100 + i (for every entry that fits).
Bytes legacyList(uint32_t count, size_t size = sizeof(_QV_ENCL_LIST)) {
    Bytes b(size, 0);
    // A size between 4 and 7 still gets its count, so the walk is tested on a cut header that
    // claims entries.
    if (size >= 4) qvSetLe32(b.data(), 0, count);
    // Writes whole entries only. A size of 8 + 144 * 2 + 100 = 396 gets two, because a third would
    // end at 440; the full list of 4616 bytes gets 32.
    for (size_t i = 0; 8 + 144 * (i + 1) <= size; ++i) qvSetLe16(b.data(), 8 + 144 * i, static_cast<uint16_t>(100 + i));
    return b;
}

// One extended entry: the fixed part, then `ids`; entrySize = 30 + 2 x ids unless overridden.
Bytes extEntry(uint16_t deviceId, uint16_t slotOffset, uint16_t numSlots, const std::vector<uint16_t>& ids) {
    // The entry is packed by hand at fixed offsets, with the device ids starting at byte 30. Two
    // ids make 34 bytes. numSlots and slotOffset are stored as given, so a test can point them
    // outside the ids.
    Bytes e(30 + 2 * ids.size(), 0);
    qvSetLe32(e.data(), 0, static_cast<uint32_t>(e.size()));
    qvSetLe16(e.data(), 6, deviceId);
    qvSetLe16(e.data(), 8, numSlots);
    qvSetLe16(e.data(), 26, slotOffset);
    qvSetLe16(e.data(), 28, static_cast<uint16_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) qvSetLe16(e.data(), 30 + 2 * i, ids[i]);
    return e;
}

// Joins the entries without padding behind an 8-byte header of total size and count. The count is
// taken from the caller and not from the entries, so a test can claim more than the list holds.
Bytes extList(uint32_t count, const std::vector<Bytes>& entries) {
    Bytes b(8, 0);
    for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
    // Has to follow the inserts, since it records the final size.
    qvSetLe32(b.data(), 0, static_cast<uint32_t>(b.size()));
    qvSetLe32(b.data(), 4, count);
    return b;
}

Visited walkLegacy(const Bytes& b) {
    Visited seen;
    uint32_t n = qvWalkEnclList(b.data(), b.size(),
                                [&](uint32_t i, const _QV_ENCL_INFO& e) { seen.emplace_back(i, e.enclDeviceId); });
    // The walk's return value must equal the number of callbacks made, not the count claimed in
    // the header.
    EXPECT_EQ(n, seen.size());
    return seen;
}

Visited walkExt(const Bytes& b) {
    Visited seen;
    uint32_t n = qvWalkEnclListExt(b.data(), b.size(), [&](uint32_t i, const uint8_t* entry, uint32_t size) {
        // Whatever the list claims, the callback may be given just entries that hold the complete
        // fixed part and end inside the buffer; the fixed part is read after these checks.
        EXPECT_GE(size, QV_ENCL_EXT_FIXED_SIZE);
        EXPECT_LE(entry + size, b.data() + b.size());
        seen.emplace_back(i, qvEnclExtFixedPart(entry).enclDeviceId);
    });
    EXPECT_EQ(n, seen.size());
    return seen;
}

TEST(EnclListWalk, LegacyListVisitsCountedEntriesInsideTheBuffer) {
    struct Row {
        const char* name;
        Bytes list;
        uint32_t expected;
    } rows[] = {
        {"count 0 visits nothing", legacyList(0), 0},
        {"count 3", legacyList(3), 3},
        {"count 32 is the whole list", legacyList(32), 32},
        {"count 40 clamped to 32", legacyList(40), 32},
        {"count 0xFFFFFFFF clamped to 32", legacyList(0xFFFFFFFFu), 32},
        {"buffer holds only 2 of 5 entries", legacyList(5, 8 + 144 * 2 + 100), 2},
        {"buffer shorter than the header", legacyList(5, 6), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Visited seen = walkLegacy(row.list);
        // Stops the test on a wrong count, because the loop below indexes seen up to the expected
        // number.
        ASSERT_EQ(seen.size(), row.expected);
        for (uint32_t i = 0; i < row.expected; ++i) {
            EXPECT_EQ(seen[i].first, i);
            EXPECT_EQ(seen[i].second, 100 + i);  // entry i read from 8 + 144 x i
        }
    }
    // A null list gives 0 even with the size of a full list, and the callback must not run.
    EXPECT_EQ(qvWalkEnclList(nullptr, 4616, [](uint32_t, const _QV_ENCL_INFO&) { FAIL(); }), 0u);
}

TEST(EnclListWalk, LegacyListRecordOverload) {
    auto list = std::make_unique<_QV_ENCL_LIST>();
    std::memset(list.get(), 0, sizeof(*list));
    list->enclCount = 2;
    list->entries[1].enclDeviceId = 0x1234;
    // Lies within the record's storage, so AddressSanitizer would not notice a visit; the id list
    // below does.
    list->entries[2].enclDeviceId = 0x5678;  // beyond the count: not visited
    std::vector<uint16_t> ids;
    EXPECT_EQ(qvWalkEnclList(*list, [&](uint32_t, const _QV_ENCL_INFO& e) { ids.push_back(e.enclDeviceId); }), 2u);
    EXPECT_EQ(ids, (std::vector<uint16_t>{0, 0x1234}));
}

// Entries have no fixed stride: the first takes 30 + 2 * 2 = 34 bytes, so the second starts at 8 +
// 34 = 42 and runs for 30 + 2 * 8 = 46 bytes to the end of the buffer.
TEST(EnclListWalk, ExtendedListFollowsEachEntrySize) {
    // The second entry is longer than the first; its last device id sits in its final two bytes.
    Bytes first = extEntry(10, 0, 2, {1, 2});
    Bytes second = extEntry(20, 0, 8, {11, 12, 13, 14, 15, 16, 17, 18});
    Bytes list = extList(2, {first, second});

    std::vector<std::vector<uint16_t>> slots;
    std::vector<uint32_t> sizes;
    uint32_t n = qvWalkEnclListExt(list.data(), list.size(), [&](uint32_t, const uint8_t* entry, uint32_t size) {
        sizes.push_back(size);
        // Opened before the inner walk, which appends to the last element.
        slots.emplace_back();
        qvForEachSlotExt(entry, size, [&](uint32_t, uint16_t id) { slots.back().push_back(id); });
    });
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(sizes, (std::vector<uint32_t>{34, 46}));
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0], (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(slots[1], (std::vector<uint16_t>{11, 12, 13, 14, 15, 16, 17, 18}));
}

// A bad size word must end the walk, as the place of the next entry depends on it. Entries visited
// before that point still count.
TEST(EnclListWalk, CorruptExtendedListStopsSafely) {
    Bytes good = extEntry(10, 0, 1, {1});
    auto withSecondSize = [&](uint32_t size) {
        Bytes second = extEntry(20, 0, 0, {});  // 30 bytes: only the fixed part
        // Changes the size word alone; the entry keeps its 30 bytes. It starts at offset 40 of a
        // 100-byte buffer, so 1000 runs past the end. Added in 32 bits, 0xFFFFFFFF would wrap 40
        // to 39 and seem to fit. With 30 the walk goes on to the third entry.
        qvSetLe32(second.data(), 0, size);
        return extList(3, {good, second, extEntry(30, 0, 0, {})});
    };
    Bytes cutInSizeWord = extList(2, {good});
    // The good entry ends at 40 and two more bytes follow: the count promises a second entry, but
    // its four-byte size cannot be read.
    cutInSizeWord.insert(cutInSizeWord.end(), {0x20, 0x00});  // only half of the next entrySize
    struct Row {
        const char* name;
        Bytes list;
        Visited expected;
    } rows[] = {
        {"enclCount 0", extList(0, {good}), {}},
        {"entrySize 0 stops", withSecondSize(0), {{0, 10}}},
        {"entrySize below the fixed part stops", withSecondSize(29), {{0, 10}}},
        {"entrySize exactly the fixed part is an entry", withSecondSize(30), {{0, 10}, {1, 20}, {2, 30}}},
        {"entrySize past the buffer stops", withSecondSize(1000), {{0, 10}}},
        {"entrySize 0xFFFFFFFF stops", withSecondSize(0xFFFFFFFFu), {{0, 10}}},
        {"enclCount beyond the entries present", extList(5, {good, good}), {{0, 10}, {1, 10}}},
        {"buffer ends inside an entrySize", cutInSizeWord, {{0, 10}}},
        {"header only", Bytes{8, 0, 0, 0, 1, 0, 0, 0}, {}},
        {"shorter than the header", Bytes{0, 0, 0, 0, 1, 0}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(walkExt(row.list), row.expected);
    }
}

// A slot range is cut to the positions present, not refused as a whole: offset 4 with 10 slots
// over six positions yields positions 4 and 5. An offset of 6 or more yields none, and 0xFFFF +
// 0xFFFF no longer fits 16 bits.
TEST(EnclListWalk, SlotPositionsOutsideTheListAreNotRead) {
    struct Row {
        const char* name;
        uint16_t slotOffset;
        uint16_t numSlots;
        Visited expected;  // (position, device id)
    } rows[] = {
        {"inside", 1, 2, {{1, 0x0B}, {2, 0x0C}}},
        {"empty markers passed on", 3, 2, {{3, 0xFFFF}, {4, 0x00FF}}},
        {"runs past the end", 4, 10, {{4, 0x00FF}, {5, 0x0F}}},
        {"starts past the end", 6, 3, {}},
        {"offset far outside", 0xFFFF, 0xFFFF, {}},
        {"no slots", 0, 0, {}},
    };
    // Positions 3 and 4 hold the empty markers. The walk hands them on like other ids, so telling
    // empty slots apart is up to its callers.
    const std::vector<uint16_t> ids = {0x0A, 0x0B, 0x0C, 0xFFFF, 0x00FF, 0x0F};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Extended entry: the list has exactly six positions and ends with the heap block.
        Bytes entry = extEntry(1, row.slotOffset, row.numSlots, ids);
        Visited seen;
        uint32_t n = qvForEachSlotExt(entry.data(), static_cast<uint32_t>(entry.size()),
                                      [&](uint32_t p, uint16_t id) { seen.emplace_back(p, id); });
        EXPECT_EQ(n, seen.size());
        EXPECT_EQ(seen, row.expected);
    }

    // Legacy entry: 64 positions; positions 62.. are clipped at 63.
    _QV_ENCL_INFO legacy{};
    // Ids are one higher than their positions, so a mix-up of the two would show.
    for (uint32_t p = 0; p < QV_ENCL_MAX_SLOT_POSITIONS; ++p) legacy.pdDeviceIds[p] = static_cast<uint16_t>(p + 1);
    legacy.slotOffset = 62;
    legacy.numSlots = 10;
    Visited seen;
    EXPECT_EQ(qvForEachSlot(legacy, [&](uint32_t p, uint16_t id) { seen.emplace_back(p, id); }), 2u);
    EXPECT_EQ(seen, (Visited{{62, 63}, {63, 64}}));
    // The first offset behind the 64 positions: nothing is left to visit.
    legacy.slotOffset = 64;
    EXPECT_EQ(qvForEachSlot(legacy, [](uint32_t, uint16_t) { FAIL(); }), 0u);
}

TEST(EnclContainers, ExtendedEntryCopyOwnsTheWholeEntry) {
    // The second entry has five ids, 30 + 2 * 5 = 40 bytes, but its slots cover positions 1 to 3.
    // Ids 0 and 4 belong to the entry without being slots.
    Bytes list = extList(2, {extEntry(10, 0, 1, {1}), extEntry(20, 1, 3, {0xFFFF, 21, 22, 23, 24})});
    vxk::dtype::_ENCL_CONTAINER_EXT container;
    EXPECT_TRUE(container.enclInfo.empty());
    EXPECT_EQ(container.enclStatus, nullptr);
    qvWalkEnclListExt(list.data(), list.size(), [&](uint32_t i, const uint8_t* entry, uint32_t) {
        if (i == 1) {
            // The second argument is the number of readable bytes from the entry to the end of the
            // list, which bounds the size the entry claims for itself.
            EXPECT_TRUE(container.enclInfo.assign(entry, static_cast<size_t>(list.data() + list.size() - entry)));
        }
    });
    list.clear();
    // Gives the list's memory back, so that a copy still pointing into it would be caught by
    // AddressSanitizer.
    list.shrink_to_fit();  // the copy must not depend on the list buffer

    const vxk::dtype::EnclInfoExtCopy& copy = container.enclInfo;
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.entrySize(), 40u);
    EXPECT_EQ(copy.info().enclDeviceId, 20);
    EXPECT_EQ(copy.info().slotOffset, 1);
    // Counts all stored ids, while forEachSlot below visits the three inside the slot range.
    EXPECT_EQ(copy.deviceIdCount(), 5u);
    EXPECT_EQ(copy.deviceIdAt(4), 24);
    Visited seen;
    EXPECT_EQ(copy.forEachSlot([&](uint32_t p, uint16_t id) { seen.emplace_back(p, id); }), 3u);
    EXPECT_EQ(seen, (Visited{{1, 21}, {2, 22}, {3, 23}}));

    vxk::dtype::_BACKPLN_CONTAINER_EXT backplane;
    // The ids have to come along with the fixed part; reading the last one from the second
    // container shows that they did.
    backplane.enclInfo = copy;  // copies with the container
    EXPECT_EQ(backplane.enclInfo.deviceIdAt(4), 24);
}

TEST(EnclContainers, ExtendedEntryCopyRejectsBadSizes) {
    Bytes entry = extEntry(20, 0, 2, {1, 2});
    struct Row {
        const char* name;
        uint32_t entrySize;
        size_t available;
    } rows[] = {
        {"entrySize 0", 0, 34},
        {"entrySize below the fixed part", 29, 34},
        {"entrySize past the readable bytes", 36, 34},
        {"fewer readable bytes than the fixed part", 34, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vxk::dtype::EnclInfoExtCopy copy;
        Bytes bytes = entry;
        // Fills the copy with a valid entry first, so that the refused assign has something to
        // clear.
        ASSERT_TRUE(copy.assign(bytes.data(), bytes.size()));
        // Spoils the source bytes; the copy filled above is not affected. The resize then shortens
        // them in the last row alone, from 34 to 20 bytes, where the claimed size of 34 is right
        // but cannot be read.
        qvSetLe32(bytes.data(), 0, row.entrySize);
        bytes.resize(row.available);
        EXPECT_FALSE(copy.assign(bytes.data(), bytes.size()));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(copy.info().enclDeviceId, 0);  // a failed assign leaves nothing of the old entry
        EXPECT_EQ(copy.forEachSlot([](uint32_t, uint16_t) { FAIL(); }), 0u);
    }
    vxk::dtype::EnclInfoExtCopy copy;
    // The null pointer is refused although the length would be large enough.
    EXPECT_FALSE(copy.assign(nullptr, 100));
}

TEST(EnclContainers, BatteryContainerFillingRules) {
    _QV_BBU_CONTAINER c;
    // A non-zero fill, so that the byte-by-byte check covers every byte of the container, padding
    // included.
    std::memset(&c, 0xAB, sizeof(c));
    vxk::dtype::clearBbuContainer(c);
    const auto* raw = reinterpret_cast<const uint8_t*>(&c);
    for (size_t i = 0; i < sizeof(c); ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;

    // Battery not present on a zeroed container: only the pack-missing bit.
    vxk::dtype::markBbuPackMissing(c);
    EXPECT_EQ(c.fwStatus, 0x1u);
    EXPECT_EQ(c.gasGaugeStatus, 0u);
    // On words with every bit set: bits 1-3 and gas gauge bits 4-6 cleared, the rest kept.
    c.fwStatus = 0xFFFFFFFFu;
    c.gasGaugeStatus = 0xFFFF;
    vxk::dtype::markBbuPackMissing(c);
    // Bits 1 to 3 are 0xE, which turns the last digit from F to 1 and keeps pack-missing bit 0
    // set. For the gas gauge, bits 4 to 6 are 0x70, and 0xFFFF without them is 0xFF8F.
    EXPECT_EQ(c.fwStatus, 0xFFFFFFF1u);
    EXPECT_EQ(c.gasGaugeStatus, 0xFF8Fu);

    // Status word copies: firmware status always, gas gauge only when asked.
    vxk::dtype::clearBbuContainer(c);
    // The container has these words twice: inside the nested status record and at its own level.
    // The copy goes from the nested ones to the outer ones.
    c.status.fwStatus = 0x8004;
    c.status.gasGaugeStatus = 0x00A0;
    vxk::dtype::copyBbuStatusWords(c, false);
    EXPECT_EQ(c.fwStatus, 0x8004u);
    // Still zero from the clear, although the nested word holds 0x00A0.
    EXPECT_EQ(c.gasGaugeStatus, 0u);
    vxk::dtype::copyBbuStatusWords(c, true);
    EXPECT_EQ(c.gasGaugeStatus, 0x00A0u);

    std::vector<uint8_t> copying;
    for (int type = 0; type < 8; ++type) {
        if (vxk::dtype::bbuTypeCopiesGasGauge(static_cast<uint8_t>(type))) copying.push_back(static_cast<uint8_t>(type));
    }
    // Of the types 0 to 7, these four copy the gas gauge word; 0, 3, 6 and 7 leave it out.
    EXPECT_EQ(copying, (std::vector<uint8_t>{1, 2, 4, 5}));
}

TEST(BbuRecord, AltLayoutRemainingCapacityFromBytes32And35) {
    _QV_BBU_STATUS status;
    std::memset(&status, 0, sizeof(status));
    status.batteryType = QV_BBU_TYPE_ALT_LAYOUT;
    auto* bytes = reinterpret_cast<uint8_t*>(&status);
    // The two halves are not adjacent: byte 32 is the low one and byte 35 the high one, so 0x10
    // and 0x02 make 0x0210 = 528. A plain 16-bit read at byte 32 would take in byte 33 instead.
    bytes[32] = 0x10;
    bytes[35] = 0x02;
    EXPECT_EQ(qvBbuAltRemainingCapacity(status), 0x0210);
    bytes[33] = 0x77;  // a value of its own, not part of the capacity
    bytes[34] = 0x55;
    EXPECT_EQ(qvBbuAltRemainingCapacity(status), 0x0210);
    // Both halves at their maximum must give 65535, so neither byte may be sign-extended.
    bytes[32] = 0xFF;
    bytes[35] = 0xFF;
    EXPECT_EQ(qvBbuAltRemainingCapacity(status), 0xFFFF);
}

}  // namespace
