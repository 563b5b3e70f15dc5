// Base64 (RFC 4648 section 4) over caller buffers.

#include "env/b64.h"

#include "env/Base64.h"

#include <cstring>

namespace {

const char* const ALPHABET = env::BASE64_ALPHABET;
const char PAD = env::BASE64_PAD;

struct ErrorString {
    B64_RC code;
    const char* text;
    size_t length;
};

#define B64_ERROR_ROW(code, text) {code, text, sizeof(text) - 1}
const ErrorString ERROR_STRINGS[] = {
    B64_ERROR_ROW(B64_RC_OK, "Operation was successful"),
    B64_ERROR_ROW(B64_RC_INSUFFICIENT_BUFFER, "The given translation buffer was not of sufficient size"),
    B64_ERROR_ROW(B64_RC_TRUNCATED_INPUT,
                  "The input did not represent a fully formed stream of octet couplings"),
    B64_ERROR_ROW(B64_RC_DATA_ERROR, "Invalid data"),
};
#undef B64_ERROR_ROW
const size_t NUM_ERROR_STRINGS = sizeof(ERROR_STRINGS) / sizeof(ERROR_STRINGS[0]);

// Value of an alphabet character, -1 otherwise.
int symbolValue(unsigned char c) { return env::base64SymbolValue(c); }

size_t b64_encode_(unsigned char const* src, size_t srcSize, char* dest, size_t destLen,
                   unsigned lineLen, B64_RC* rc) {
    size_t size = 4 * ((srcSize + 2) / 3);
    if (lineLen > 0 && size > 0)
        size += 2 * ((size + lineLen - 1) / lineLen - 1);
    *rc = B64_RC_OK;
    if (dest == nullptr)
        return size;
    if (destLen < size) {
        *rc = B64_RC_INSUFFICIENT_BUFFER;
        return 0;
    }
    char* out = dest;
    size_t onLine = 0;
    auto put = [&](char c) {
        // Breaks only between groups and only when more output follows (callers put whole groups).
        if (lineLen > 0 && onLine == lineLen) {
            *out++ = '\r';
            *out++ = '\n';
            onLine = 0;
        }
        *out++ = c;
        ++onLine;
    };
    size_t i = 0;
    for (; i + 3 <= srcSize; i += 3) {
        const unsigned long group = (static_cast<unsigned long>(src[i]) << 16) |
                                    (static_cast<unsigned long>(src[i + 1]) << 8) | src[i + 2];
        put(ALPHABET[(group >> 18) & 0x3f]);
        put(ALPHABET[(group >> 12) & 0x3f]);
        put(ALPHABET[(group >> 6) & 0x3f]);
        put(ALPHABET[group & 0x3f]);
    }
    const size_t left = srcSize - i;
    if (left == 1) {
        const unsigned long group = static_cast<unsigned long>(src[i]) << 16;
        put(ALPHABET[(group >> 18) & 0x3f]);
        put(ALPHABET[(group >> 12) & 0x3f]);
        put(PAD);
        put(PAD);
    } else if (left == 2) {
        const unsigned long group =
            (static_cast<unsigned long>(src[i]) << 16) | (static_cast<unsigned long>(src[i + 1]) << 8);
        put(ALPHABET[(group >> 18) & 0x3f]);
        put(ALPHABET[(group >> 12) & 0x3f]);
        put(ALPHABET[(group >> 6) & 0x3f]);
        put(PAD);
    }
    return size;
}

size_t b64_decode_(char const* src, size_t srcLen, unsigned char* dest, size_t destSize,
                   unsigned flags, char const** badChar, B64_RC* rc) {
    const size_t size = 3 * ((srcLen + 3) / 4);
    *rc = B64_RC_OK;
    *badChar = nullptr;
    if (dest == nullptr)
        return size;
    if (destSize < size) {
        *rc = B64_RC_INSUFFICIENT_BUFFER;
        return 0;
    }
    unsigned char* out = dest;
    unsigned long group = 0;
    int symbols = 0;
    int pads = 0;
    for (size_t i = 0; i < srcLen; ++i) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        const int value = symbolValue(c);
        if (value >= 0) {
            group = (group << 6) | static_cast<unsigned long>(value);
            pads = 0;
        } else if (c == PAD) {
            group <<= 6;
            ++pads;
        } else if (c == '\r' || c == '\n') {
            continue;
        } else if (c == 8 || c == 9 || c == 11 || c == ' ') {
            if (flags & B64_F_STOP_ON_BAD_CHAR) {
                *rc = B64_RC_DATA_ERROR;
                *badChar = src + i;
                return 0;
            }
            continue;
        } else {
            if (flags & B64_F_STOP_ON_UNKNOWN_CHAR) {
                *rc = B64_RC_DATA_ERROR;
                *badChar = src + i;
                return 0;
            }
            continue;
        }
        if (++symbols < 4)
            continue;
        // Two pads leave one byte, one pad two; any other count (none, or a malformed three or
        // four) gives all three bytes of the group.
        *out++ = static_cast<unsigned char>((group >> 16) & 0xff);
        if (pads != 2)
            *out++ = static_cast<unsigned char>((group >> 8) & 0xff);
        if (pads != 2 && pads != 1)
            *out++ = static_cast<unsigned char>(group & 0xff);
        group = 0;
        symbols = 0;
        if (pads != 0)
            break;  // a padded group ends the stream
    }
    // Symbols of an incomplete last group are dropped.
    return static_cast<size_t>(out - dest);
}

const ErrorString* b64_LookupCodeA_(B64_RC code) {
    const int index = static_cast<int>(code);
    if (index >= 0 && static_cast<size_t>(index) < NUM_ERROR_STRINGS &&
        ERROR_STRINGS[index].code == code)
        return &ERROR_STRINGS[index];
    for (const ErrorString& row : ERROR_STRINGS)
        if (row.code == code)
            return &row;
    return nullptr;
}

const char* b64_LookupErrorStringA_(B64_RC code, size_t* length) {
    const ErrorString* row = b64_LookupCodeA_(code);
    *length = row != nullptr ? row->length : 0;
    return row != nullptr ? row->text : "";
}

} // namespace

extern "C" {

size_t b64_encode(void const* src, size_t srcSize, char* dest, size_t destLen) {
    B64_RC rc;
    return b64_encode_(static_cast<unsigned char const*>(src), srcSize, dest, destLen, 0, &rc);
}

size_t b64_encode2(void const* src, size_t srcSize, char* dest, size_t destLen, unsigned flags,
                   int lineLen, B64_RC* rc) {
    B64_RC localRc;
    if (rc == nullptr)
        rc = &localRc;
    unsigned length = 0;
    switch (flags & 0x0f) {
    case B64_F_LINE_LEN_USE_PARAM:
        length = lineLen < 0 ? 64u : static_cast<unsigned>(lineLen);
        break;
    case B64_F_LINE_LEN_INFINITE:
        length = 0;
        break;
    case B64_F_LINE_LEN_64:
        length = 64;
        break;
    case B64_F_LINE_LEN_76:
        length = 76;
        break;
    default:
        // Selectors 4 to 15 are not defined.
        *rc = B64_RC_DATA_ERROR;
        return 0;
    }
    if (length % 4 != 0) {
        // A break inside a group would corrupt the text.
        *rc = B64_RC_DATA_ERROR;
        return 0;
    }
    return b64_encode_(static_cast<unsigned char const*>(src), srcSize, dest, destLen, length, rc);
}

size_t b64_decode(char const* src, size_t srcLen, void* dest, size_t destSize) {
    B64_RC rc;
    char const* badChar;
    return b64_decode_(src, srcLen, static_cast<unsigned char*>(dest), destSize, 0, &badChar, &rc);
}

size_t b64_decode2(char const* src, size_t srcLen, void* dest, size_t destSize, unsigned flags,
                   char const** badChar, B64_RC* rc) {
    B64_RC localRc;
    char const* localBadChar;
    return b64_decode_(src, srcLen, static_cast<unsigned char*>(dest), destSize, flags,
                       badChar != nullptr ? badChar : &localBadChar, rc != nullptr ? rc : &localRc);
}

char const* b64_getErrorString(B64_RC code) {
    size_t length;
    return b64_LookupErrorStringA_(code, &length);
}

size_t b64_getErrorStringLength(B64_RC code) {
    size_t length;
    b64_LookupErrorStringA_(code, &length);
    return length;
}

} // extern "C"
