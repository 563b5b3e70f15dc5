#ifndef FWK_DTYPE_UTILDTYPE_H
#define FWK_DTYPE_UTILDTYPE_H

// Static text conversions of numbers and byte strings used by the OID text form and every dump.
//
// Threads: stateless; safe for concurrent use.

#include <sstream>
#include <string>
#include <vector>

namespace fwk::utl {

class UtilDtype {
public:
    UtilDtype() = delete;

    // Hex: each byte as "%02X", joined by ":". Plain: bytes that isprint accepts as themselves,
    // others as ".". No bytes (or `size` <= 0) gives "".
    static std::string toStr(unsigned char const* data, int size, bool hex);

    // The 32-bit pattern of `value` read as unsigned: "0x%lX" or "%lu" (-1 gives 4294967295).
    static std::string int2str(int value, bool hex);
    // "0x%lX" or "%lu".
    static std::string uint2str(unsigned int value, bool hex);
    // "0x%llX" (64-bit two's complement for negative values) or "%lld".
    static std::string ll2str(long long value, bool hex);
    // "0x%llX" or "%llu".
    static std::string ull2str(unsigned long long value, bool hex);

    // Reads whitespace-separated words until extraction fails and returns them concatenated
    // without separators. The stream is consumed.
    static std::string stringStreamToString(std::stringstream& stream);
    // A copy with every character passed through toupper.
    static std::string toUpper(std::string text);
    // A copy without leading and trailing blanks (the space character only). A text of blanks
    // alone (or empty) comes back unchanged, blanks included.
    static std::string trimStr(std::string const& text);
    // The text, up to its first NUL, read as binary digits (most significant first) in 32-bit
    // wrap-around arithmetic; other characters weigh their difference from '0'. "" gives 0.
    static int binaryTodecimal(std::string text);
    // Splits `text` at any character of `delimiters` outside double quotes (quotes stay in the
    // tokens). With the one-blank delimiter " ", empty tokens are dropped; with any other
    // delimiter text every token is kept, empty ones included.
    static std::vector<std::string> tokenize(std::string text, std::string delimiters);
};

} // namespace fwk::utl

#endif // FWK_DTYPE_UTILDTYPE_H
