// Fuzz target of the object-path parser: any text either fails with a CimException or gives a
// path whose text form parses again to the same text form (and to an equal path by comparison,
// key texts included). Also exercises the backslash conversion and the verbose text form.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "fuzz/env/FuzzPaths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

fuzzenv::PrivatePaths paths;

[[noreturn]] void mismatch(const std::string& input, const std::string& first, const std::string& second) {
    std::fprintf(stderr, "round trip differs\n input: %s\n first: %s\nsecond: %s\n", input.c_str(),
                 first.c_str(), second.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    (void)cim::adap::CimObjectPath::backslashConvert(text);
    cim::adap::CimObjectPath path;
    try {
        path = cim::adap::CimObjectPath(text);
    } catch (cim::adap::CimException&) {
        return 0;
    }
    std::string const first = path.toStr(false);
    (void)path.toStr(true);
    cim::adap::CimObjectPath again;
    try {
        again = cim::adap::CimObjectPath(first);
    } catch (cim::adap::CimException& e) {
        mismatch(text, first, "parse failed: " + e.getErrorString());
    }
    std::string const second = again.toStr(false);
    if (second != first)
        mismatch(text, first, second);
    for (auto const& key : path.getKeys())
        if (again.getKey(key.first).getValue() != key.second.getValue())
            mismatch(text, first, second);
    if (again.getKeys().size() != path.getKeys().size())
        mismatch(text, first, second);
    return 0;
}
