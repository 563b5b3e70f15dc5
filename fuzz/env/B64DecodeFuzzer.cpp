// Base64 decoding of arbitrary text with every flag combination, and the encode/decode round trip.

#include "env/b64.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// The first byte picks the modes; the bytes after it are decoded as text, then the whole input,
// first byte included, is encoded and decoded back. Both halves size their buffers with a
// null-destination call first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // Bits 0 and 1 choose the decode flags, bits 2 and 3 the line mode below: 0x07 sets both flags
    // and gives lineFlags 1.
    const unsigned flags = (data[0] & 1u ? B64_F_STOP_ON_UNKNOWN_CHAR : 0u) |
                           (data[0] & 2u ? B64_F_STOP_ON_BAD_CHAR : 0u);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    const size_t needed = b64_decode(text, length, nullptr, 0);
    std::vector<unsigned char> out(needed);
    B64_RC rc = B64_RC_OK;
    const char* bad = nullptr;
    const size_t n = b64_decode2(text, length, out.data(), out.size(), flags, &bad, &rc);
    if (n > needed)
        std::abort();
    // A reported position must point into the text; with length 0 any non-null pointer aborts.
    if (bad != nullptr && (bad < text || bad >= text + length))
        std::abort();

    // Any bytes encode and decode back to themselves, with and without line breaks.
    const unsigned lineFlags = (data[0] >> 2) % 4;
    const size_t encodedSize = b64_encode2(data, size, nullptr, 0, lineFlags, 0, &rc);
    std::vector<char> encoded(encodedSize);
    if (b64_encode2(data, size, encoded.data(), encoded.size(), lineFlags, 0, &rc) != encodedSize)
        std::abort();
    std::vector<unsigned char> back(b64_decode(encoded.data(), encoded.size(), nullptr, 0));
    const size_t decoded = b64_decode(encoded.data(), encoded.size(), back.data(), back.size());
    if (decoded != size || std::memcmp(back.data(), data, size) != 0)
        std::abort();
    return 0;
}
