// Time services of env::System for Windows. Millisecond counts are on the file-time scale of the
// local wall clock (milliseconds since 1601-01-01 00:00 local time, no time-zone adjustment):
// they are stored, compared, subtracted and turned back into text within this build only. CIM
// datetime texts state the UTC time of the instant with the offset "+000", as the Linux build's.
// The Windows calls follow the process's time zone (under wine: TZ); the C library's localtime
// would not.

#include "env/System.h"

#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "env/win/WinSystemHooks.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace env {

namespace {

// 100-nanosecond file-time units per millisecond.
constexpr unsigned long long WIN_TICKS_PER_MILLI = 10000ULL;

unsigned long long winMillisOf(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return value.QuadPart / WIN_TICKS_PER_MILLI;
}

// Calendar fields of a count; false when the count is beyond what the calendar conversion takes.
bool winFieldsOf(unsigned long long milliseconds, SYSTEMTIME& fields) {
    if (milliseconds > ULLONG_MAX / WIN_TICKS_PER_MILLI)
        return false;
    ULARGE_INTEGER value;
    value.QuadPart = milliseconds * WIN_TICKS_PER_MILLI;
    FILETIME time;
    time.dwLowDateTime = value.LowPart;
    time.dwHighDateTime = value.HighPart;
    return ::FileTimeToSystemTime(&time, &fields) != FALSE;
}

// Count of calendar fields; false when they do not form a date the conversion accepts.
bool winMillisOfFields(const SYSTEMTIME& fields, unsigned long long& milliseconds) {
    FILETIME time;
    if (!::SystemTimeToFileTime(&fields, &time))
        return false;
    milliseconds = winMillisOf(time);
    return true;
}

std::string winDateTimeText(const SYSTEMTIME& utc) {
    char buffer[DATE_TIME_LENGTH + 16];
    std::snprintf(buffer, sizeof buffer, DATE_TIME_FORMAT, utc.wYear, utc.wMonth, utc.wDay,
                  utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds * 1000, '+', 0);
    return buffer;
}

} // namespace

namespace winhooks {

void offsetBetween(const SYSTEMTIME& utc, const SYSTEMTIME& local, int& minutes, char& sign) {
    // The two readings are at most a day apart; a day difference beyond one means the month
    // changed between them.
    const int days = static_cast<int>(local.wDay) - static_cast<int>(utc.wDay);
    int dayHours = 24 * days;
    if (days < -1)
        dayHours = 24;
    else if (days > 1)
        dayHours = -24;
    int offset = (dayHours + local.wHour - utc.wHour) * 60 + local.wMinute - utc.wMinute;
    sign = '+';
    if (offset < 0) {
        sign = '-';
        offset = -offset;
    }
    minutes = offset;
}

} // namespace winhooks

unsigned long long System::getCurrentTimeMillis() {
    if (ClockForTesting held = clockForTesting())
        return held();
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    unsigned long long milliseconds = 0;
    if (!winMillisOfFields(now, milliseconds)) {
        Trace::traceError("Unable to read system time.", "System::getCurrentTimeMillis()",
                          INTERNAL);
        return 0;
    }
    return milliseconds;
}

unsigned long long System::getTimeMillis(unsigned int year, Month month, unsigned int day,
                                         unsigned int hour, unsigned int minute,
                                         unsigned int second, unsigned int millisecond) {
    FunctionLogger fl("getTimeMillis()");
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(year);
    fields.wMonth = static_cast<WORD>(static_cast<int>(month) + 1);
    fields.wDay = static_cast<WORD>(day);
    fields.wHour = static_cast<WORD>(hour);
    fields.wMinute = static_cast<WORD>(minute);
    fields.wSecond = static_cast<WORD>(second);
    fields.wMilliseconds = static_cast<WORD>(millisecond);
    unsigned long long milliseconds = 0;
    // Fields that form no date (a 30 February, a month of 12 or more) have no count: 0.
    if (year > 30827 || !winMillisOfFields(fields, milliseconds)) {
        Trace::traceErrorFormat("%s: not a valid date: %u-%d-%u %u:%u:%u.%u", fl.name(), year,
                                static_cast<int>(month) + 1, day, hour, minute, second,
                                millisecond);
        return 0;
    }
    return milliseconds;
}

void System::getTimeOffset(int& minutes, char& sign) {
    // Both readings of one instant: the UTC clock and its local time in the current zone.
    SYSTEMTIME utc;
    ::GetSystemTime(&utc);
    SYSTEMTIME local;
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    winhooks::offsetBetween(utc, local, minutes, sign);
}

std::string System::getTimeDateTime(unsigned long long milliseconds) {
    int minutes = 0;
    char sign = '+';
    getTimeOffset(minutes, sign);
    Trace::traceDebugFormat("UTC:%d SIGN:%c", minutes, sign);
    const unsigned long long shift = static_cast<unsigned long long>(minutes) * 60000ULL;
    // The same instant on the UTC wall clock. A count before the start of the scale (only 0 and
    // such) stays at its start rather than wrapping.
    unsigned long long utcMillis = milliseconds;
    if (sign == '+')
        utcMillis = milliseconds >= shift ? milliseconds - shift : 0;
    else
        utcMillis = milliseconds + shift;
    SYSTEMTIME utc{};
    if (!winFieldsOf(utcMillis, utc)) {
        Trace::traceError("Time value out of range", "System::getTimeDateTime()", INTERNAL);
        utc = SYSTEMTIME{};
    }
    return winDateTimeText(utc);
}

std::string System::getTimeIntervalFromTimeMillis(unsigned long long ms) {
    FunctionLogger fl("getTimeIntervalFromTimeMillis()");
    const unsigned long long days = ms / 86400000ULL;
    ms %= 86400000ULL;
    const unsigned long long hours = ms / 3600000ULL;
    ms %= 3600000ULL;
    const unsigned long long minutes = ms / 60000ULL;
    ms %= 60000ULL;
    const unsigned long long seconds = ms / 1000ULL;
    ms %= 1000ULL;
    // Only the day count can leave the int range; cut to 32 bits it could come back positive
    // and name a wrong duration, so every count beyond the range is refused.
    if (days > static_cast<unsigned long long>(INT_MAX))
        throw QVK_EXCEPTION(fl.name(), 4, "illegal negative value");
    char buffer[DATE_TIME_LENGTH + 16];
    // Days are eight digits in the text; more than 99999999 days widens it rather than wrapping.
    std::snprintf(buffer, sizeof buffer, TIME_INTERVAL_FORMAT, static_cast<int>(days),
                  static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
                  static_cast<int>(ms * 1000), ':', 0);
    Trace::traceDebugFormat("%s : Milliseconds converted to dateTimeEvent is - %s", fl.name(),
                            buffer);
    return buffer;
}

std::string System::getLocalTimeText(long long seconds) {
    // Seconds between 1601-01-01 (the file-time origin) and 1970-01-01.
    const long long EPOCH_DIFFERENCE = 11644473600LL;
    if (seconds < -EPOCH_DIFFERENCE || seconds > 910692730085LL)  // the range SYSTEMTIME takes
        return std::string();
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!winFieldsOf(static_cast<unsigned long long>(seconds + EPOCH_DIFFERENCE) * 1000ULL, utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::string();
    static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d",
                  DAYS[local.wDayOfWeek % 7], MONTHS[(local.wMonth + 11) % 12], local.wDay,
                  local.wHour, local.wMinute, local.wSecond, local.wYear);
    return buffer;
}

unsigned long long System::cimStrTime2Uint64Time(const std::string& dateTime) {
    // "yyyymmddhhmmss.mmmmmmsutc": the fields are the wall-clock time at the text's UTC offset.
    // The count of that instant on this build's scale is its local wall-clock time now.
    const char* const name = QVK_FUNCTION_NAME("cimStrTime2Uint64Time");
    if (dateTime.size() != 25 || dateTime[14] != '.' ||
        (dateTime[21] != '+' && dateTime[21] != '-')) {
        Trace::traceErrorFormat("%s:   invalid format: %s", name, dateTime.c_str());
        return 0;
    }
    for (std::string::size_type i = 0; i < dateTime.size(); ++i) {
        if (i == 14 || i == 21)
            continue;
        if (dateTime[i] < '0' || dateTime[i] > '9') {
            Trace::traceErrorFormat("%s:   invalid format: %s", name, dateTime.c_str());
            return 0;
        }
    }
    const auto field = [&dateTime](std::string::size_type pos, std::string::size_type length) {
        return std::atoi(dateTime.substr(pos, length).c_str());
    };
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(field(0, 4));
    fields.wMonth = static_cast<WORD>(field(4, 2));
    fields.wDay = static_cast<WORD>(field(6, 2));
    fields.wHour = static_cast<WORD>(field(8, 2));
    fields.wMinute = static_cast<WORD>(field(10, 2));
    fields.wSecond = static_cast<WORD>(field(12, 2));
    fields.wMilliseconds = static_cast<WORD>(field(15, 6) / 1000);
    const long long textOffset =
        static_cast<long long>(field(22, 3)) * (dateTime[21] == '+' ? 60000 : -60000);
    unsigned long long wallClock = 0;
    if (!winMillisOfFields(fields, wallClock))
        return 0;
    int minutes = 0;
    char sign = '+';
    getTimeOffset(minutes, sign);
    const long long localOffset = static_cast<long long>(minutes) * (sign == '+' ? 60000 : -60000);
    const long long result = static_cast<long long>(wallClock) - textOffset + localOffset;
    return result < 0 ? 0 : static_cast<unsigned long long>(result);
}

} // namespace env
