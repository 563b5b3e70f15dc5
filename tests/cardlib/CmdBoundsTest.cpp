// Counts and lengths taken from firmware records stay inside the records that hold them:
// configuration walkers, the rebuild list, the SES configuration header and element offsets.
#include <gtest/gtest.h>

#include <vector>

#include "cardlib/commands/CmdUtil.h"
#include "cardlib/commands/CmdWorkers.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

// A configuration header announcing `arrays` arrays and `lds` logical drives.
std::vector<uint8_t> configWith(size_t bytes, uint16_t arrays, uint16_t lds, uint16_t spares = 0) {
    // Only the header is filled; the records after it stay zero. Counts sit at offsets 4, 8 and
    // 12, each followed by its record size: 288 bytes per array, 256 per logical drive and 40 per
    // spare. The counts may announce more than the buffer holds, which is what the bounds tests
    // rely on.
    std::vector<uint8_t> c(bytes, 0);
    qvSetLe32(c.data(), 0, static_cast<uint32_t>(bytes));
    qvSetLe16(c.data(), 4, arrays);
    qvSetLe16(c.data(), 6, 288);
    qvSetLe16(c.data(), 8, lds);
    qvSetLe16(c.data(), 10, 256);
    qvSetLe16(c.data(), 12, spares);
    qvSetLe16(c.data(), 14, 40);
    return c;
}

TEST(ConfigBounds, RecordCountsAreBoundedByTheBuffer) {
    struct Row {
        const char* name;
        size_t bytes;
        uint16_t arrays, lds, spares;
        size_t expArrays, expLds, expSpares;
    };
    // Records follow the 32-byte header in the order arrays, logical drives, spares, and each kind
    // gets only the room left by those before it. With 1 array and 9 logical drives announced, 256
    // * 3 + 10 bytes remain after the array, so 3 whole drives count and the 10 spare bytes do
    // not.
    const Row rows[] = {
        {"as announced", 32 + 288 * 2 + 256 + 40, 2, 1, 1, 2, 1, 1},
        {"arrays beyond the buffer", 32 + 288 * 2, 300, 5, 0, 2, 0, 0},
        {"logical drives beyond the buffer", 32 + 288 + 256 * 3 + 10, 1, 9, 0, 1, 3, 0},
        {"spares beyond the buffer", 32 + 40 + 39, 0, 0, 2, 0, 0, 1},
        {"header only", 32, 0, 0, 0, 0, 0, 0},
        {"shorter than the header", 20, 3, 3, 3, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The buffer is never smaller than the header, while the view is told the row's own size.
        // In the 20-byte row the header's size field says 32, so the expected zeros must come from
        // the size passed in.
        std::vector<uint8_t> c = configWith(std::max<size_t>(r.bytes, 32), r.arrays, r.lds, r.spares);
        const ConfigView v(c.data(), r.bytes);
        EXPECT_EQ(r.expArrays, v.arrayCount());
        EXPECT_EQ(r.expLds, v.ldCount());
        EXPECT_EQ(r.expSpares, v.spareCount());
    }
}

TEST(ConfigBounds, DriveCountAndSpanDepthAreBoundedByTheirTables) {
    std::vector<uint8_t> c = configWith(32 + 288 + 256, 1, 1);
    // Offsets are the record's start plus the field: the array starts at 32 and the logical drive
    // at 32 + 288.
    c[32 + 8] = 200;        // drive count far above the 32 slots
    c[32 + 288 + 37] = 40;  // span depth far above the 8 spans
    const ConfigView v(c.data(), c.size());
    EXPECT_EQ(32u, ConfigView::arrayDriveCount(v.array(0)));
    EXPECT_EQ(8u, ConfigView::ldSpanDepth(v.ld(0)));
}

TEST(ConfigBounds, RebuildListKeepsItsEndMarker) {
    // Ten arrays of 32 rebuilding drives: more than the 256-entry list holds.
    std::vector<uint8_t> c = configWith(32 + 288 * 10, 10, 0);
    for (int a = 0; a < 10; ++a) {
        uint8_t* arr = c.data() + 32 + 288 * a;
        // A count of 40 exceeds the 32 slots, which end exactly at the record's end (32 + 8 * 32 =
        // 288); without the limit, the walk would run into the next array.
        arr[8] = 40;
        for (int k = 0; k < 32; ++k) {
            qvSetLe16(arr, 32 + 8 * k, static_cast<uint16_t>(a * 32 + k));
            qvSetLe16(arr, 36 + 8 * k, 0x14);
        }
    }
    std::vector<uint8_t> list(512 + 16, 0xAB);  // guard bytes after the list
    ASSERT_EQ(0u, GetPDRbldList(c.data(), c.size(), list.data(), 512));
    EXPECT_EQ(0u, qvLe16(list.data(), 0));
    // 512 bytes hold 256 entries, and the last is kept for the 0xFFFF marker. So 255 of the 320
    // drives fit, ids 0 to 254, the last from array 7, slot 30.
    EXPECT_EQ(254u, qvLe16(list.data(), 2 * 254));
    EXPECT_EQ(0xFFFF, qvLe16(list.data(), 2 * 255));
    EXPECT_EQ(0xAB, list[512]);
}

// A _VK_ENCL_CONFIG_T with the given enclosure descriptor length and type headers.
std::vector<uint8_t> enclConfig(uint8_t descLength, uint8_t headers, const std::vector<std::pair<uint8_t, uint8_t>>& types) {
    std::vector<uint8_t> c(1024, 0);
    c[16] = 1;
    c[16 + 10] = headers;
    c[16 + 11] = descLength;
    // Type headers begin after the 28 fixed bytes and the descriptor; the standard length of 36
    // puts them at 64. The loop stops before a header would pass the 1024-byte record.
    const size_t start = 28 + descLength;
    for (size_t i = 0; i < types.size() && start + 4 * i + 4 <= 1024; ++i) {
        c[start + 4 * i] = types[i].first;
        c[start + 4 * i + 1] = types[i].second;
        c[start + 4 * i + 3] = 5;
    }
    return c;
}

TEST(EnclosureBounds, ConfigurationHeaderNeverPointsOutsideTheRecord) {
    struct Row {
        const char* name;
        uint8_t descLength, headers;
        uint32_t offset, headerBytes;
    };
    // The offset is the descriptor length beyond 36, and never negative: 60 gives 24, 8 gives 0.
    // In the last row 1024 - 64 - 219 leaves 741 bytes, so 185 whole headers (740 bytes) are
    // reported instead of 255.
    const Row rows[] = {
        {"standard descriptor", 36, 2, 0, 8},
        {"longer descriptor", 60, 2, 24, 8},
        {"descriptor shorter than standard", 8, 2, 0, 8},
        {"more headers than the record holds", 255, 255, 219, 4 * ((1024 - 64 - 219) / 4)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> c = enclConfig(r.descLength, r.headers, {{0x01, 12}, {0x02, 2}});
        FillEnclConfigHeader(c.data());
        EXPECT_EQ(r.offset, qvLe32(c.data(), 4));
        EXPECT_EQ(r.headerBytes, qvLe32(c.data(), 8));
        EXPECT_LE(64 + qvLe32(c.data(), 4) + qvLe32(c.data(), 8), 1024u);
    }
}

TEST(EnclosureBounds, ElementOffsets) {
    std::vector<uint8_t> c = enclConfig(36, 3, {{0x04, 3}, {0x01, 12}, {0x02, 2}});
    FillEnclConfigHeader(c.data());
    EXPECT_EQ(8 + 4 * (0 + 1), SESEnclGetElemOffset(c.data(), 0x04, 0));  // first header's type
    EXPECT_EQ(8 + 4 * (2 + 1), SESEnclGetElemOffset(c.data(), 0x04, 2));
    // Each type has one extra 4-byte slot ahead of its elements. Before type 0x02 lie 3 + 12
    // elements and two such slots; its own slot and index 1 add two more, giving 8 + 4 * 19 = 84.
    EXPECT_EQ(8 + 4 * (2 + 1 + 15 + 1), SESEnclGetElemOffset(c.data(), 0x02, 1));
    // Zero can stand for "not found" because the lowest real offset is 12.
    EXPECT_EQ(0, SESEnclGetElemOffset(c.data(), 0x07, 0));  // not listed
    c[16] = 2;
    EXPECT_EQ(0, SESEnclGetElemOffset(c.data(), 0x04, 0));  // not a configuration page
}

}  // namespace
}  // namespace cardlibtest
