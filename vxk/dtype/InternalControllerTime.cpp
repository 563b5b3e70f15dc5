// Firmware time: the controller's 32-bit time stamps turned into CIM datetime and readable texts.
//
// A value below 0xFF000000 counts seconds since 2000-01-01 00:00:00 of the controller's clock,
// which keeps the host's local time; a value with the top byte 0xFF counts seconds since power-on
// in its low 24 bits. All arithmetic is 64-bit signed: a local-offset correction that takes a
// value below 0 gives a date before 2000 (or, for a power-on value, no elapsed time), never a
// wrapped 32-bit value decades later.

#include <cstdint>
#include <cstdio>
#include <string>

#include "env/Constants.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/InternalController.h"

namespace vxk::dtype {

namespace {

constexpr uint32_t POWER_ON_MARK = 0xFF000000u;
constexpr uint32_t POWER_ON_MASK = 0x00FFFFFFu;
constexpr int64_t SECONDS_PER_DAY = 86400;

char const* const WEEKDAYS[] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};  // 2000-01-01 was a Saturday
char const* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int monthLength(int year, int month) {  // month 0..11
    static int const LENGTHS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && env::System::isLeap(year) ? 29 : LENGTHS[month];
}

// A firmware time broken down. For a date: year, month (1-12) and day (1-31); for a power-on value
// the elapsed years, months and days (from 0).
struct Broken {
    bool powerOn = false;
    int64_t days = 0;  // whole days from 2000-01-01 (or of elapsed time), after any correction
    int year = 0;
    int month = 0;
    int day = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

Broken breakDown(uint32_t value, bool correct, char const* name) {
    Broken b;
    int64_t seconds = value;
    if (value >= POWER_ON_MARK) {
        env::Trace::traceDebugFormat("%s: Firmware time is seconds since POWER ON (0x%x)", name, value);
        seconds = value & POWER_ON_MASK;
        b.powerOn = true;
    }
    if (correct) {
        int offset = 0;
        char sign = '+';
        env::System::getTimeOffset(offset, sign);
        if (sign == '+')
            seconds -= int64_t(60) * offset;
        else if (sign == '-')
            seconds += int64_t(60) * offset;
    }
    // Elapsed time cannot be negative: a correction larger than the time since power-on shows none.
    if (b.powerOn && seconds < 0) seconds = 0;

    // Floor division, so that times before 2000 fall on the right day and second.
    int64_t days = seconds / SECONDS_PER_DAY;
    int64_t rem = seconds % SECONDS_PER_DAY;
    if (rem < 0) {
        rem += SECONDS_PER_DAY;
        --days;
    }
    b.days = days;
    b.hours = static_cast<int>(rem / 3600);
    b.minutes = static_cast<int>((rem % 3600) / 60);
    b.seconds = static_cast<int>(rem % 60);

    // Calendar walk from 2000-01-01, backwards for days before it.
    int year = 2000;
    int64_t left = days;
    while (left < 0) {
        --year;
        left += env::System::isLeap(year) ? 366 : 365;
    }
    while (left >= (env::System::isLeap(year) ? 366 : 365)) {
        left -= env::System::isLeap(year) ? 366 : 365;
        ++year;
    }
    int month = 0;
    while (month < 11 && left >= monthLength(year, month)) {
        left -= monthLength(year, month);
        ++month;
    }
    if (b.powerOn) {
        b.year = year - 2000;
        b.month = month;
        b.day = static_cast<int>(left);
    } else {
        b.year = year;
        b.month = month + 1;
        b.day = static_cast<int>(left) + 1;
    }
    return b;
}

std::string cimDateTime(Broken const& b, char sign) {
    char text[64];
    std::snprintf(text, sizeof(text), env::DATE_TIME_FORMAT, b.year, b.month, b.day, b.hours, b.minutes, b.seconds,
                  0, sign, 0);
    return text;
}

}  // namespace

std::string InternalController::convertFirmwareTimeToDateTime(uint32_t firmwareTime) {
    static char const* const NAME = "InternalController::convertFirmwareTimeToDateTime";
    if (firmwareTime == 0) return std::string();
    int offset = 0;
    char sign = '+';
    env::System::getTimeOffset(offset, sign);
    env::Trace::traceDebugFormat("%s: UTC in minutes:%d SIGN:%c", NAME, offset, '+');
    // The text is stated in UTC: the local offset is taken off and the text carries +000.
    return cimDateTime(breakDown(firmwareTime, true, NAME), '+');
}

std::string InternalController::getDateFromFirmwareTime(uint32_t firmwareTime) {
    static char const* const NAME = "InternalController::getDateFromFirmwareTime";
    int offset = 0;
    char sign = '+';
    env::System::getTimeOffset(offset, sign);
    env::Trace::traceDebugFormat("%s: UTC:%d SIGN:%c", NAME, offset, '+');
    Broken const b = breakDown(firmwareTime, true, NAME);
    std::string text;
    if (b.powerOn) {
        text = cimDateTime(b, ':');
    } else {
        int64_t weekday = b.days % 7;
        if (weekday < 0) weekday += 7;
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%3s %3s %02d %02d:%02d:%02d %4d", WEEKDAYS[weekday],
                      MONTHS[b.month - 1], b.day, b.hours, b.minutes, b.seconds, b.year);
        text = buffer;
    }
    env::Trace::traceDebugFormat("%s: returning string: %s", NAME, text.c_str());
    return text;
}

uint32_t InternalController::getDateFromMilliSec(uint32_t firmwareTime) {
    return static_cast<uint32_t>(breakDown(firmwareTime, false, "InternalController::getDateFromMilliSec").day);
}

uint32_t InternalController::getMonthFromMilliSec(uint32_t firmwareTime) {
    return static_cast<uint32_t>(breakDown(firmwareTime, false, "InternalController::getMonthFromMilliSec").month);
}

uint32_t InternalController::getFirmwareTimeSeconds(uint32_t&) {
    refuse("InternalController::getFirmwareTimeSeconds", "InternalController", __LINE__, __FILE__);
}

}  // namespace vxk::dtype
