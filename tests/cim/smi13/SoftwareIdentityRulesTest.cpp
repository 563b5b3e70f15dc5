// The release date and BIOS version rules of the controller software identities.

#include "cim/prov/smi13/dod/software/SoftwareIdentityRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using cim::prov::smi13::dod::software::BiosVersionParts;
using cim::prov::smi13::dod::software::releaseDate;
using cim::prov::smi13::dod::software::splitBiosVersion;
using cim::prov::smi13::dod::software::str2datetime;

TEST(SoftwareIdentityRulesTest, MidnightDatetimeCoversTheRangesAndPadsShortNumbers) {
    struct Row {
        const char* name;
        int year, month, day;
        const char* expected;
    } const rows[] = {
        {"plain", 2013, 3, 15, "20130315000000.000000+000"},
        {"one-digit year", 5, 1, 1, "20050101000000.000000+000"},
        {"two-digit year", 13, 12, 31, "20131231000000.000000+000"},
        {"day not checked against month", 2024, 2, 31, "20240231000000.000000+000"},
        {"year 0", 0, 1, 1, ""},
        {"year 10000", 10000, 1, 1, ""},
        {"month 13", 2013, 13, 1, ""},
        {"day 0", 2013, 1, 0, ""},
        {"day 32", 2013, 1, 32, ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, str2datetime(row.year, row.month, row.day));
    }
}

TEST(SoftwareIdentityRulesTest, ReleaseDateJoinsDayAndTimeOrIsLeftOut) {
    struct Row {
        const char* name;
        const char* date;
        const char* time;
        std::optional<std::string> expected;
    } const rows[] = {
        {"the card's form", "Mar 15 2013", "10:20:30", "20130315102030.000000+000"},
        {"blank before a one-digit day", "Mar  5 2013", "01:02:03", "20130305010203.000000+000"},
        {"month in any case", "DEC 24 2023", "23:59:59", "20231224235959.000000+000"},
        {"unknown month counts as January", "Foo 10 2024", "10:20:30", "20240110102030.000000+000"},
        {"empty date", "", "10:20:30", std::nullopt},
        {"empty time", "Jan 10 2024", "", std::nullopt},
        {"date too short for a day", "Mar 2013", "10:20:30", std::nullopt},
        {"two characters", "Ma", "10:20:30", std::nullopt},
        {"day out of range", "Mar 45 2013", "10:20:30", std::nullopt},
        {"year not a number", "Mar 15 abcd", "10:20:30", std::nullopt},
        {"three-digit year shifts the layout", "Mar 15 0123", "10:20:30", std::nullopt},
        {"time too short", "Mar 15 2013", "10:20", std::nullopt},
        {"time not digits", "Mar 15 2013", "10:2x:30", std::nullopt},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, releaseDate(row.date, row.time));
    }
}

TEST(SoftwareIdentityRulesTest, BiosVersionSplitsByFamily) {
    using Opt = std::optional<std::string>;
    struct Row {
        const char* version;
        bool quorvan;
        Opt legacy, fcode, uefi;
    } const rows[] = {
        {"A_B_C", true, "A", "B", "C"},
        {"A_B_C", false, "A", "C", "B"},
        {"A_B", true, "A", "B", std::nullopt},
        {"A_B", false, "A", std::nullopt, "B"},
        {"A__C", true, "A", std::nullopt, "C"},
        {"A__C", false, "A", "C", std::nullopt},
        {"A_B_C_D", true, "A", "B_C", "D"},
        {"A_", true, "A", "", std::nullopt},
        {"A_", false, "A", std::nullopt, ""},
        {"_B_C", true, std::nullopt, "B", "C"},
        {"3.30.02.2", true, "3.30.02.2", std::nullopt, std::nullopt},
        {"", true, std::nullopt, std::nullopt, std::nullopt},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.version) + (row.quorvan ? " (Quorvan)" : " (other)"));
        BiosVersionParts const parts = splitBiosVersion(row.version, row.quorvan);
        EXPECT_EQ(row.legacy, parts.legacy);
        EXPECT_EQ(row.fcode, parts.fcode);
        EXPECT_EQ(row.uefi, parts.uefi);
    }
}

} // namespace
