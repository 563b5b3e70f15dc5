// Catalogue formats read from a file, checked against a fixed set of arguments of every kind.

#include "env/LocalizedStrings.h"
#include "fuzz/env/FuzzPaths.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzenv::usePrivatePaths();
    if (size == 0)
        return 0;
    using env::i18n::FormatArg;
    static const int anInt = -42;
    const FormatArg all[] = {FormatArg(anInt), FormatArg(7u), FormatArg(2.5), FormatArg("text"),
                             FormatArg(static_cast<const void*>(&anInt)), FormatArg(123456789LL)};
    // The first byte picks how many of the arguments are given.
    const std::size_t count = data[0] % 7;
    const std::string format(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string out;
    if (env::i18n::LocalizedStrings::formatChecked(format, all, count, 1024, out) && out.size() > 1023)
        std::abort();
    return 0;
}
