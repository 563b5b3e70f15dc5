#ifndef ENV_HEX_H
#define ENV_HEX_H

// Hexadecimal digits, read in one place. What a caller does with a character that is no digit
// (stop, count it as 0, refuse the text) is the caller's own rule; this only tells the value.
// Constant functions: any thread.

namespace env {

// The value of hexadecimal digit `c` ("0"-"9", "a"-"f", "A"-"F"), or -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static_assert(hexDigitValue('7') == 7 && hexDigitValue('b') == 11 && hexDigitValue('F') == 15 &&
                  hexDigitValue('g') == -1 && hexDigitValue(':') == -1,
              "hex digits");

} // namespace env

#endif // ENV_HEX_H
