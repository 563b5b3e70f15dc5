/*
 * Turns numbers and byte strings into text and does small text jobs: trimming, upper-casing,
 * reading binary digits and splitting. Each function works on its arguments and locals alone, so
 * calls need no order. The signed 32-bit conversion goes through the unsigned one, while the
 * 64-bit ones format for themselves.
 */
#include "fwk/dtype/UtilDtype.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdint>

namespace fwk::utl {

// The bytes 0x41 0x0A give "41:0A" in hex and "A." in plain form.
std::string UtilDtype::toStr(unsigned char const* data, int size, bool hex) {
    std::string result;
    if (data == nullptr || size <= 0)
        return result;
    if (hex) {
        // "AB:CD:..." with upper-case digits, written in place (a formatted print per byte cost
        // more than the rest of writing an object's element).
        static char const digits[] = "0123456789ABCDEF";
        // Two digits per byte and a colon between neighbours: 2 bytes need 2 * 3 - 1 = 5
        // characters. The early return for size <= 0 keeps this from wrapping below zero.
        result.resize(static_cast<std::size_t>(size) * 3 - 1);
        char* out = &result[0];
        for (int i = 0; i < size; ++i) {
            if (i > 0)
                *out++ = ':';
            *out++ = digits[data[i] >> 4];
            *out++ = digits[data[i] & 0x0F];
        }
        return result;
    }
    result.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        result += std::isprint(data[i]) ? static_cast<char>(data[i]) : '.';
    return result;
}

std::string UtilDtype::int2str(int value, bool hex) {
    // The 32-bit pattern read as an unsigned number.
    return uint2str(static_cast<unsigned int>(value), hex);
}

std::string UtilDtype::uint2str(unsigned int value, bool hex) {
    char text[32];
    // The cast to unsigned long matches the l in the format, whatever width that type has on the
    // platform.
    std::snprintf(text, sizeof text, hex ? "0x%lX" : "%lu", static_cast<unsigned long>(value));
    return text;
}

std::string UtilDtype::ll2str(long long value, bool hex) {
    char text[32];
    if (hex) {
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
        return text;
    }
    // Decimal texts are asked for every attribute a provider shows: no format parsing.
    char const* const end = std::to_chars(text, text + sizeof text, value).ptr;
    // The length comes from the returned end pointer, as the buffer holds no terminating zero. The
    // longest value takes 20 characters, so 32 suffice.
    return std::string(text, static_cast<std::size_t>(end - text));
}

std::string UtilDtype::ull2str(unsigned long long value, bool hex) {
    char text[32];
    if (hex) {
        std::snprintf(text, sizeof text, "0x%llX", value);
        return text;
    }
    char const* const end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, static_cast<std::size_t>(end - text));
}

std::string UtilDtype::stringStreamToString(std::stringstream& stream) {
    std::string result;
    std::string word;
    // Extraction skips whitespace of any sort, so "a b" followed by a line feed and "c" becomes
    // "abc".
    while (stream >> word)
        result += word;
    return result;
}

std::string UtilDtype::trimStr(std::string const& text) {
    std::string::size_type const first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return text;
    // For two blanks, "ab" and one blank, first is 2 and the last non-blank is 3, giving length 2.
    // Tabs and line feeds are kept.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string UtilDtype::toUpper(std::string text) {
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

int UtilDtype::binaryTodecimal(std::string text) {
    std::size_t n = text.find('\0');
    if (n == std::string::npos)
        n = text.size();
    // Unsigned arithmetic gives the 32-bit wrap-around without overflow.
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t digit = static_cast<std::uint32_t>(static_cast<int>(text[i]) - '0');
        std::size_t shift = n - 1 - i;
        // Shifting a 32-bit value by 32 or more is undefined, so digits that far left weigh 0.
        // "101" adds 4 + 0 + 1 = 5.
        std::uint32_t weight = shift < 32 ? (static_cast<std::uint32_t>(1) << shift) : 0;
        result += digit * weight;
    }
    return static_cast<int>(result);
}

std::vector<std::string> UtilDtype::tokenize(std::string text, std::string delimiters) {
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    bool const blankOnly = delimiters == " ";
    auto add = [&](std::string const& token) {
        if (!blankOnly) {
            tokens.push_back(token);
        } else if (!token.empty() && delimiters.find(token[0]) == std::string::npos) {
            tokens.push_back(token);
        }
    };
    for (char c : text) {
        // The quote flips the state before the delimiter test. An unclosed quote therefore pulls
        // the rest of the text into one token.
        if (c == '"')
            quoted = !quoted;
        if (delimiters.find(c) == std::string::npos || quoted) {
            current += c;
        } else {
            add(current);
            current.clear();
        }
    }
    // The last token has no delimiter after it. Splitting "a," at "," gives "a" and "", and an
    // empty text gives one empty token, or none with the blank delimiter.
    add(current);
    return tokens;
}

} // namespace fwk::utl
