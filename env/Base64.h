#ifndef ENV_BASE64_H
#define ENV_BASE64_H

// The base64 alphabet (RFC 4648 section 4), written once for every base64 reader and writer: the
// buffer codec in b64.h and the XML tool. How each frames its text (line breaks, blanks,
// padding, errors) stays its own. Constants only: any thread.

namespace env {

inline constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char BASE64_PAD = '=';

// The value (0 to 63) of alphabet character `c`; -1 for any other character, the pad included.
constexpr int base64SymbolValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

static_assert(base64SymbolValue('A') == 0 && base64SymbolValue('z') == 51 && base64SymbolValue('/') == 63 &&
                  base64SymbolValue('=') == -1 && BASE64_ALPHABET[62] == '+',
              "base64 alphabet");

} // namespace env

#endif // ENV_BASE64_H
