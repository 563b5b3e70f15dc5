#include "cim/prov/smi13/dod/battery/BatteryProvider.h"

#include "cim/prov/smi13/dod/battery/BatterySupport.h"
#include "env/QelaException.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/QuorvanHba.h"

#include <cstdint>
#include <initializer_list>
#include <typeinfo>

namespace cim::prov::smi13::dod::battery {

namespace {

using namespace cim::prov::kit::types;

constexpr char KEY_STEP[] = "BatteryProvider::populateKeyAttributes";
constexpr char NON_KEY_STEP[] = "BatteryProvider::populateNonKeyAttributes";
constexpr char LOOKUP_STEP[] = "BatteryProvider::getMappedObjectList()";

// Integer attributes every battery object is read for, and those of one kind only.
constexpr int COMMON_VALUES[] = {bbuattr::REMAINING_CAPACITY, bbuattr::FULL_CHARGE_CAPACITY,
                                 bbuattr::DESIGN_CAPACITY, bbuattr::DESIGN_VOLTAGE,
                                 bbuattr::PACK_MISSING, bbuattr::VOLTAGE_LOW,
                                 bbuattr::TEMPERATURE_HIGH, bbuattr::CHARGE_ACTIVE,
                                 bbuattr::DISCHARGE_ACTIVE, bbuattr::LEARN_CYCLE_REQUESTED,
                                 bbuattr::LEARN_CYCLE_ACTIVE, bbuattr::LEARN_CYCLE_FAILED,
                                 bbuattr::LEARN_CYCLE_TIMEOUT, bbuattr::I2C_ERROR,
                                 bbuattr::BATTERY_TYPE, bbuattr::FW_STATUS, bbuattr::REPLACE_PACK,
                                 bbuattr::PREDICTIVE_FAILURE, bbuattr::PACK_ENERGY,
                                 bbuattr::CAPACITANCE};
constexpr int BATTERY_VALUES[] = {bbuattr::REL_CHARGE_STATE, bbuattr::AVG_TIME_TO_EMPTY,
                                  bbuattr::AVG_TIME_TO_FULL, bbuattr::CYCLE_COUNT,
                                  bbuattr::GAS_GAUGE_FULLY_DISCHARGED,
                                  bbuattr::GAS_GAUGE_FULLY_CHARGED, bbuattr::GAS_GAUGE_DISCHARGING,
                                  bbuattr::GAS_GAUGE_OVER_TEMPERATURE,
                                  bbuattr::GAS_GAUGE_OVERCHARGED, bbuattr::RETENTION_TIME};
constexpr int MODULE_VALUES[] = {bbuattr::TRANSPARENT_LEARN};

// Firmware status bits that make a battery "Disabled", by type code; and the module's.
constexpr std::uint32_t BATTERY_FAULT_MASK = 0xC73;        // types 1, 4 and 5
constexpr std::uint32_t SMALL_BATTERY_FAULT_MASK = 0xC01;  // type 2
constexpr std::uint32_t MODULE_FAULT_MASK = 0x34A43;

constexpr long long RETENTION_CAP_HOURS = 48;

bool anySet(const BatteryView& v, std::initializer_list<int> ids) {
    for (int id : ids)
        if (v.isSet(id))
            return true;
    return false;
}

// One integer attribute in decimal.
kit::Reader<BatteryView> number(int id) {
    return [id](const BatteryView& v) -> kit::Value { return std::to_string(v.value(id)); };
}
// One integer attribute in decimal, shown for batteries proper only.
kit::Reader<BatteryView> batteryNumber(int id) {
    return [id](const BatteryView& v) -> kit::Value {
        return v.isModule() ? kit::Value() : kit::Value(std::to_string(v.value(id)));
    };
}

const kit::KeyCodec BATTERY_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL, "SystemName"};

// clang-format off
const kit::PropertyRow<BatteryView> BATTERY_KEYS[] = {
    {"SystemCreationClassName", STRING, [](const BatteryView&) -> kit::Value { return kit::creationClassName("QuorvanHBA"); }},
    {"SystemName",              STRING, [](const BatteryView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       STRING, [](const BatteryView&) -> kit::Value { return kit::creationClassName("Battery"); }},
    {"DeviceID",                STRING, [](const BatteryView& v) -> kit::Value { return v.serial; }},
};
const kit::PropertyRow<BatteryView> BATTERY_PROPERTIES[] = {
    {"ElementName",              STRING, kit::constant("Controller Battery")},
    {"OperationalStatus",        UINT16, [](const BatteryView& v) { return kit::Value::list(batteryOperationalStatus(v)); }},
    {"RequestedState",           UINT16, kit::constant("12")},
    {"Chemistry",                UINT16, [](const BatteryView& v) -> kit::Value { return chemistryCode(v.chemistry); }},
    {"RemainingCapacity",        UINT32, number(bbuattr::REMAINING_CAPACITY)},
    {"PackEnergy",               UINT32, number(bbuattr::PACK_ENERGY)},
    {"Capacitance",              UINT32, number(bbuattr::CAPACITANCE)},
    {"BatteryType",              UINT8,  number(bbuattr::BATTERY_TYPE)},
    {"ReplacePack",              UINT32, number(bbuattr::REPLACE_PACK)},
    {"PredictiveFailure",        UINT32, number(bbuattr::PREDICTIVE_FAILURE)},
    {"FullChargeCapacity",       UINT32, number(bbuattr::FULL_CHARGE_CAPACITY)},
    {"DesignCapacity",           UINT32, number(bbuattr::DESIGN_CAPACITY)},
    {"DesignVoltage",            UINT64, number(bbuattr::DESIGN_VOLTAGE)},
    {"BatteryFRU",               STRING, [](const BatteryView& v) -> kit::Value { return v.fru; }},
    {"EstimatedChargeRemaining", UINT16, batteryNumber(bbuattr::REL_CHARGE_STATE)},
    {"EstimatedRunTime",         UINT32, batteryNumber(bbuattr::AVG_TIME_TO_EMPTY)},
    {"RechargeCount",            UINT32, batteryNumber(bbuattr::CYCLE_COUNT)},
    {"RetentionTime",            STRING, [](const BatteryView& v) -> kit::Value {
                                             return v.isModule() ? kit::Value() : kit::Value(retentionText(v.value(bbuattr::RETENTION_TIME))); }},
    {"TimeToFullCharge",         UINT32, batteryNumber(bbuattr::AVG_TIME_TO_FULL)},
    {"EnabledState",             UINT16, [](const BatteryView& v) -> kit::Value { return batteryEnabledState(v); }},
    {"BatteryStatus",            UINT16, [](const BatteryView& v) -> kit::Value { return batteryStatusAndHealth(v).first; }},
    {"HealthState",              UINT16, [](const BatteryView& v) -> kit::Value { return batteryStatusAndHealth(v).second; }},
    {"BatteryOperationalStatus", STRING, [](const BatteryView& v) -> kit::Value { return batteryEnabledText(v); }},
};
// clang-format on

const kit::ClassRows<BatteryView> BATTERY_ROWS{"BatteryProvider", "Battery", BATTERY_KEY, kit::rows(BATTERY_KEYS),
                                               kit::rows(BATTERY_PROPERTIES)};

kit::ListenRow batteryListenRow() {
    return kit::ListenRow{"BatteryProvider", &typeid(vxk::dtype::BBU),
                          "BatteryProvider for batter configuration events",
                          [](fwk::dtype::RepositoryObject* object, const char* step) {
                              asBattery(object, step, "dynamic cast on bbu object is failed");
                              return sasAddressOf(*batterySystem<vxk::dtype::QuorvanHba>(
                                  object, step, "dynamic cast on quorvanObj object is failed"));
                          },
                          {},
                          nullptr};
}

} // namespace

long long BatteryView::value(int id) const {
    auto const found = values.find(id);
    return found != values.end() ? found->second : 0;
}

bool BatteryView::isModule() const { return value(bbuattr::BATTERY_TYPE) == MODULE_TYPE; }

std::vector<std::string> batteryOperationalStatus(const BatteryView& v) {
    bool flagged = false;
    for (int id = bbuattr::PACK_MISSING; id <= bbuattr::I2C_ERROR; ++id)
        flagged = flagged || v.isSet(id);
    if (!flagged)
        return {"2"};
    // A missing pack says all there is to say.
    if (v.isSet(bbuattr::PACK_MISSING))
        return {"12"};
    std::vector<std::string> codes;
    if (v.isSet(bbuattr::VOLTAGE_LOW))
        codes.push_back("3");
    if (v.isSet(bbuattr::TEMPERATURE_HIGH))
        codes.push_back("4");
    if (anySet(v, {bbuattr::CHARGE_ACTIVE, bbuattr::DISCHARGE_ACTIVE, bbuattr::LEARN_CYCLE_REQUESTED, bbuattr::LEARN_CYCLE_ACTIVE}))
        codes.push_back("11");
    if (anySet(v, {bbuattr::LEARN_CYCLE_FAILED, bbuattr::LEARN_CYCLE_TIMEOUT, bbuattr::I2C_ERROR}))
        codes.push_back("6");
    return codes;
}

std::string chemistryCode(const std::string& chemistry) {
    static const std::pair<const char*, const char*> CODES[] = {{"PbAc", "3"}, {"LION", "6"}, {"NiCd", "4"},
                                                                {"NiMH", "5"}, {"ZnAr", "7"}, {"EDLC", "32768"}};
    for (auto const& code : CODES)
        if (chemistry == code.first)
            return code.second;
    return "1";
}

std::pair<std::string, std::string> batteryStatusAndHealth(const BatteryView& v) {
    if (v.isModule()) {
        // Failures first, then a learn cycle the firmware does not hide, then the charge state
        // (the charge tests cover every case, so nothing after them would ever be reached).
        if (v.isSet(bbuattr::PREDICTIVE_FAILURE))
            return {"5", "25"};
        if (v.isSet(bbuattr::REPLACE_PACK))
            return {"5", "20"};
        if (v.isSet(bbuattr::LEARN_CYCLE_ACTIVE) && !v.isSet(bbuattr::TRANSPARENT_LEARN))
            return {"12", "5"};
        if (!v.isSet(bbuattr::CHARGE_ACTIVE) && !v.isSet(bbuattr::DISCHARGE_ACTIVE))
            return {"3", "5"};
        if (v.isSet(bbuattr::CHARGE_ACTIVE))
            return {"6", "5"};
        return {"5", "10"};
    }
    if (v.isSet(bbuattr::GAS_GAUGE_FULLY_CHARGED))
        return {"3", "5"};
    if (v.isSet(bbuattr::CHARGE_ACTIVE))
        return {"6", "5"};
    if (v.isSet(bbuattr::GAS_GAUGE_FULLY_DISCHARGED))
        return {"5", "10"};
    if (v.isSet(bbuattr::GAS_GAUGE_DISCHARGING))
        return {"11", "10"};
    if (anySet(v, {bbuattr::PREDICTIVE_FAILURE, bbuattr::GAS_GAUGE_OVERCHARGED, bbuattr::GAS_GAUGE_OVER_TEMPERATURE}))
        return {"5", "25"};
    if (v.isSet(bbuattr::REPLACE_PACK))
        return {"5", "20"};
    return {"2", "0"};
}

std::string batteryEnabledText(const BatteryView& v) {
    std::uint32_t const word = static_cast<std::uint32_t>(v.value(bbuattr::FW_STATUS));
    long long const type = v.value(bbuattr::BATTERY_TYPE);
    std::uint32_t mask = 0;
    if (type == MODULE_TYPE)
        mask = MODULE_FAULT_MASK;
    else if (type == 1 || type == 4 || type == 5)
        mask = BATTERY_FAULT_MASK;
    else if (type == 2)
        mask = SMALL_BATTERY_FAULT_MASK;
    else
        return "Disabled";
    return (word & mask) == 0 ? "Enabled" : "Disabled";
}

std::string batteryEnabledState(const BatteryView& v) {
    int const stopping = v.isModule() ? bbuattr::DISCHARGE_ACTIVE : bbuattr::GAS_GAUGE_FULLY_DISCHARGED;
    return anySet(v, {bbuattr::PACK_MISSING, stopping, bbuattr::LEARN_CYCLE_ACTIVE}) ? "3" : "2";
}

std::string retentionText(long long hours) {
    return hours > RETENTION_CAP_HOURS ? "48hours+" : std::to_string(hours);
}

BatteryProvider::BatteryProvider(ProviderFacade* dispatcher)
    : RowProvider(dispatcher, BATTERY_ROWS), LifecycleHooks(*this, batteryListenRow()) {}

BatteryProvider::~BatteryProvider() = default;

kit::ObjectList BatteryProvider::all() { return storedBatteries(); }

kit::ObjectList BatteryProvider::byKey(const kit::ParsedKey& key) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::optional<long long> const serial = leadingNumber(key.head);
    if (!serial)
        return result;
    // The serial number alone may name batteries of several controllers: the first of the
    // SystemName's controller is the one.
    ObjectList const batteries = storedBatteriesWithSerial(*serial);
    for (fwk::dtype::RepositoryObject* object : *batteries) {
        asBattery(object, LOOKUP_STEP, "BBU Object is NULL");
        auto* system = batterySystem<vxk::dtype::QuorvanHba>(object, LOOKUP_STEP, "QuorvanHba Object is NULL");
        if (sasAddressOf(*system) == key.scope) {
            result->push_back(object);
            break;
        }
    }
    return result;
}

BatteryView BatteryProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::BBU* battery = asBattery(object, KEY_STEP, "BBU Object is NULL");
    BatteryView v;
    v.sas = sasAddressOf(*batterySystem<vxk::dtype::QuorvanHba>(battery, KEY_STEP, "QuorvanHba Object is NULL"));
    v.serial = battery->getValueAttributeStr(bbuattr::SERIAL_NO);
    return v;
}

BatteryView BatteryProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::BBU* battery = asBattery(object, NON_KEY_STEP, "BBU Object is NULL");
    BatteryView v;
    for (int id : COMMON_VALUES)
        v.values[id] = battery->getValueAttributeInt(id);
    v.chemistry = battery->getValueAttributeStr(bbuattr::DEVICE_CHEMISTRY);
    v.fru = battery->getValueAttributeStr(bbuattr::FRU);
    if (v.isModule()) {
        for (int id : MODULE_VALUES)
            v.values[id] = battery->getValueAttributeInt(id);
    } else {
        for (int id : BATTERY_VALUES)
            v.values[id] = battery->getValueAttributeInt(id);
    }
    return v;
}

} // namespace cim::prov::smi13::dod::battery
