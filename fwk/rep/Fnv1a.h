#ifndef FWK_REP_FNV1A_H
#define FWK_REP_FNV1A_H

// FNV-1a hash of a byte range for the repository's hash maps (never persisted). The constants are
// those of the width of std::size_t, so that none is cut to fit: on 64-bit builds the repository's
// long-standing offset basis (the maps' iteration order, which some outputs follow, stays as it
// was) and the 64-bit prime; where size_t has 32 bits (i686) the 32-bit basis and prime.
//
// Threads: a pure function.

#include <cstddef>
#include <cstdint>

namespace fwk::rep {

inline std::size_t fnv1a(unsigned char const* bytes, std::size_t length) {
    constexpr bool WIDE = sizeof(std::size_t) >= sizeof(std::uint64_t);
    constexpr std::size_t OFFSET_BASIS =
        WIDE ? static_cast<std::size_t>(1469598103934665603ULL) : static_cast<std::size_t>(2166136261UL);
    constexpr std::size_t PRIME =
        WIDE ? static_cast<std::size_t>(1099511628211ULL) : static_cast<std::size_t>(16777619UL);
    std::size_t hash = OFFSET_BASIS;
    for (std::size_t i = 0; bytes != nullptr && i < length; ++i) {
        hash ^= bytes[i];
        hash *= PRIME;
    }
    return hash;
}

} // namespace fwk::rep

#endif // FWK_REP_FNV1A_H
