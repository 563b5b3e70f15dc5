#include "cim/prov/smi13/dod/battery/BatteryPackageProvider.h"

#include "cim/prov/smi13/dod/battery/BatterySupport.h"
#include "vxk/dtype/BBU.h"

namespace cim::prov::smi13::dod::battery {

namespace {

using namespace cim::prov::kit::types;

const kit::KeyCodec PACKAGE_KEY{"Tag", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<BatteryPackage> PACKAGE_KEYS[] = {
    {"CreationClassName", STRING,   [](const BatteryPackage&) -> kit::Value { return kit::creationClassName("BatteryPackage"); }},
    {"Tag",               STRING,   [](const BatteryPackage& p) -> kit::Value { return p.tag; }},
};
const kit::PropertyRow<BatteryPackage> PACKAGE_PROPERTIES[] = {
    {"Manufacturer",      STRING,   [](const BatteryPackage& p) -> kit::Value { return p.manufacturer; }},
    {"Model",             STRING,   [](const BatteryPackage& p) -> kit::Value { return p.model; }},
    {"ManufactureDate",   DATETIME, kit::textOf(&BatteryPackage::date)},
};
// clang-format on

const kit::ClassRows<BatteryPackage> PACKAGE_ROWS{"BatteryPackageProvider", "BatteryPackage", PACKAGE_KEY,
                                                  kit::rows(PACKAGE_KEYS), kit::rows(PACKAGE_PROPERTIES)};

// A part in decimal with at least two digits.
std::string twoDigits(int part) { return (part < 10 ? "0" : "") + std::to_string(part); }

} // namespace

std::string batteryManufactureDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::string();
    std::string digits = std::to_string(year);
    if (digits.size() == 3)
        return std::string();
    if (digits.size() < 3)
        digits = (digits.size() == 1 ? "200" : "20") + digits;
    return digits + twoDigits(month) + twoDigits(day) + "000000.000000+000";
}

BatteryPackageProvider::BatteryPackageProvider(ProviderFacade* dispatcher) : RowProvider(dispatcher, PACKAGE_ROWS) {}

BatteryPackageProvider::~BatteryPackageProvider() = default;

kit::ObjectList BatteryPackageProvider::all() { return storedBatteries(); }

kit::ObjectList BatteryPackageProvider::byKey(const kit::ParsedKey& key) {
    std::optional<long long> const serial = leadingNumber(key.head);
    if (!serial)
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    return storedBatteriesWithSerial(*serial);
}

BatteryPackage BatteryPackageProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::BBU* battery = asBattery(object, "BatteryPackageProvider::populateKeyAttributes", "BBU Object is NULL");
    BatteryPackage p;
    p.tag = battery->getValueAttributeStr(bbuattr::SERIAL_NO);
    return p;
}

BatteryPackage BatteryPackageProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::BBU* battery =
        asBattery(object, "BatteryPackageProvider::populateNonKeyAttributes", "BBU Object is NULL");
    BatteryPackage p;
    p.manufacturer = battery->getValueAttributeStr(bbuattr::MFG_NAME);
    p.model = battery->getValueAttributeStr(bbuattr::DEVICE_NAME);
    // Each part passed as a 32-bit integer, as the firmware's date word holds it.
    p.date = batteryManufactureDate(static_cast<int>(battery->getValueAttributeInt(bbuattr::MFG_YEAR)),
                                    static_cast<int>(battery->getValueAttributeInt(bbuattr::MFG_MONTH)),
                                    static_cast<int>(battery->getValueAttributeInt(bbuattr::MFG_DAY)));
    return p;
}

} // namespace cim::prov::smi13::dod::battery
