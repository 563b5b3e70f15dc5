#include "cim/prov/smi13/dod/software/SoftwareIdentityRules.h"

#include "env/System.h"

#include <array>
#include <cctype>
#include <cstddef>

namespace cim::prov::smi13::dod::software {

namespace {

constexpr std::array<const char*, 12> MONTHS = {"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};

// The position (1..12) of the date's first three characters, lower-cased, among the month names;
// 1 for anything else.
int monthOf(const std::string& date) {
    std::string name = date.substr(0, 3);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < MONTHS.size(); ++i)
        if (name == MONTHS[i])
            return static_cast<int>(i) + 1;
    return 1;
}

bool allDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::string str2datetime(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::string();
    std::string y = std::to_string(year);
    if (y.size() == 1)
        y = "200" + y;
    else if (y.size() < 4)
        y = "20" + y;
    std::string m = std::to_string(month);
    if (m.size() == 1)
        m = "0" + m;
    std::string d = std::to_string(day);
    if (d.size() == 1)
        d = "0" + d;
    return y + m + d + "000000.000000+000";
}

std::optional<std::string> releaseDate(const std::string& date, const std::string& time) {
    if (date.empty() || time.empty())
        return std::nullopt;
    std::string clock;
    for (char c : time)
        if (c != ':')
            clock += c;
    if (clock.size() != 6 || !allDigits(clock))
        return std::nullopt;
    // "Mmm dd yyyy": the year is the last four characters, the day what lies between the fifth
    // character and the last five (all from the fifth on when the text is shorter than nine).
    std::size_t const size = date.size();
    std::string const yearText = size > 4 ? date.substr(size - 4) : date;
    std::string dayText;
    if (size >= 9)
        dayText = date.substr(4, size - 9);
    else if (size > 4)
        dayText = date.substr(4);
    int const year = static_cast<int>(env::System::stringToUnsignedInt(yearText));
    int const day = static_cast<int>(env::System::stringToUnsignedInt(dayText));
    std::string const midnight = str2datetime(year, monthOf(date), day);
    // Only a four-digit year gives the fixed layout "yyyymmdd" "hhmmss" ".ffffff+zzz".
    if (midnight.size() != 25)
        return std::nullopt;
    return midnight.substr(0, 8) + clock + midnight.substr(14, 11);
}

BiosVersionParts splitBiosVersion(const std::string& version, bool quorvanFamily) {
    BiosVersionParts parts;
    std::size_t const first = version.find('_');
    if (first == std::string::npos) {
        if (!version.empty())
            parts.legacy = version;
        return parts;
    }
    std::size_t const last = version.rfind('_');
    std::optional<std::string>& lastPart = quorvanFamily ? parts.uefi : parts.fcode;
    std::optional<std::string>& middlePart = quorvanFamily ? parts.fcode : parts.uefi;
    if (first != last)
        lastPart = version.substr(last + 1);
    if (last != first + 1)
        middlePart = first == last ? version.substr(first + 1) : version.substr(first + 1, last - first - 1);
    if (first != 0)
        parts.legacy = version.substr(0, first);
    return parts;
}

} // namespace cim::prov::smi13::dod::software
