// CIM datetime and interval texts from arbitrary input.

#include "env/System.h"
#include "fuzz/env/FuzzPaths.h"

#include <cstdint>
#include <string>

// Hands the whole input, embedded NUL bytes included, to four env::System text functions and drops
// their results, so a failure shows as a crash or escaping exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzenv::usePrivatePaths();
    const std::string text(reinterpret_cast<const char*>(data), size);
    env::System::cimStrTime2Uint64Time(text);
    env::System::getTimeMillisFromTimeInterval(text);
    env::System::tokenize(text, "+-:.");
    env::System::stringToUnsignedLongLong(text);
    return 0;
}
