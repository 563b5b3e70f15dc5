// The three key parsers of the drive classes, each read its own way, and the drive value maps.

#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/physical/EnclosureElementFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace dl = cim::prov::smi13::dod::diskdrivelite;

TEST(DriveKeyParsers, DeviceIdReadsTwoNumbersThroughOneStream) {
    struct Row {
        const char* text;
        bool found;
        long long enclosure;
        long long device;
    };
    // The second read goes on where the first stopped. In 252x_4 the first takes 252 and leaves
    // the x, which the second cannot read, so the device is 0 and not 4. Blanks before a number
    // are skipped, and a third part, as in 252_4_7, is ignored.
    Row const rows[] = {{"252_4", true, 252, 4},  {"252_4_7", true, 252, 4}, {"_4", true, 0, 4},
                        {"252x_4", true, 252, 0}, {"x_4", true, 0, 0},       {"2524", false, 0, 0},
                        {" 252_ 4", true, 252, 4}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        // Starts at a value no row expects, so an output left unset is noticed.
        long long enclosure = -1;
        long long device = -1;
        ASSERT_EQ(row.found, dl::parseDeviceIdKey(row.text, enclosure, device));
        if (row.found) {
            EXPECT_EQ(row.enclosure, enclosure);
            EXPECT_EQ(row.device, device);
        }
    }
}

// The enclosure fan's DeviceID and the physical fan's and power supply package's Tags read their
// two numbers the same way: the second read goes on where the first stopped.
TEST(DriveKeyParsers, EnclosureElementKeysReadTheirNumbersThroughOneStream) {
    struct Pair {
        const char* first;
        const char* second;
        long long a;
        long long b;
    };
    // Text left over from the first part stands in front of the second: 8a and 1 give 8 and then
    // 0, while the blank left by the pair 8 and 1 is skipped and does no harm.
    Pair const pairs[] = {{"", "1", 0, 1},   {"a", "1", 0, 0},   {"8a", "1", 8, 0},
                          {"8 ", "1", 8, 1}, {"8", "1x", 8, 1},  {"8", "-1", 8, -1}};
    for (Pair const& p : pairs) {
        SCOPED_TRACE(std::string(p.first) + "|" + p.second);
        // Starts at -7 and not -1, because -1 is itself an expected result in the last pair.
        long long a = -7;
        long long b = -7;
        dl::readTwoNumbers(p.first, p.second, a, b);
        EXPECT_EQ(p.a, a);
        EXPECT_EQ(p.b, b);
    }
    struct Row {
        const char* text;
        const char* marker;
        bool found;
        const char* sas;
        long long enclosure;
        long long index;
    };
    // The marker is matched with its case, and an underscore must stand before the enclosure
    // number, so S_8_fan_1 and S8_Fan_1 are refused. A part that is no number is not refused but
    // read as 0, as in S_8_Fan_x.
    Row const rows[] = {{"S_8_Fan_1", "_Fan_", true, "S", 8, 1},      {"S_08_Fan_1", "_Fan_", true, "S", 8, 1},
                        {"S_8_Fan_x", "_Fan_", true, "S", 8, 0},      {"S_8_Fan_-1", "_Fan_", true, "S", 8, -1},
                        {"S_8x_Fan_1", "_Fan_", true, "S", 8, 0},     {"_8_Fan_1", "_Fan_", true, "", 8, 1},
                        {"S_8_fan_1", "_Fan_", false, "", 0, 0},      {"S_8_1", "_Fan_", false, "", 0, 0},
                        {"S8_Fan_1", "_Fan_", false, "", 0, 0},
                        {"S_8x_PowerSupply_1", "_PowerSupply_", true, "S", 8, 0},
                        {"S_8_PowerSupply_9", "_PowerSupply_", true, "S", 8, 9},
                        {"S_8", "_PowerSupply_", false, "", 0, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        std::string sas;
        long long enclosure = -7;
        long long index = -7;
        ASSERT_EQ(row.found, cim::prov::smi13::dod::physical::splitMarkedKey(row.text, row.marker, sas, enclosure, index));
        if (row.found) {
            EXPECT_EQ(row.sas, sas);
            EXPECT_EQ(row.enclosure, enclosure);
            EXPECT_EQ(row.index, index);
        }
    }
}

TEST(DriveKeyParsers, LongKeyTakesEnclosureAndDeviceFromTheRight) {
    struct Row {
        const char* text;
        bool found;
        const char* sas;
        long long enclosure;
        long long device;
    };
    // Two underscores are needed, counted from the right; whatever stands left of them is the
    // address. 5ABC_25x_8 gives 25 and then 0, as the x left by the first read blocks the second.
    Row const rows[] = {{"5ABCDEF012345678_252_8", true, "5ABCDEF012345678", 252, 8},
                        // Integrated-RAID SAS address texts may hold "_" themselves.
                        {"IR_0_252_8", true, "IR_0", 252, 8},
                        {"5ABC_25x_8", true, "5ABC", 25, 0},
                        {"_252_8", true, "", 252, 8},
                        {"5ABC_252", false, "", 0, 0},
                        {"5ABC", false, "", 0, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        std::string sas;
        long long enclosure = -1;
        long long device = -1;
        ASSERT_EQ(row.found, dl::parseLongDriveKey(row.text, sas, enclosure, device));
        if (row.found) {
            EXPECT_EQ(row.sas, sas);
            EXPECT_EQ(row.enclosure, enclosure);
            EXPECT_EQ(row.device, device);
        }
    }
}

// This parser reports no failure, so each text here yields three parts. For 252_8 the last
// underscore gives 8 as the device; the remaining 252 has no underscore and becomes both address
// and enclosure. A plain 8 is used for all three.
TEST(DriveKeyParsers, CapabilitiesKeyConvertsEachPartAndKeepsUnderscoresOfTheAddress) {
    struct Row {
        const char* text;
        const char* sas;
        int enclosure;
        int device;
    };
    Row const rows[] = {{"5ABCDEF012345678_252_8", "5ABCDEF012345678", 252, 8},
                        {"IR_0_252_8", "IR_0", 252, 8},
                        {"_252_8", "", 252, 8},
                        // A missing "_" leaves the whole text on both sides.
                        {"252_8", "252", 252, 8},
                        {"8", "8", 8, 8}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        std::string sas;
        int enclosure = -1;
        int device = -1;
        dl::parseCapabilitiesKey(row.text, sas, enclosure, device);
        EXPECT_EQ(row.sas, sas);
        EXPECT_EQ(row.enclosure, enclosure);
        EXPECT_EQ(row.device, device);
    }
}

TEST(DriveValueMaps, StatesSizesAndDates) {
    struct StateRow {
        long long fwState;
        long long predFail;
        const char* operational;
        const char* health;
        const char* availability;
    };
    // The second number matters in some states only: for 64 the operational text goes from 2 to 5
    // when it becomes 1, while for 17 it stays at 6 with either 0 or 3.
    StateRow const states[] = {{0, 0, "2", "5", "19"},   {1, 0, "6", "15", "15"}, {2, 0, "2", "5", "1"},
                               {16, 0, "10", "20", "1"}, {17, 0, "6", "25", "1"}, {17, 3, "6", "25", "1"},
                               {20, 0, "2", "10", "10"}, {24, 3, "5", "5", "3"},  {32, 0, "2", "10", "10"},
                               {64, 0, "2", "", "1"},    {64, 1, "5", "", "1"}};
    for (StateRow const& row : states) {
        SCOPED_TRACE(row.fwState);
        EXPECT_EQ(row.operational, dl::operationalStatusOf(row.predFail, row.fwState));
        EXPECT_EQ(row.health, dl::healthStateOf(row.fwState));
        EXPECT_EQ(row.availability, dl::availabilityOf(row.fwState));
    }
    // A size is not passed through as it stands: 0 and 512 give 512, but 520 gives 4096.
    EXPECT_EQ(512u, dl::blockSizeOf("0"));
    EXPECT_EQ(512u, dl::blockSizeOf("512"));
    EXPECT_EQ(4096u, dl::blockSizeOf("520"));
    EXPECT_EQ(4096u, dl::blockSizeOf(""));
    // The results fit bytes divided by 1000 and rounded down: 3 * 512 = 1536 gives 1, and 1000 *
    // 4096 = 4096000 gives 4096.
    EXPECT_EQ("1", dl::maxMediaSizeOf(3, 512));
    EXPECT_EQ("4096", dl::maxMediaSizeOf(1000, 4096));

    EXPECT_EQ("20140307090500.000000+000", dl::DiskDriveProvider::str2yeardatetime(2014, 3, 7, 9, 5, 0));
    // A short year is counted from 2000: 14 becomes 2014, and 5 in the next case becomes 2005.
    EXPECT_EQ("20141231235959.000000+000", dl::DiskDriveProvider::str2yeardatetime(14, 12, 31, 23, 59, 59));
    // The upper ends of the time fields are inclusive: 24, 60 and 60 pass and are written as they
    // are, not carried over into the next day.
    EXPECT_EQ("20050101246060.000000+000", dl::DiskDriveProvider::str2yeardatetime(5, 1, 1, 24, 60, 60));
    EXPECT_EQ("", dl::DiskDriveProvider::str2yeardatetime(2014, 0, 7, 9, 5, 0));
    EXPECT_EQ("", dl::DiskDriveProvider::str2yeardatetime(2014, 1, 32, 9, 5, 0));

    struct Change {
        int from;
        int to;
        bool leftGood;
        bool cameBack;
    };
    // By these pairs 24, 20 and 0 count as good, and 17 and 32 do not. Going from 24 to 0 stays
    // within the good states and so is neither a loss nor a return; 1 and 16 are only required to
    // be alike.
    Change const changes[] = {{24, 17, true, false}, {20, 32, true, false}, {17, 24, false, true},
                              {32, 20, false, true}, {24, 0, false, false}, {1, 16, false, false}};
    for (Change const& c : changes) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        EXPECT_EQ(c.leftGood, dl::isGoodDriveState(c.from) && !dl::isGoodDriveState(c.to));
        EXPECT_EQ(c.cameBack, !dl::isGoodDriveState(c.from) && dl::isGoodDriveState(c.to));
    }
}

} // namespace
