#include "env/System.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/HeldClock.h"
#include "tests/env/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

using envtest::ScopedTimeZone;

unsigned long long utcMillis(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<unsigned long long>(::timegm(&t)) * 1000ULL;
}

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { envtest::resetAll(); }
};

TEST_F(TimeTest, IntervalTexts) {
    struct Row {
        unsigned long long ms;
        const char* text;
    };
    const Row rows[] = {
        {0, "00000000000000.000000:000"},
        {86400000ULL, "00000001000000.000000:000"},
        {3600001ULL, "00000000010000.001000:000"},
        {100ULL * 86400000ULL + 23 * 3600000ULL + 59 * 60000ULL + 58 * 1000ULL + 999,
         "00000100235958.999000:000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(env::System::getTimeIntervalFromTimeMillis(row.ms), row.text);
        EXPECT_EQ(env::System::getTimeMillisFromTimeInterval(row.text), row.ms);
    }
    EXPECT_EQ(env::System::getTimeMillisFromTimeInterval("00000100000000.000000:000"),
              100ULL * 86400000ULL);
}

TEST_F(TimeTest, ShortIntervalTextReadsNothingPastItsEnd) {
    struct Row {
        const char* text;
        unsigned long long ms;
    };
    const Row rows[] = {
        {"", 0}, {"00000001", 86400000ULL}, {"0000000102", 86400000ULL + 7200000ULL},
        {"00000000000001.5", 1000ULL + 5ULL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Heap copy of exactly the text's length, so that a read past it is caught by ASan.
        std::string text(row.text);
        text.shrink_to_fit();
        EXPECT_EQ(env::System::getTimeMillisFromTimeInterval(text), row.ms);
    }
}

TEST_F(TimeTest, CimDateTimeToMillis) {
    struct Row {
        const char* name;
        const char* text;
        unsigned long long ms;
    };
    const Row rows[] = {
        {"utc", "20140101120000.000000+000", utcMillis(2014, 1, 1, 12, 0, 0)},
        {"micro to milli", "20140101120000.123456+000", utcMillis(2014, 1, 1, 12, 0, 0) + 123},
        {"positive offset applied", "20140101120000.000000+060", utcMillis(2014, 1, 1, 11, 0, 0)},
        {"negative offset applied", "20140101120000.000000-300", utcMillis(2014, 1, 1, 17, 0, 0)},
        {"30 February normalised", "20140230120000.000000+000", utcMillis(2014, 3, 2, 12, 0, 0)},
        {"interval marker has no offset", "20140101120000.000000:000",
         utcMillis(2014, 1, 1, 12, 0, 0)},
        {"1969", "19691231235959.000000+000", 0},
        {"2101", "21010101000000.000000+000", 0},
        {"month 13", "20141301000000.000000+000", 0},
        {"hour 24", "20140101240000.000000+000", 0},
        {"offset beyond a day", "20140101120000.000000+1441", 0},
        {"no dot", "20140101120000", 0},
        {"short date", "2014010112000.000000+000", 0},
        {"no offset part", "20140101120000.000000", 0},
        {"before the epoch after offset", "19700101000000.000000+060", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(env::System::cimStrTime2Uint64Time(row.text), row.ms);
    }
}

TEST_F(TimeTest, MalformedDateTimeIsTraced) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    env::System::cimStrTime2Uint64Time("20140101120000");
    env::System::cimStrTime2Uint64Time("2014.000000+000");
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(19),
              " [ERROR  ] (INTERNAL) - cimStrTime2Uint64Time:   invalid format: 20140101120000");
    EXPECT_EQ(lines[1].substr(19), " [ERROR  ] (INTERNAL) - cimStrTime2Uint64Time:   invalid "
                                   "format, substring length: 2014");
}

TEST_F(TimeTest, DateTimeTextIsUtcWhateverTheZone) {
    const unsigned long long summer = utcMillis(2020, 7, 1, 10, 30, 15) + 250;
    const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        EXPECT_EQ(env::System::getTimeDateTime(summer), "20200701103015.250000+000");
        EXPECT_EQ(env::System::cimStrTime2Uint64Time(env::System::getTimeDateTime(summer)),
                  summer);
    }
    EXPECT_EQ(env::System::getTimeDateTime(0), "19700101000000.000000+000");
}

TEST_F(TimeTest, LocalTimeToMillisHonoursDaylightSaving) {
    ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // Summer: local = UTC + 2; winter: local = UTC + 1.
    EXPECT_EQ(env::System::getTimeMillis(2020, env::JULY, 1, 12, 0, 0, 5),
              utcMillis(2020, 7, 1, 10, 0, 0) + 5);
    EXPECT_EQ(env::System::getTimeMillis(2020, env::JANUARY, 1, 12, 0, 0, 0),
              utcMillis(2020, 1, 1, 11, 0, 0));
}

TEST_F(TimeTest, OffsetFromUtc) {
    struct Row {
        const char* zone;
        int minutes;
        char sign;
    };
    const Row rows[] = {{"UTC0", 0, '+'}, {"EST5", 300, '-'}, {"IST-5:30", 330, '+'}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        ScopedTimeZone tz(row.zone);
        int minutes = -1;
        char sign = '?';
        env::System::getTimeOffset(minutes, sign);
        EXPECT_EQ(minutes, row.minutes);
        EXPECT_EQ(sign, row.sign);
    }
}

TEST_F(TimeTest, ClockAndSleep) {
    const unsigned long long before = env::System::getCurrentTimeMillis();
    env::System::sleep(20);
    const unsigned long long after = env::System::getCurrentTimeMillis();
    EXPECT_GE(after, before + 20);
    env::System::sleep(0);
    const std::string now = env::System::getCurrentTimeDateTime();
    EXPECT_EQ(now.size(), 25u);
    EXPECT_EQ(now.substr(21), "+000");
}

// A held clock reads the instant the test gave, through every time taken from now, until the
// test moves it; released, the host's clock reads again.
TEST_F(TimeTest, AHeldClockReadsWhatTheTestGave) {
    unsigned long long const summer = utcMillis(2020, 7, 1, 10, 30, 15) + 250;
    {
        envtest::HeldClock clock(summer);
        EXPECT_EQ(env::System::getCurrentTimeMillis(), summer);
        env::System::sleep(20);
        EXPECT_EQ(env::System::getCurrentTimeMillis(), summer) << "still while the host's clock runs";
        EXPECT_EQ(env::System::getCurrentTimeDateTime(), "20200701103015.250000+000");
        clock.advance(1000);
        EXPECT_EQ(env::System::getCurrentTimeDateTime(), "20200701103016.250000+000");
    }
    EXPECT_GT(env::System::getCurrentTimeMillis(), utcMillis(2024, 1, 1, 0, 0, 0));
}

TEST_F(TimeTest, Tokenize) {
    using V = std::vector<std::string>;
    struct Row {
        const char* name;
        const char* text;
        const char* delimiters;
        V tokens;
    };
    const Row rows[] = {
        {"quoted delimiter", "a,\"b,c\",d", ",", V{"a", "\"b,c\"", "d"}},
        {"no empty tokens", ",,a,,b,", ",", V{"a", "b"}},
        {"several delimiters", "000000+060", "+-:", V{"000000", "060"}},
        {"empty text", "", ",", V{}},
        {"no delimiter", "abc", ",", V{"abc"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(env::System::tokenize(row.text, row.delimiters), row.tokens);
    }
}

TEST_F(TimeTest, NumberConversions) {
    EXPECT_EQ(env::System::stringToInt(" -12abc"), -12);
    EXPECT_EQ(env::System::stringToInt("x1"), 0);
    EXPECT_EQ(env::System::stringToLongLong("9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(env::System::stringToUnsignedInt("-1"), 4294967295u);
    EXPECT_EQ(env::System::stringToUnsignedInt("4294967296"), 0u);
    EXPECT_EQ(env::System::stringToUnsignedLongLong("18446744073709551615"), ULLONG_MAX);
    EXPECT_EQ(env::System::stringToUnsignedLongLong("18446744073709551616"), 0u);  // wraps
    EXPECT_EQ(env::System::stringToUnsignedLongLong("12a"), 0u);
    EXPECT_EQ(env::System::stringToUnsignedLongLong(" 12"), 0u);
    EXPECT_EQ(env::System::stringToUnsignedLongLong(""), 0u);
    EXPECT_EQ(env::System::longLongToString(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(env::System::unsignedLongLongToString(ULLONG_MAX), "18446744073709551615");
}

// Numbers of files: atoi's reading, held within the caller's range whatever the digits.
TEST_F(TimeTest, BoundedDecimals) {
    struct Row {
        const char* text;
        long long low, high, value;
    } const rows[] = {
        {" \t-12abc", INT_MIN, INT_MAX, -12},
        {"+7", 0, 10, 7},
        {"x1", INT_MIN, INT_MAX, 0},
        {"", INT_MIN, INT_MAX, 0},
        {"-", INT_MIN, INT_MAX, 0},
        {"2147483647", INT_MIN, INT_MAX, INT_MAX},
        {"2147483648", INT_MIN, INT_MAX, INT_MAX},
        {"-2147483649", INT_MIN, INT_MAX, INT_MIN},
        {"6666666666666662", INT_MIN, INT_MAX, INT_MAX},
        {"99999999999999999999999999999999999999", LLONG_MIN, LLONG_MAX, LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN, LLONG_MAX, LLONG_MIN},
        {"-99999999999999999999999999999999999999", LLONG_MIN, LLONG_MAX, LLONG_MIN},
        {"18446744073709551617", 0, 100, 100},
        {"-5", 0, 100, 0},
        {"5", 10, 100, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(env::System::boundedDecimal(row.text, row.low, row.high), row.value);
    }
    EXPECT_EQ(env::System::boundedDecimal(nullptr, INT_MIN, INT_MAX), 0);
    EXPECT_EQ(env::System::boundedDecimal(std::string(100000, '9').c_str(), 0, 65535), 65535);
}

TEST_F(TimeTest, TextHelpers) {
    std::string a = "ab  ";
    env::System::rTrim(a);
    EXPECT_EQ(a, "ab");
    std::string blanks = "   ";
    env::System::rTrim(blanks);
    EXPECT_EQ(blanks, "");
    std::string tab = "ab\t";
    env::System::rTrim(tab);
    EXPECT_EQ(tab, "ab\t");

    EXPECT_EQ(env::System::truncateNonPrintableChars("A B\tC\x7f"), "ABC");
    EXPECT_EQ(env::System::truncateNonPrintableChars(nullptr), "");

    EXPECT_FALSE(env::System::isLeap(1900));
    EXPECT_TRUE(env::System::isLeap(2000));
    EXPECT_TRUE(env::System::isLeap(2012));
    EXPECT_FALSE(env::System::isLeap(2013));
}

} // namespace
