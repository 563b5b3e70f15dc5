// Fuzz target of the trap description reader and the trap mapping: the input up to its first zero
// byte is a trap description text, read into the pools of both controller lines; the rest, repeated
// over a 268-byte event record, is mapped for both lines. Whatever the text and the record hold,
// the mapping stays within its arrays, and an "IndicationOIDs" it adds has 42 entries or none.

#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"
#include "fuzz/env/FuzzPaths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

using cim::prov::smi13::dod::indications::CEventInfo;
using cim::prov::smi13::dod::indications::DodAlertIndicationProvider;

fuzzenv::PrivatePaths paths;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkOids(const cim::adap::CimPropertyMap& properties) {
    auto const oids = properties.find("IndicationOIDs");
    if (oids != properties.end() && !oids->second.isNul())
        check(oids->second.getValueCollection().size() == 42);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    auto const* end = data + size;
    auto const* zero = std::find(data, end, uint8_t{0});
    std::string const text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(zero - data));
    DodAlertIndicationProvider::resetTrapPoolsForTesting();
    for (bool ir : {false, true}) {
        std::istringstream file(text);
        DodAlertIndicationProvider::readTrapDescriptions(file, ir);
    }
    _VK_EVENT_DETAIL_T record;
    std::memset(&record, 0, sizeof record);
    if (zero != end && zero + 1 != end) {
        auto const* bytes = zero + 1;
        std::size_t const length = static_cast<std::size_t>(end - bytes);
        auto* area = reinterpret_cast<unsigned char*>(&record);
        for (std::size_t at = 0; at < sizeof record; at += length)
            std::memcpy(area + at, bytes, std::min(length, sizeof record - at));
    }
    CEventInfo info;
    std::memset(&info, 0, sizeof info);
    if (DodAlertIndicationProvider::processEventSNMPTrap(&record, info) != 0)
        info.m_NumTrapVars = static_cast<int32_t>(record.evtDetail.argType);  // a count the record did not fill
    check(std::strlen(info.m_szDescription) < sizeof info.m_szDescription);
    cim::adap::CimPropertyMap properties;
    DodAlertIndicationProvider::handleSNMPTrap(properties, &info);
    checkOids(properties);
    properties.clear();
    DodAlertIndicationProvider::handleSNMPTrapforIr(properties, &info);
    checkOids(properties);
    // The pools live for the process; the target leaves none behind an input.
    DodAlertIndicationProvider::resetTrapPoolsForTesting();
    return 0;
}
