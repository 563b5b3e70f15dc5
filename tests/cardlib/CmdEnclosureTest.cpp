// Enclosure commands end to end against the simulated card's SES pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardlib/records/VkStatus.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

// Device id of the enclosure in the default topology, passed as the target of the commands below.
// Ids 99 and 4 are used where a target that is no enclosure has to be refused.
constexpr uint16_t ENCL = 252;
// The default enclosure: 12 slots, 2 power supplies, 3 fans, 2 temperature sensors, 1 alarm,
// 1 enclosure services controller.
constexpr uint32_t ELEMENTS = 12 + 2 + 3 + 2 + 1 + 1;

using EnclCommands = CmdTest;

TEST_F(EnclCommands, ConfigurationRecordHeaderAndPage) {
    // The 0xEE fill makes a byte the command left alone stand out from one it wrote as zero.
    std::vector<uint8_t> cfg(1024, 0xEE);
    ASSERT_EQ(0u, enclCmd(0, ENCL, cfg.data(), 1024));
    EXPECT_EQ(0u, qvLe32(cfg.data(), 4));       // 36-byte enclosure descriptor
    EXPECT_EQ(4u * 6, qvLe32(cfg.data(), 8));   // six type descriptor headers
    EXPECT_EQ(1, cfg[16]);
    EXPECT_EQ(6, cfg[26]);
    EXPECT_EQ(1, cfg[64]);                    // first header: device slots
    EXPECT_EQ(12, cfg[65]);
    // The text length counts the six type names without terminators: 11 + 14 + 12 + 19 + 13 + 29 =
    // 98.
    EXPECT_EQ(std::strlen("Drive Slots") + std::strlen("Power Supplies") + std::strlen("Cooling Fans") +
                  std::strlen("Temperature Sensors") + std::strlen("Audible Alarm") +
                  std::strlen("Enclosure Services Controller"),
              qvLe32(cfg.data(), 12));

    std::vector<uint8_t> small(100, 0xEE);
    // A buffer too short for the whole record still succeeds, so a caller can't take status 0 to
    // mean the page data arrived.
    ASSERT_EQ(0u, enclCmd(0, ENCL, small.data(), 100));
    EXPECT_EQ(0u, qvLe32(small.data(), 4));
    EXPECT_EQ(0xEE, small[16]);  // only the 16-byte header
    EXPECT_NE(0u, enclCmd(0, 99, cfg.data(), 1024));
}

TEST_F(EnclCommands, StatusReportsItsSizeThenTheElements) {
    std::vector<uint8_t> rec(28, 0);
    uint32_t size = 0;
    // 28 bytes hold just the size word and six counts, yet the full size comes back: 28 + 8 * 21 =
    // 196. The second call then uses that size.
    ASSERT_EQ(0u, enclCmd(1, ENCL, rec.data(), 28, 0, &size));
    EXPECT_EQ(28 + 8 * ELEMENTS, size);
    EXPECT_EQ(size, qvLe32(rec.data(), 0));

    rec.assign(size, 0);
    ASSERT_EQ(0u, enclCmd(1, ENCL, rec.data(), size, 0, &size));
    const uint32_t counts[6] = {12, 2, 3, 2, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(counts[i], qvLe32(rec.data(), 4 + 4 * i));
    for (uint32_t i = 0; i < ELEMENTS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1u, qvLe32(rec.data(), 28 + 8 * i + 4));  // every slot is filled, every element OK
    }
    // Sensors follow the 17 slots, supplies and fans, so the byte read is 28 + 136 + 2 = 166. SES
    // stores a temperature plus 20, which lets one unsigned byte hold values below zero.
    EXPECT_EQ(30 + 20, rec[28 + 8 * (12 + 2 + 3) + 2]);  // first sensor: 30 degrees, SES encoded
}

TEST_F(EnclCommands, ExtendedStatusCountsEveryType) {
    std::vector<uint8_t> rec(60, 0);  // shorter than the extended header: counts only
    uint32_t size = 0;
    ASSERT_EQ(0u, enclCmd(5, ENCL, rec.data(), 60, 0, &size));
    EXPECT_EQ(132 + 8 * ELEMENTS, size);
    // The count of type t sits at byte 5 + t, so type 0Dh is found at byte 18 below.
    EXPECT_EQ(12, rec[6]);   // type 01h
    EXPECT_EQ(2, rec[7]);    // type 02h
    EXPECT_EQ(1, rec[11]);   // type 06h
    rec.assign(size, 0);
    ASSERT_EQ(0u, enclCmd(5, ENCL, rec.data(), size, 0, &size));
    EXPECT_EQ(0, rec[18]);   // no key pad (0Dh)
    EXPECT_EQ(1u, qvLe32(rec.data(), 132 + 4));                // slot 0 OK
    EXPECT_EQ(1u, qvLe32(rec.data(), 132 + 8 * 12 + 4));       // power supply 0 OK
}

TEST_F(EnclCommands, ThresholdsAreReadAndWritten) {
    uint8_t data[32] = {};
    // The parameter's low byte is the SES element type, 04h for temperature sensors, and the next
    // byte is the sensor's index from 0.
    ASSERT_EQ(0u, enclCmd(6, ENCL, data, 32, 0x04));
    EXPECT_EQ(70, data[0]);  // high warning
    EXPECT_EQ(30, data[1]);  // low warning
    EXPECT_EQ(80, data[2]);  // high critical
    EXPECT_EQ(25, data[3]);  // low critical
    EXPECT_EQ(VK_ERR_INVALID_PARAM, enclCmd(6, ENCL, data, 32, 0x04 | (2 << 8)));  // two sensors only
    EXPECT_EQ(VK_ERR_INVALID_PARAM, enclCmd(6, ENCL, data, 32, 0x02));

    uint8_t set[32] = {75, 28};
    // Only the two warnings are taken from the record: its critical bytes are zero, yet 80 and 25
    // stay in force. Index 0 is named, but sensor 1 changes as well.
    ASSERT_EQ(0u, enclCmd(2, ENCL, set, 32, 0x04));
    uint8_t t[4] = {};
    // The simulator's order differs from the record's: high critical, high warning, low warning,
    // low critical.
    ASSERT_EQ(0, simCmd().getThresholds(0, ENCL, 1, t));
    EXPECT_EQ(80, t[0]);
    EXPECT_EQ(75, t[1]);
    EXPECT_EQ(28, t[2]);
    EXPECT_EQ(25, t[3]);
    ASSERT_EQ(0u, enclCmd(6, ENCL, data, 32, 0x04 | (1 << 8)));
    EXPECT_EQ(75, data[0]);

    struct Row {
        const char* name;
        uint8_t high, low;
    };
    // A warning equal to its critical limit is already refused. Each row breaks one limit only,
    // and the second also shows that its valid high warning of 70 isn't applied on its own.
    const Row refused[] = {{"high warning at high critical", 80, 28}, {"low warning at low critical", 70, 25}};
    for (const Row& r : refused) {
        SCOPED_TRACE(r.name);
        uint8_t bad[32] = {r.high, r.low};
        EXPECT_EQ(VK_ERR_INVALID_PARAM, enclCmd(2, ENCL, bad, 32, 0x04));
        ASSERT_EQ(0, simCmd().getThresholds(0, ENCL, 0, t));
        EXPECT_EQ(75, t[1]);
    }
    EXPECT_EQ(VK_ERR_INVALID_PARAM, enclCmd(2, ENCL, set, 32, 0x03));
}

TEST_F(EnclCommands, ShutdownTurnsThePowerSuppliesOff) {
    // Counting from the next sequence number keeps events logged before the shutdown from
    // satisfying the check.
    const uint32_t first = newestEvent() + 1;
    ASSERT_EQ(0u, enclCmd(4, ENCL, nullptr, 0));
    EXPECT_EQ(1, simCmd().powerSupplyOff(0, ENCL, 0));
    EXPECT_EQ(1, simCmd().powerSupplyOff(0, ENCL, 1));
    EXPECT_TRUE(contains(eventCodes(first), 204));
    _VK_CTRL_HEALTH_T h{};
    ASSERT_EQ(0u, send(1, 20, 0, &h, sizeof h));
    // Supplies that are switched off move from the OK count to the not-available count in the
    // controller's health record.
    EXPECT_EQ(2, h.encl[0].powerSupply.notAvailableCount);
    EXPECT_EQ(0, h.encl[0].powerSupply.okCount);
}

TEST_F(EnclCommands, LocateGoesToTheFirmware) {
    EXPECT_EQ(0u, enclCmd(3, ENCL, nullptr, 0));
    EXPECT_EQ(12u, enclCmd(3, 4, nullptr, 0));
    // Both requests reached the card, so the 12 for device 4 is the firmware's status, not a check
    // made in the library.
    EXPECT_EQ(2u, sim().commandCount(0, 0x09020000));
}

}  // namespace
}  // namespace cardlibtest
