// Portable services of env::System: texts, numbers, CIM intervals and datetimes, Base64.
// The host-specific ones (clock, configuration files, libraries, system log) are in env/linux.

#include "env/System.h"

#include "env/FunctionLogger.h"
#include "env/b64.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace env {

namespace {

// atoi of `length` characters at `pos`; characters past the end of the text count as absent.
int fieldAt(const std::string& text, std::string::size_type pos, std::string::size_type length) {
    if (pos >= text.size())
        return 0;
    return std::atoi(text.substr(pos, length).c_str());
}

} // namespace

std::vector<std::string> System::tokenize(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    std::string token;
    bool inQuotes = false;
    auto flush = [&]() {
        if (!token.empty() && delimiters.find(token[0]) == std::string::npos)
            tokens.push_back(token);
        token.clear();
    };
    for (char c : text) {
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

int System::stringToInt(const std::string& text) { return std::atoi(text.c_str()); }

long long System::stringToLongLong(const std::string& text) { return std::atoll(text.c_str()); }

unsigned int System::stringToUnsignedInt(const std::string& text) {
    return static_cast<unsigned int>(static_cast<unsigned long long>(std::atoll(text.c_str())));
}

unsigned long long System::stringToUnsignedLongLong(const std::string& text) {
    unsigned long long result = 0;
    unsigned long long place = 1;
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
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (std::isprint(c)) {
            Trace::traceInfoFormat("Pushing i: %d: %c", i, c);
            if (c != ' ')
                result += static_cast<char>(c);
        }
    }
    return result;
}

std::string System::getTimeIntervalFromTimeMillis(unsigned long long ms) {
    const unsigned long long days = ms / 86400000ULL;
    ms %= 86400000ULL;
    const unsigned long long hours = ms / 3600000ULL;
    ms %= 3600000ULL;
    const unsigned long long minutes = ms / 60000ULL;
    ms %= 60000ULL;
    const unsigned long long seconds = ms / 1000ULL;
    ms %= 1000ULL;
    char buffer[DATE_TIME_LENGTH + 16];
    // Days are eight digits in the text; more than 99999999 days widens it rather than wrapping.
    std::snprintf(buffer, sizeof buffer, "%08llu%02d%02d%02d.%06d%c%03d", days,
                  static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
                  static_cast<int>(ms * 1000), ':', 0);
    return buffer;
}

unsigned long long System::getTimeMillisFromTimeInterval(const std::string& interval) {
    FunctionLogger fl("getTimeMillisFromTimeInterval()");
    const unsigned long long days = static_cast<unsigned long long>(fieldAt(interval, 0, 8));
    const unsigned long long hours = static_cast<unsigned long long>(fieldAt(interval, 8, 2));
    const unsigned long long minutes = static_cast<unsigned long long>(fieldAt(interval, 10, 2));
    const unsigned long long seconds = static_cast<unsigned long long>(fieldAt(interval, 12, 2));
    const unsigned long long millis = static_cast<unsigned long long>(fieldAt(interval, 15, 3));
    return days * 86400000ULL + hours * 3600000ULL + minutes * 60000ULL + seconds * 1000ULL +
           millis;
}

std::string System::getCurrentTimeDateTime() { return getTimeDateTime(getCurrentTimeMillis()); }

unsigned long System::encodeB64(void const* source, unsigned long sourceLength, char* dest,
                                unsigned long destLength) {
    return static_cast<unsigned long>(b64_encode(source, sourceLength, dest, destLength));
}

unsigned long System::decodeB64(char const* source, unsigned long sourceLength, void* dest,
                                unsigned long destLength) {
    return static_cast<unsigned long>(b64_decode(source, sourceLength, dest, destLength));
}

} // namespace env
