#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREIDENTITYRULES_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREIDENTITYRULES_H

// The text rules the controller software identities share: the release date of an image from the
// build date and time texts the controller reports, and the division of a BIOS version text into
// its legacy, FCode and UEFI parts.
//
// Threads: pure functions; safe for concurrent use.

#include <optional>
#include <string>

namespace cim::prov::smi13::dod::software {

// The CIM datetime of midnight of a day ("yyyymmdd000000.000000+000"), or an empty text unless the
// year lies in 1..9999, the month in 1..12 and the day in 1..31 (the day is not checked against
// the month's length). A year of one digit gets "200" in front, one of two or three digits "20".
std::string str2datetime(int year, int month, int day);

// The release date of an image built on `date` ("Mmm dd yyyy") at `time` ("hh:mm:ss"): the day's
// datetime with the time of day taken from `time` without its colons. Nothing when either text is
// empty, or when the texts give no valid datetime (a date out of range, a time that is not six
// digits once its colons are removed).
std::optional<std::string> releaseDate(const std::string& date, const std::string& time);

// The parts of a BIOS version text. A part that the text does not yield is absent; an empty part
// that it does yield ("A_" gives an empty middle part) is present and empty.
struct BiosVersionParts {
    std::optional<std::string> legacy;
    std::optional<std::string> fcode;
    std::optional<std::string> uefi;
};

// Divides `version` at its first and last "_": the text before the first is the legacy version,
// the text between them (everything after a single "_") the middle part, the text after the last
// (when there are two or more) the last part. On the Quorvan family the middle part is the FCode
// version and the last the UEFI version; on the other families the other way round. A text
// without "_" is the legacy version alone (none when it is empty).
BiosVersionParts splitBiosVersion(const std::string& version, bool quorvanFamily);

} // namespace cim::prov::smi13::dod::software

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_SOFTWAREIDENTITYRULES_H
