#include "cim/prov/smi13/dod/physical/AssetSupport.h"

#include "env/Constants.h"
#include "env/System.h"
#include "env/Trace.h"

#include <algorithm>
#include <iterator>

namespace cim::prov::smi13::dod::physical {

namespace {

struct ChipModelRow {
    long long pciDeviceId;
    const char* model;
};

// The chip behind each PCI device id, in id order.
constexpr ChipModelRow CHIP_MODELS[] = {
    {0x50, "RQC5032"},   {0x54, "RQC5036"},   {0x56, "RQC5032E"},  {0x58, "RQC5036E"},  {0x5A, "RQC5034E"},
    {0x5C, "RQC5032A"},  {0x5E, "RQC5034"},   {0x62, "RQC5046"},   {0x64, "RQC6114_1"}, {0x65, "RQC6114_2"},
    {0x6E, "RQC6306_3"}, {0x70, "RQC6002"},   {0x72, "RQC6006"},   {0x74, "RQC6106_1"}, {0x76, "RQC6106_2"},
    {0x77, "RQC6106_3"}, {0x7E, "Tidelane"},  {0x80, "RQC6206_1"}, {0x81, "RQC6206_2"}, {0x82, "RQC6206_3"},
    {0x83, "RQC6206_4"}, {0x84, "RQC6206_5"}, {0x85, "RQC6206_6"}, {0x86, "RQC6306_1"}, {0x87, "RQC6306_2"},
    {0x90, "RQC7106_1"}, {0x91, "RQC7106_2"}, {0x94, "RQC7106_5"}, {0x95, "RQC7106_6"}, {0x96, "RQC7002"},
    {0x97, "RQC7006"},
};
static_assert(std::size(CHIP_MODELS) == 31, "the chip model table has 31 rows");

} // namespace

long long calendarYear(long long storedYear) { return MANUFACTURE_YEAR_BASE + storedYear; }

std::optional<std::string> manufactureDate(long long year, long long month, long long day, const char* context) {
    // Months out of range roll into the years here, as the calendar would roll them, so that the
    // month handed on is always one of the twelve; days roll over in the calendar itself.
    long long const monthIndex = month - 1;
    long long const carry = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    long long const rolledYear = year + carry;
    long long const rolledMonth = monthIndex - carry * 12;
    // The calendar takes int fields; a value it cannot hold is no date.
    if (rolledYear >= 1900 && rolledYear <= 100000 && day >= 0 && day <= 100000) {
        unsigned long long const millis =
            env::System::getTimeMillis(static_cast<unsigned>(rolledYear), static_cast<env::Month>(rolledMonth),
                                       static_cast<unsigned>(day), 0, 0, 0, 0);
        // A failed conversion (-1 seconds) and a date before 1970 both come back negative.
        if (static_cast<long long>(millis) >= 0)
            return env::System::getTimeDateTime(millis);
    }
    env::Trace::traceDebugFormat("%s - manufacture date cannot be converted", context);
    return std::nullopt;
}

std::string adapterName(const char* adapterWord, const std::string& serial) {
    std::string name = env::OEM + " " + adapterWord;
    if (serial != "none")
        name += " " + serial;
    return name;
}

std::string firstChars(const std::string& text, std::size_t count) { return text.substr(0, count); }

const char* chipModel(long long pciDeviceId) {
    auto const row = std::find_if(std::begin(CHIP_MODELS), std::end(CHIP_MODELS),
                                  [pciDeviceId](const ChipModelRow& r) { return r.pciDeviceId == pciDeviceId; });
    return row != std::end(CHIP_MODELS) ? row->model : "UNKNOWN";
}

std::string productName(const char* classWord, const std::string& sas, std::initializer_list<long long> numbers) {
    std::string name = env::VENDOR_STRING + " " + classWord + "_" + sas;
    for (long long n : numbers)
        name += "_" + env::System::longLongToString(n);
    return name;
}

std::optional<std::vector<std::string>> productNameParts(const std::string& name, std::size_t parts) {
    std::string::size_type const first = name.find('_');
    std::string rest = first == std::string::npos ? name : name.substr(first + 1);
    std::vector<std::string> out;
    while (out.size() + 1 < parts) {
        std::string::size_type const next = rest.find('_');
        if (next == std::string::npos)
            return std::nullopt;
        out.push_back(rest.substr(0, next));
        rest.erase(0, next + 1);
    }
    out.push_back(rest);
    return out;
}

} // namespace cim::prov::smi13::dod::physical
