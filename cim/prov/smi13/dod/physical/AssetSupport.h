#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_ASSETSUPPORT_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_ASSETSUPPORT_H

// What the card, chip and product classes share: the controller attributes they read, the one
// conversion of a manufacturing record's date into a CIM datetime, the adapter display name, the
// chip model table, and the product names "<vendor> <class word>_<SAS>_<n>..." with their
// reading back.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"  // enclattr: the enclosure attribute ids

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::physical {

// The key of a class named by one property read whole (a SAS address, a product name): a path
// without it fails as reading a null value fails (code 1); any text is looked up as it is.
inline cim::prov::kit::KeyCodec wholeTextKey(const char* property) {
    return {property, cim::prov::kit::KeyForm::TEXT, nullptr,
            {nullptr, env::TRACE_OFF, cim::prov::kit::EMPTY_LIST, cim::prov::kit::WITHOUT_PATH,
             cim::prov::kit::AbsentKey::FAILS}};
}

// The stored manufacture year (0 to 127) counts years since 1980, the base of the packed date
// word it comes from.
inline constexpr long long MANUFACTURE_YEAR_BASE = 1980;

// The calendar year of a stored manufacture year.
long long calendarYear(long long storedYear);

// The CIM datetime of local midnight of `day`.`month`.`year` (a calendar year; month 1 is
// January; fields out of range roll over as the calendar rolls them). Nothing, after the DEBUG
// trace "<context> - manufacture date cannot be converted", when the calendar cannot convert the
// date or it falls before 1970 (no unsigned millisecond count stands for it).
std::optional<std::string> manufactureDate(long long year, long long month, long long day, const char* context);

// "<OEM> <adapterWord>", then " <serial>" unless the serial is exactly "none".
std::string adapterName(const char* adapterWord, const std::string& serial);

// The first `count` characters of `text` (the whole text when it is shorter).
std::string firstChars(const std::string& text, std::size_t count);

// The chip model of a controller's PCI device id; "UNKNOWN" for an id the table lacks.
const char* chipModel(long long pciDeviceId);

// A product's name: "<vendor> <classWord>_<sas>" and "_<n>" for each number.
std::string productName(const char* classWord, const std::string& sas, std::initializer_list<long long> numbers);

// A product name read back: the text after its first "_" (the one that follows the class word)
// split at the next `parts` - 1 "_"; the last part keeps what follows. Nothing when the text has
// fewer "_" than that.
std::optional<std::vector<std::string>> productNameParts(const std::string& name, std::size_t parts);

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_ASSETSUPPORT_H
