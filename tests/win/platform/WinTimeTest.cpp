// The Windows time services that do not depend on the time zone: the offset rule over two clock
// readings, CIM intervals, calendar counts and leap years. The zone-dependent ones are in
// WinZoneTest.cpp, run once per zone.

#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/win/WinSystemHooks.h"
#include "tests/win/platform/WinTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pins down time arithmetic with fixed inputs, so that the results depend on neither the clock nor
// the zone. Offsets are computed from pairs of March 2015 readings built here, and intervals are
// converted from milliseconds to text and back. Day counts beyond the int range must raise an
// exception, while calendar fields that form no date give zero and a log line. Most checks run
// over tables whose rows name themselves in a failure message.
SYSTEMTIME at(WORD day, WORD hour, WORD minute) {
    SYSTEMTIME time{};
    time.wYear = 2015;
    time.wMonth = 3;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    return time;
}

class WinTimeTest : public ::testing::Test {
protected:
    void SetUp() override { envtest::resetAll(); }
};

TEST_F(WinTimeTest, OffsetFromTwoReadingsOfOneInstant) {
    struct Row {
        const char* name;
        SYSTEMTIME utc;
        SYSTEMTIME local;
        int minutes;
        char sign;
    };
    // The sign is separate and the minutes are a magnitude. Both readings carry month 3, so a step
    // from day 31 to day 1 has to be taken as one day forward: 23:00 to 04:30 is 60 + 270 = 330
    // minutes. Plain date subtraction would go back thirty days.
    const Row rows[] = {
        {"UTC", at(10, 12, 0), at(10, 12, 0), 0, '+'},
        {"UTC+05:30 same day", at(10, 6, 30), at(10, 12, 0), 330, '+'},
        {"UTC+05:30 local already tomorrow", at(9, 20, 0), at(10, 1, 30), 330, '+'},
        {"UTC+05:30 local already in the next month", at(31, 23, 0), at(1, 4, 30), 330, '+'},
        {"UTC-08:00 same day", at(10, 20, 0), at(10, 12, 0), 480, '-'},
        {"UTC-08:00 local still yesterday", at(10, 4, 0), at(9, 20, 0), 480, '-'},
        {"UTC-08:00 local still in the previous month", at(1, 4, 0), at(31, 20, 0), 480, '-'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Start values that no row expects, so an output left unwritten fails the check.
        int minutes = -1;
        char sign = '?';
        env::winhooks::offsetBetween(row.utc, row.local, minutes, sign);
        EXPECT_EQ(row.minutes, minutes);
        EXPECT_EQ(row.sign, sign);
    }
}

TEST_F(WinTimeTest, IntervalTextsBothWays) {
    struct Row {
        unsigned long long millis;
        const char* text;
    };
    // The text is eight digits of days, then hours, minutes, seconds and microseconds. 90061001 is
    // 86400000 + 3600000 + 60000 + 1000 + 1, hence one of each unit and .001000.
    const Row rows[] = {
        {0ULL, "00000000000000.000000:000"},
        {90061001ULL, "00000001010101.001000:000"},
        {5184000000ULL, "00000060000000.000000:000"},  // 60 days: beyond 32 bits
        {99999999ULL * 86400000ULL + 86399999ULL, "99999999235959.999000:000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.text, env::System::getTimeIntervalFromTimeMillis(row.millis));
        EXPECT_EQ(row.millis, env::System::getTimeMillisFromTimeInterval(row.text));
    }
    // More days than eight digits hold widen the text rather than wrap.
    EXPECT_EQ("100000000000000.000000:000",
              env::System::getTimeIntervalFromTimeMillis(100000000ULL * 86400000ULL));
}

TEST_F(WinTimeTest, AnIntervalBeyondTheIntRangeOfDaysIsRefused) {
    // The limit is on whole days: 2147483648 is one more than an int holds, and 4294967296 is 2 to
    // the 32nd, whose low 32 bits are zero.
    const unsigned long long rows[] = {2147483648ULL * 86400000ULL,     // negative as int
                                       4294967296ULL * 86400000ULL + 5,  // 0 days when cut to int
                                       ~0ULL};
    for (unsigned long long millis : rows) {
        SCOPED_TRACE(millis);
        try {
            env::System::getTimeIntervalFromTimeMillis(millis);
            ADD_FAILURE() << "no exception";
        } catch (const env::QelaException& e) {
            EXPECT_EQ(4, e.getErrorCode());
            EXPECT_EQ("illegal negative value", e.getErrorString());
        }
    }
    // The largest accepted count of days, ten digits wide, followed by the six zeros of the time.
    EXPECT_EQ("2147483647000000.000000:000",
              env::System::getTimeIntervalFromTimeMillis(2147483647ULL * 86400000ULL));
}

TEST_F(WinTimeTest, CalendarCountsOnTheFileTimeScale) {
    // The scale starts here, so zero is a valid count as well as the answer for a bad date; the
    // log line checked below tells the latter.
    EXPECT_EQ(0ULL, env::System::getTimeMillis(1601, env::JANUARY, 1, 0, 0, 0, 0));
    const unsigned long long noon = env::System::getTimeMillis(2015, env::MARCH, 10, 12, 0, 0, 250);
    EXPECT_EQ(86400000ULL, noon - env::System::getTimeMillis(2015, env::MARCH, 9, 12, 0, 0, 250));
    // 2016 is a leap year: 1 March comes two days after 28 February.
    EXPECT_EQ(2ULL * 86400000ULL, env::System::getTimeMillis(2016, env::MARCH, 1, 0, 0, 0, 0) -
                                      env::System::getTimeMillis(2016, env::FEBRUARY, 28, 0, 0, 0, 0));
    // Fields that form no date have no count.
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    EXPECT_EQ(0ULL, env::System::getTimeMillis(2015, env::FEBRUARY, 30, 0, 0, 0, 0));
    // Months count from zero in the enum, so 12 is one past December. The log text counts from one
    // and shows February as 2.
    EXPECT_EQ(0ULL, env::System::getTimeMillis(2015, static_cast<env::Month>(12), 1, 0, 0, 0, 0));
    EXPECT_TRUE(wintest::logHas("getTimeMillis(): not a valid date: 2015-2-30 0:0:0.0"));
}

TEST_F(WinTimeTest, LeapYears) {
    // 1900 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
    const std::pair<int, bool> rows[] = {{1900, false}, {2000, true}, {2012, true}, {2015, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(row.second, env::System::isLeap(row.first));
    }
}

} // namespace
