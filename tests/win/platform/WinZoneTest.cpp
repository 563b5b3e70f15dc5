// The Windows time services in the process's time zone. A process keeps the zone it started in,
// so ctest runs this program once per zone (TZ, which the Windows time calls follow under wine);
// the table below holds what each zone must show.

#include "env/System.h"
#include "tests/win/platform/WinTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Zone {
    const char* tz;
    int minutes;
    char sign;
    const char* noonUtc;    // CIM datetime of 2015-03-10 12:00:00.250 local time
    const char* epochText;  // local time of the Unix epoch, as asctime writes it
};

const Zone ZONES[] = {
    {"UTC", 0, '+', "20150310120000.250000+000", "Thu Jan  1 00:00:00 1970"},
    {"Asia/Kolkata", 330, '+', "20150310063000.250000+000", "Thu Jan  1 05:30:00 1970"},
    {"Etc/GMT-2", 120, '+', "20150310100000.250000+000", "Thu Jan  1 02:00:00 1970"},
    {"Etc/GMT+8", 480, '-', "20150310200000.250000+000", "Wed Dec 31 16:00:00 1969"},
};

const Zone* currentZone() {
    const char* tz = std::getenv("TZ");
    for (const Zone& zone : ZONES)
        if (tz != nullptr && std::string(tz) == zone.tz)
            return &zone;
    return nullptr;
}

std::string utcNowText() {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.%06d+000", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds * 1000);
    return text;
}

class WinZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        m_Zone = currentZone();
        ASSERT_NE(nullptr, m_Zone) << "run with TZ set to a zone of the table";
    }
    const Zone* m_Zone = nullptr;
};

TEST_F(WinZoneTest, OffsetOfTheZone) {
    int minutes = -1;
    char sign = '?';
    env::System::getTimeOffset(minutes, sign);
    EXPECT_EQ(m_Zone->minutes, minutes);
    EXPECT_EQ(m_Zone->sign, sign);
}

TEST_F(WinZoneTest, DateTimeTextsAreTheUtcTime) {
    const unsigned long long noon = env::System::getTimeMillis(2015, env::MARCH, 10, 12, 0, 0, 250);
    EXPECT_EQ(m_Zone->noonUtc, env::System::getTimeDateTime(noon));
    EXPECT_EQ(noon, env::System::cimStrTime2Uint64Time(m_Zone->noonUtc));
    // One instant written at other offsets reads back as the same count.
    const unsigned long long tenUtc = env::System::cimStrTime2Uint64Time("20150310100000.250000+000");
    EXPECT_EQ(tenUtc, env::System::cimStrTime2Uint64Time("20150310150000.250000+300"));
    EXPECT_EQ(tenUtc, env::System::cimStrTime2Uint64Time("20150310020000.250000-480"));
    EXPECT_EQ("20150310100000.250000+000", env::System::getTimeDateTime(tenUtc));
    // Now: between two readings of the UTC clock around the call (texts of one form compare as
    // the times they show).
    const std::string before = utcNowText();
    const std::string now = env::System::getCurrentTimeDateTime();
    const std::string after = utcNowText();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ("+000", now.substr(21));
}

TEST_F(WinZoneTest, DumpTimeTextIsLocal) {
    EXPECT_EQ(m_Zone->epochText, env::System::getLocalTimeText(0));
}

} // namespace
