/*
 * Finds a catalogue line by key and formats the rest of it with arguments whose kinds were
 * recorded when they were wrapped. getStringImpl opens and scans the file on each call, then hands
 * the format to formatChecked, which walks it one conversion at a time and gives each to snprintf
 * on its own, once its argument is known to fit. Nothing is kept between calls. Failures come back
 * as text: empty when no line can be read, the key when the format is refused.
 */
#include "env/LocalizedStrings.h"

#include "env/ConfigLine.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace env::i18n {

namespace {

// Size of the catalogue's result buffer: 1023 characters and the terminating zero.
const std::size_t RESULT_SIZE = 1024;

// Length modifiers as an entry writes them. They narrow a value or rule a conversion out but are
// not passed on: snprintf gets "ll" for the integer conversions, whatever stood in the entry.
enum class Length { NONE, HH, H, L, LL, BIG_L, J, Z, T };

// Signedness need not match the conversion: %d takes an unsigned argument and %u a signed one.
bool isIntegerArg(const FormatArg& arg) {
    return arg.kind() == FormatArg::SIGNED || arg.kind() == FormatArg::UNSIGNED;
}

// Reads a decimal field of a width or precision; false when it exceeds `limit`.
bool readNumber(const std::string& format, std::size_t& i, std::size_t limit) {
    unsigned long value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = value * 10 + static_cast<unsigned long>(format[i] - '0');
        // Tested after each digit, so a long run of digits cannot overflow the value: with limit
        // 1024, "99999" is refused at 9999.
        if (value > limit)
            return false;
        ++i;
    }
    // Also reached with no digit read and i unmoved, so a missing width and the bare "." of "%.f"
    // pass.
    return true;
}

// Narrows as the modifier asks, then widens again because the value is passed as "ll": 300 under
// %hhd becomes 44. Without a modifier the whole 64-bit value is kept.
long long truncateSigned(long long value, Length length) {
    switch (length) {
    case Length::HH:
        return static_cast<signed char>(value);
    case Length::H:
        return static_cast<short>(value);
    default:
        return value;
    }
}

// A signed -1 gives ffffffff under %x but ffffffffffffffff under %lx; an unsigned argument keeps
// its 64 bits in both.
unsigned long long truncateUnsigned(const FormatArg& arg, Length length) {
    unsigned long long value = arg.asUnsigned();
    switch (length) {
    case Length::HH:
        return static_cast<unsigned char>(value);
    case Length::H:
        return static_cast<unsigned short>(value);
    case Length::NONE:
        // An int-sized conversion of a negative value prints as its 32-bit pattern.
        return arg.kind() == FormatArg::SIGNED ? static_cast<unsigned int>(value) : value;
    default:
        return value;
    }
}

} // namespace

bool LocalizedStrings::formatChecked(const std::string& format, const FormatArg* args,
                                     std::size_t count, std::size_t limit, std::string& out) {
    out.clear();
    // A limit of 0 leaves no room for a terminator, and limit - 1 below would wrap around.
    if (limit == 0)
        return false;
    std::vector<char> chunk(limit);
    std::size_t next = 0;  // next argument
    std::string text;

    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            text += '%';
            i = j;
            continue;
        }
        // Rebuilt conversion: flags, width, precision, then our own length and conversion.
        std::string conversionText = "%";
        while (j < format.size() && std::strchr("-+ #0'", format[j]) != nullptr)
            conversionText += format[j++];
        // A width or precision: "*" takes the next argument (an integer within the limit),
        // otherwise the digits stand in the text.
        auto readField = [&](int& starValue, bool& hasStar) {
            if (j < format.size() && format[j] == '*') {
                if (next >= count || !isIntegerArg(args[next]))
                    return false;
                const long long v = args[next++].asSigned();
                // Bounded on both sides so that the cast to int keeps the value. Negative values
                // stay allowed, since printf reads them as a left-justified width or an absent
                // precision.
                if (v > static_cast<long long>(limit) || v < -static_cast<long long>(limit))
                    return false;
                starValue = static_cast<int>(v);
                hasStar = true;
                conversionText += '*';
                ++j;
                return true;
            }
            const std::size_t start = j;
            if (!readNumber(format, j, limit))
                return false;
            conversionText += format.substr(start, j - start);
            return true;
        };
        int starWidth = 0;
        bool hasStarWidth = false;
        // Width, precision and value must be read in this order, because each "*" takes an
        // argument ahead of the value: "%*d" with 5 and 42 uses 5 as the width and prints 42
        // padded to five characters.
        if (!readField(starWidth, hasStarWidth))
            return false;
        // Positional arguments ("%1$d") are not supported.
        if (!hasStarWidth && j < format.size() && format[j] == '$')
            return false;
        int starPrecision = 0;
        bool hasStarPrecision = false;
        if (j < format.size() && format[j] == '.') {
            conversionText += format[j++];
            if (!readField(starPrecision, hasStarPrecision))
                return false;
        }
        Length length = Length::NONE;
        if (j < format.size()) {
            switch (format[j]) {
            case 'h':
                length = (j + 1 < format.size() && format[j + 1] == 'h') ? Length::HH : Length::H;
                break;
            case 'l':
                length = (j + 1 < format.size() && format[j + 1] == 'l') ? Length::LL : Length::L;
                break;
            case 'q':
                length = Length::LL;
                break;
            case 'L':
                length = Length::BIG_L;
                break;
            case 'j':
                length = Length::J;
                break;
            case 'z':
                length = Length::Z;
                break;
            case 't':
                length = Length::T;
                break;
            default:
                break;
            }
            // "q" also yields LL but is a single character, hence the test for 'l': "%lld" moves
            // on by two, "%qd" by one.
            if (length == Length::HH || (length == Length::LL && format[j] == 'l'))
                j += 2;
            else if (length != Length::NONE)
                j += 1;
        }
        if (j >= format.size())
            return false;  // a conversion cut off by the end of the entry
        const char conversion = format[j];
        // Leaves i on the conversion character, so the loop's own increment continues just behind
        // it.
        i = j;

        int written = 0;
        // The type of value must agree with fullConversion, as snprintf cannot check it; each case
        // below pairs the two. Star values go first, in printf's order. The count returned is the
        // full length, which can exceed what fitted in chunk.
        auto emit = [&](auto value, const std::string& fullConversion) {
            if (hasStarWidth && hasStarPrecision)
                written = std::snprintf(chunk.data(), limit, fullConversion.c_str(), starWidth,
                                        starPrecision, value);
            else if (hasStarWidth)
                written = std::snprintf(chunk.data(), limit, fullConversion.c_str(), starWidth, value);
            else if (hasStarPrecision)
                written = std::snprintf(chunk.data(), limit, fullConversion.c_str(), starPrecision, value);
            else
                written = std::snprintf(chunk.data(), limit, fullConversion.c_str(), value);
        };

        // The cases below read args[next], so this test has to come first. %n takes no value and
        // goes on to the default case, which refuses it.
        if (next >= count && conversion != 'n')
            return false;  // more conversions than arguments
        switch (conversion) {
        case 'd':
        case 'i':
            if (!isIntegerArg(args[next]) || length == Length::BIG_L)
                return false;
            // For example, "%5hhd" with 300 calls snprintf with "%5lld" and 44.
            emit(truncateSigned(args[next++].asSigned(), length), conversionText + "ll" + conversion);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            if (!isIntegerArg(args[next]) || length == Length::BIG_L)
                return false;
            emit(truncateUnsigned(args[next], length), conversionText + "ll" + conversion);
            ++next;
            break;
        case 'c':
            if (!isIntegerArg(args[next]) || length != Length::NONE)
                return false;
            emit(static_cast<int>(args[next++].asSigned()), conversionText + 'c');
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // "l" changes nothing for a floating conversion, but "L" would make snprintf expect a
            // long double where a double is passed.
            if (args[next].kind() != FormatArg::FLOATING ||
                (length != Length::NONE && length != Length::L))
                return false;
            emit(args[next++].asFloating(), conversionText + conversion);
            break;
        case 's': {
            if (args[next].kind() != FormatArg::STRING || length != Length::NONE)
                return false;
            const char* value = args[next++].asString();
            // A null pointer under %s is undefined in printf, so a fixed text takes its place.
            emit(value != nullptr ? value : "(null)", conversionText + 's');
            break;
        }
        case 'p':
            if (args[next].kind() != FormatArg::POINTER || length != Length::NONE)
                return false;
            emit(args[next++].asPointer(), conversionText + 'p');
            break;
        default:
            // %n would write through an argument; anything else is not a conversion we know.
            return false;
        }
        if (written < 0)
            return false;
        // Once the result is full, the remaining conversions are still checked against their
        // arguments, but add nothing.
        if (text.size() < limit - 1)
            text.append(chunk.data(),
                        std::min<std::size_t>(static_cast<std::size_t>(written), limit - 1));
    }
    if (next != count)
        return false;  // fewer conversions than arguments
    // Literal text is added without a bound and the last chunk may overshoot, so the cut is made
    // here: 1020 characters plus a chunk of 10 end as 1023 for a limit of 1024.
    if (text.size() > limit - 1)
        text.resize(limit - 1);
    // The only place that fills out, so a refusal halfway through leaves no partial text behind.
    out = text;
    return true;
}

std::string LocalizedStrings::getStringImpl(const std::string& key, const FormatArg* args,
                                            std::size_t count) {
    // Traces carry the name of the public getString, which callers know.
    const char* const name = "LocalizedStrings::getString";
    try {
        if (System::getDataPath().empty()) {
            Trace::traceError(std::string(name) + " - DATA_DIR is empty, message catalogue not read",
                              "", INTERNAL);
            return std::string();
        }
        const std::string path = TraceImpl::getResourceFile();
        std::ifstream in(path);
        if (!in) {
            Trace::traceDebugFormat("%s: LocalizedStrings failed to open resource file! filename = %s",
                                    name, path.c_str());
            return std::string();
        }
        std::string line;
        bool found = false;
        while (std::getline(in, line)) {
            // Otherwise the carriage return would end up as the last character of the message.
            config::stripCarriageReturn(line);
            // The first matching line wins; a later one with the same key is not reached. For
            // "ERR_1=Drive %d failed" and key "ERR_1", the format starts at index 6, behind the
            // "=".
            if (line.compare(0, key.size(), key) == 0) {
                found = true;
                break;
            }
        }
        if (!found)
            return std::string();
        // The format is the line without the key and one more character (the "=").
        const std::string format = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        std::string result;
        // A line holding just the key has an empty format: it yields an empty text without
        // arguments, and the key when there are some.
        if (!formatChecked(format, args, count, RESULT_SIZE, result)) {
            Trace::traceErrorFormat("%s: catalogue entry for %s does not fit its arguments, "
                                    "using the key as the text",
                                    name, key.c_str());
            return key;
        }
        return result;
    } catch (...) {
        // Any exception, such as a failed allocation, ends here, so the caller gets the same empty
        // text as for a key that was not found.
        return std::string();
    }
}

} // namespace env::i18n
