#ifndef CIM_PROV_SMI13_DOD_BATTERY_BATTERYPACKAGEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BATTERY_BATTERYPACKAGEPROVIDER_H

// Provider of "QVK_BatteryPackage": the physical package of every battery object, keyed by the
// battery's serial number alone (Tag), with its manufacturer, model and manufacture date. Two
// batteries of one serial number on different controllers show two packages with one Tag; a
// request for that Tag reaches the first in the repository's order.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::battery {

// The CIM date of a manufacture day: four year digits (a one-digit year is read as 200y, a
// two-digit one as 20yy), two month and two day digits, then "000000.000000+000". Empty for a
// date that makes no CIM datetime: a part out of range (year 1 to 9999, month 1 to 12, day 1 to
// 31; the day is not held against the month's length), or a year of three digits, which the rule
// above would write with five digits.
std::string batteryManufactureDate(int year, int month, int day);

// What an instance shows of one battery object.
struct BatteryPackage {
    std::string tag;
    std::string manufacturer;
    std::string model;
    std::string date;  // empty: no date
};

class BatteryPackageProvider : public cim::prov::kit::RowProvider<BatteryPackage> {
public:
    explicit BatteryPackageProvider(ProviderFacade* dispatcher);
    ~BatteryPackageProvider() override;

    // A battery that cannot be described is left out of the collections, not the end of them.
    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override;
    // The batteries whose serial number the Tag begins with, of every controller; none for a Tag
    // that does not begin with a number.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    BatteryPackage keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    BatteryPackage snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::battery

#endif // CIM_PROV_SMI13_DOD_BATTERY_BATTERYPACKAGEPROVIDER_H
