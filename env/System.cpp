// Portable services of env::System: texts, numbers, CIM intervals and datetimes, Base64.
// The host-specific ones (clock, configuration files, libraries, system log) and the conversions
// whose rules differ by build (stringToInt, stringToLongLong, getTimeIntervalFromTimeMillis) are
// in env/linux and env/win.

#include "env/System.h"

#include "env/ConfigLine.h"
#include "env/FunctionLogger.h"
#include "env/b64.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <fstream>
#include <iterator>

namespace env {

namespace {

// atoi of `length` characters at `pos`; characters past the end of the text count as absent.
int fieldAt(const std::string& text, std::string::size_type pos, std::string::size_type length) {
    // substr throws when the position lies past the end, so a short text has to be caught here.
    if (pos >= text.size())
        return 0;
    return std::atoi(text.substr(pos, length).c_str());
}

void traceNoDataDirectory(const std::string& name) {
    Trace::traceError("System - DATA_DIR is empty, " + name + " not used", "", INTERNAL);
}

// Atomic because a test may swap the clock while other threads read it; null means no replacement
// is set.
std::atomic<System::ClockForTesting> g_ClockForTesting{nullptr};

} // namespace

void System::setClockForTesting(ClockForTesting clock) { g_ClockForTesting.store(clock); }

// Relaxed order is enough for the pointer itself, but it publishes nothing else: a test clock that
// reads shared data must synchronise that data on its own.
System::ClockForTesting System::clockForTesting() { return g_ClockForTesting.load(std::memory_order_relaxed); }

std::vector<std::string> System::tokenize(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    std::string token;
    bool inQuotes = false;
    auto flush = [&]() {
        // A token can begin with a delimiter only when the double quote is itself one of the
        // delimiters; such a token is dropped.
        if (!token.empty() && delimiters.find(token[0]) == std::string::npos)
            tokens.push_back(token);
        token.clear();
    };
    for (char c : text) {
        // The state flips before the character is tested, so both quotes join the token: a,"b,c",d
        // split at "," gives a, "b,c" and d. An unclosed quote runs to the end of the text, where
        // the last flush stores it.
        if (c == '"')
            inQuotes = !inQuotes;
        if (inQuotes || delimiters.find(c) == std::string::npos)
            token += c;
        else
            flush();
    }
    flush();
    return tokens;
}

bool System::isLeap(int year) {
    return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
}

unsigned int System::stringToUnsignedInt(const std::string& text) {
    // Widening to unsigned first makes the cut to the low bits well defined: "-1" gives 4294967295
    // and "4294967297" gives 1.
    return static_cast<unsigned int>(static_cast<unsigned long long>(std::atoll(text.c_str())));
}

long long System::boundedDecimal(const char* text, long long low, long long high) {
    // Null counts as 0 held within the range: a low of 5 gives 5, a high of -3 gives -3.
    if (text == nullptr)
        return low > 0 ? low : (high < 0 ? high : 0);
    const char* c = text;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r'))
        ++c;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+')
        ++c;
    // Digits beyond the range's reach only keep the value at that reach: it cannot overflow.
    const unsigned long long reach = negative ? (low < 0 ? 0ULL - static_cast<unsigned long long>(low) : 0ULL)
                                              : (high > 0 ? static_cast<unsigned long long>(high) : 0ULL);
    // Kept unsigned so that the size of the lowest long long, 2^63, fits; negating that value as a
    // signed number would overflow.
    unsigned long long magnitude = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        // Once the reach is passed, the remaining digits are skipped without arithmetic. With a
        // range of 0 to 100, "12345" grows to 1, 12, 123 and stops there, and the result is 100.
        if (magnitude > reach)
            continue;
        // Checked before multiplying, since the product could wrap round to a small, plausible
        // number. The reach is at most 2^63, so reach + 1 cannot wrap.
        if (magnitude > (ULLONG_MAX - 9) / 10)
            magnitude = reach + 1;  // ten times it is beyond any reach
        else
            magnitude = magnitude * 10 + static_cast<unsigned long long>(*c - '0');
    }
    long long value = 0;
    if (magnitude > reach)
        value = negative ? (low < 0 ? low : 0) : (high > 0 ? high : 0);
    else
        value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    // The reach bounds only the side away from zero; this covers the other one. With a range of 10
    // to 20, "5" arrives here as 5 and "-5" as 0, and both give 10.
    return value < low ? low : (value > high ? high : value);
}

unsigned long long System::stringToUnsignedLongLong(const std::string& text) {
    unsigned long long result = 0;
    unsigned long long place = 1;
    // Runs from the last digit to the first, with place growing tenfold: "12" adds 2 * 1, then 1 *
    // 10. The i-- > 0 form ends the loop before the unsigned index is used below zero. A sign or
    // blank anywhere discards the sum.
    for (std::string::size_type i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        result += static_cast<unsigned long long>(c - '0') * place;
        place *= 10;
    }
    return result;
}

std::string System::longLongToString(long long value) {
    // The longest 64-bit values take 20 characters, sign included, plus the terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    return buffer;
}

std::string System::unsignedLongLongToString(unsigned long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llu", value);
    return buffer;
}

void System::rTrim(std::string& text) {
    std::string::size_type end = text.find_last_not_of(' ');
    if (end == std::string::npos)
        text.clear();
    else
        text.erase(end + 1);
}

void System::trim(std::string& text) {
    try {
        // In an all-blank text the search gives npos, which as a count erases everything, so rTrim
        // is then skipped.
        text.erase(0, text.find_first_not_of(' '));
        if (!text.empty())
            rTrim(text);
    } catch (...) {
        Trace::traceError("System::trim -  Unknown exception caught while trimming data", "", INTERNAL);
    }
}

std::string System::truncateNonPrintableChars(const char* data) {
    if (data == nullptr) {
        Trace::traceDebug("ptrData is NULL", "", INTERNAL);
        return std::string();
    }
    std::string result;
    for (int i = 0; data[i] != '\0'; ++i) {
        // isprint is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (std::isprint(c)) {
            Trace::traceInfoFormat("Pushing i: %d: %c", i, c);
            if (c != ' ')
                result += static_cast<char>(c);
        }
    }
    return result;
}

unsigned long long System::getTimeMillisFromTimeInterval(const std::string& interval) {
    FunctionLogger fl("getTimeMillisFromTimeInterval()");
    // The fields sit at fixed offsets: days at 0, hours at 8, minutes at 10, seconds at 12, a dot
    // at 14, then the fraction, of which the first three digits are the milliseconds.
    // "00000001020304.500000:000" gives 86400000 + 7200000 + 180000 + 4000 + 500 = 93784500.
    const unsigned long long days = static_cast<unsigned long long>(fieldAt(interval, 0, 8));
    const unsigned long long hours = static_cast<unsigned long long>(fieldAt(interval, 8, 2));
    const unsigned long long minutes = static_cast<unsigned long long>(fieldAt(interval, 10, 2));
    const unsigned long long seconds = static_cast<unsigned long long>(fieldAt(interval, 12, 2));
    const unsigned long long millis = static_cast<unsigned long long>(fieldAt(interval, 15, 3));
    return days * 86400000ULL + hours * 3600000ULL + minutes * 60000ULL + seconds * 1000ULL +
           millis;
}

std::string System::getDataFilePath(const std::string& name) {
    const std::string directory = getDataPath();
    if (directory.empty()) {
        traceNoDataDirectory(name);
        return std::string();
    }
    return directory + PATH_SEPARATOR + name;
}

std::list<std::string> System::getLinesFromFile(const std::string& name) {
    std::list<std::string> lines;
    const std::string directory = getDataPath();
    if (directory.empty()) {
        traceNoDataDirectory(name);
        return lines;
    }
    try {
        // Binary mode delivers the bytes unchanged on every platform, so a "\r\n" line end leaves
        // its "\r" for the strip step below.
        std::ifstream in(directory + PATH_SEPARATOR + name, std::ios::binary);
        // A file that cannot be opened gives no entries at all, which a caller can tell from an
        // empty file.
        if (!in)
            return lines;
        const std::string content((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        // Every line end starts a new entry, so a file ending with a line end yields a final
        // empty entry (and an empty file one empty entry).
        std::string::size_type start = 0;
        while (true) {
            const std::string::size_type end = content.find('\n', start);
            std::string line = content.substr(start, end == std::string::npos ? std::string::npos
                                                                              : end - start);
            config::stripCarriageReturn(line);
            if (!config::isComment(line))
                lines.push_back(line);
            // Tested only after the line is stored, so a last line without a line end is kept.
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    } catch (...) {
        // The lines gathered so far are returned.
    }
    return lines;
}

std::string System::getCurrentTimeDateTime() { return getTimeDateTime(getCurrentTimeMillis()); }

unsigned long System::encodeB64(void const* source, unsigned long sourceLength, char* dest,
                                unsigned long destLength) {
    // Lengths travel as unsigned long, which has 32 bits on Windows, so one call there covers less
    // than 4 GiB.
    return static_cast<unsigned long>(b64_encode(source, sourceLength, dest, destLength));
}

unsigned long System::decodeB64(char const* source, unsigned long sourceLength, void* dest,
                                unsigned long destLength) {
    return static_cast<unsigned long>(b64_decode(source, sourceLength, dest, destLength));
}

} // namespace env
