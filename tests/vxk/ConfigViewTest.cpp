// The view over a configuration record that the controller object and the card adapter walk: the
// sections where the record helpers put them, spare records 40 bytes apart whatever record size
// the header claims, and nothing handed out beyond the record's bytes.

#include "vxk/dtype/InternalControllerConfigView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vxktest {
namespace {

using vxk::dtype::ctrl::ConfigView;

// A configuration record of `arrays` arrays, `lds` logical drives and `spares` spares, laid out
// as the firmware lays it out (records at their 288, 256 and 40 bytes), with the header's record
// sizes as given and `extraSpares` more spares claimed than the record holds. Array i has
// reference 10 + i, logical drive i target id 20 + i, spare i device id 30 + i.
std::vector<uint8_t> configRecord(uint16_t arrays, uint16_t lds, uint16_t spares, uint16_t arraySize,
                                  uint16_t ldSize, uint16_t spareSize, uint16_t extraSpares = 0) {
    uint64_t const spareStart = QV_CONFIG_HEADER_SIZE + uint64_t(arraySize) * arrays + uint64_t(ldSize) * lds;
    std::vector<uint8_t> record(spareStart + QV_CONFIG_SPARE_STRIDE * spares, 0);
    _QV_CONFIG_DATA head{};
    head.size = static_cast<uint32_t>(record.size());
    head.arrayCount = arrays;
    head.arraySize = arraySize;
    head.ldCount = lds;
    head.ldSize = ldSize;
    head.spareCount = static_cast<uint16_t>(spares + extraSpares);
    head.spareSize = spareSize;
    std::memcpy(record.data(), &head, sizeof head);
    for (uint16_t i = 0; i < arrays; ++i) {
        _QV_ARRAY array{};
        array.arrayRef = static_cast<uint16_t>(10 + i);
        std::memcpy(record.data() + QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * i, &array, sizeof array);
    }
    for (uint16_t i = 0; i < lds; ++i) {
        _QV_LD_CONFIG ld{};
        ld.properties.targetId = static_cast<uint8_t>(20 + i);
        std::memcpy(record.data() + qvConfigLdOffset(head) + QV_CONFIG_LD_STRIDE * i, &ld, sizeof ld);
    }
    for (uint16_t i = 0; i < spares; ++i) {
        _QV_SPARE spare{};
        spare.deviceId = static_cast<uint16_t>(30 + i);
        std::memcpy(record.data() + spareStart + QV_CONFIG_SPARE_STRIDE * i, &spare, sizeof spare);
    }
    return record;
}

TEST(ConfigView, SectionsAndSparesFortyBytesApart) {
    struct Row {
        char const* name;
        uint16_t arrays, lds, spares;
        uint16_t arraySize, ldSize, spareSize;
    } const rows[] = {
        {"the firmware's record sizes", 2, 3, 2, 288, 256, 40},
        {"no spare record size in the header", 1, 1, 3, 288, 256, 0},
        {"a spare record size above 40", 1, 2, 2, 288, 256, 48},
        {"a spare record size below 40", 0, 1, 2, 288, 256, 24},
        {"spares behind the header's array size", 1, 0, 2, 300, 256, 40},
        {"no array, no logical drive", 0, 0, 1, 288, 256, 40},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> const record =
            configRecord(r.arrays, r.lds, r.spares, r.arraySize, r.ldSize, r.spareSize);
        ConfigView const view(reinterpret_cast<_QV_CONFIG_DATA const*>(record.data()), record.size());
        ASSERT_EQ(r.arrays, view.arrayCount());
        for (uint32_t i = 0; i < r.arrays; ++i) {
            ASSERT_NE(nullptr, view.array(i));
            EXPECT_EQ(10 + i, view.array(i)->arrayRef);
        }
        ASSERT_EQ(r.lds, view.ldCount());
        for (uint32_t i = 0; i < r.lds; ++i) {
            ASSERT_NE(nullptr, view.ld(i));
            EXPECT_EQ(20 + i, view.ld(i)->properties.targetId);
        }
        ASSERT_EQ(r.spares, view.spareCount());
        for (uint32_t i = 0; i < r.spares; ++i) {
            ASSERT_NE(nullptr, view.spare(i));
            EXPECT_EQ(30 + i, view.spare(i)->deviceId);
        }
        EXPECT_EQ(nullptr, view.spare(r.spares));
    }
}

TEST(ConfigView, CountsBeyondTheRecordHandOutNothing) {
    // Two spares held, five claimed: the claimed ones beyond the record's bytes are not there.
    std::vector<uint8_t> const record = configRecord(1, 1, 2, 288, 256, 40, 3);
    ConfigView const view(reinterpret_cast<_QV_CONFIG_DATA const*>(record.data()), record.size());
    EXPECT_EQ(5u, view.spareCount());
    EXPECT_NE(nullptr, view.spare(1));
    EXPECT_EQ(nullptr, view.spare(2));
    EXPECT_EQ(nullptr, view.spare(4));
    // A view told fewer bytes than the record holds stops there: at the last logical drive.
    ConfigView const shorter(reinterpret_cast<_QV_CONFIG_DATA const*>(record.data()),
                             QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE + QV_CONFIG_LD_STRIDE);
    EXPECT_NE(nullptr, shorter.ld(0));
    EXPECT_EQ(nullptr, shorter.spare(0));
    // No record at all is an empty view.
    ConfigView const none(nullptr, 4096);
    EXPECT_EQ(0u, none.arrayCount());
    EXPECT_EQ(nullptr, none.spare(0));
}

}  // namespace
}  // namespace vxktest
