#ifndef CIM_PROV_SMI13_DOD_BATTERY_BATTERYSENSORPROVIDERS_H
#define CIM_PROV_SMI13_DOD_BATTERY_BATTERYSENSORPROVIDERS_H

// Providers of the numeric battery sensors "QVK_BatteryTemperatureSensor",
// "QVK_BatteryCurrentSensor" and "QVK_BatteryVoltageSensor": one sensor of each kind per battery
// object, keyed by the battery's controller (SystemName) with DeviceID "1", showing the battery's
// own reading without scaling (degrees Celsius; milliamperes, signed; millivolts). One template;
// each class is its traits.
//
// A request by SystemName reaches the first battery, in the repository's order, whose controller
// has that SAS address (the other keys are not compared). Readings are fresh: once the read lock
// is released, each instance asks its battery to refresh itself, which reads the card at most
// once per battery per 30000 ms however many requests come, and then shows the battery's value.
//
// Threads: no state of their own; safe for concurrent use (the battery decides its refreshes
// atomically and keeps replaced values alive for its readers).

#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/OID.h"
#include "vxk/dtype/BatteryAttributes.h"

#include <string>

namespace cim::prov::smi13::dod::battery {

namespace bbuattr = vxk::dtype::bbuattr;

// What a sensor shows: its controller's SAS address, and the reading of its battery (completed
// outside the read lock).
struct SensorReading {
    std::string sas;
    fwk::dtype::OID battery;
    std::string reading;
};

// The traits of one sensor class.
struct TemperatureSensor {
    static constexpr char PROVIDER[] = "BatteryTemperatureSensorProvider";
    static constexpr char CLASS_WORD[] = "BatteryTemperatureSensor";
    static constexpr char SENSOR_TYPE[] = "2";
    static constexpr char BASE_UNITS[] = "2";      // degrees Celsius
    static constexpr const char* UNIT_MODIFIER = nullptr;  // none: the property is left out
    static constexpr int READING = bbuattr::TEMPERATURE;
    static constexpr char NOT_A_CONTROLLER[] = "topLevelSystem Object is NULL";
};
struct CurrentSensor {
    static constexpr char PROVIDER[] = "BatteryCurrentSensorProvider";
    static constexpr char CLASS_WORD[] = "BatteryCurrentSensor";
    static constexpr char SENSOR_TYPE[] = "4";
    static constexpr char BASE_UNITS[] = "6";      // amperes, in thousandths
    static constexpr const char* UNIT_MODIFIER = "-3";
    static constexpr int READING = bbuattr::CURRENT;  // signed
    static constexpr char NOT_A_CONTROLLER[] = "QuorvanHba Object is NULL";
};
struct VoltageSensor {
    static constexpr char PROVIDER[] = "BatteryVoltageSensorProvider";
    static constexpr char CLASS_WORD[] = "BatteryVoltageSensor";
    static constexpr char SENSOR_TYPE[] = "3";
    static constexpr char BASE_UNITS[] = "5";      // volts, in thousandths
    static constexpr const char* UNIT_MODIFIER = "-3";
    static constexpr int READING = bbuattr::VOLTAGE;
    static constexpr char NOT_A_CONTROLLER[] = "QuorvanHba Object is NULL";
};

template <typename Traits>
class BatterySensorProvider : public cim::prov::kit::RowProvider<SensorReading> {
public:
    explicit BatterySensorProvider(ProviderFacade* dispatcher);
    ~BatterySensorProvider() override;

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    SensorReading keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    SensorReading snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    bool readsCard() const override { return true; }
    // Refreshes the battery (no repository lock held) and reads its value. A battery gone since
    // the read lock was released fails the check "bbu Object is NULL".
    void readCard(SensorReading& reading) override;
};

class BatteryTemperatureSensorProvider final : public BatterySensorProvider<TemperatureSensor> {
public:
    using BatterySensorProvider::BatterySensorProvider;
};
class BatteryCurrentSensorProvider final : public BatterySensorProvider<CurrentSensor> {
public:
    using BatterySensorProvider::BatterySensorProvider;
};
class BatteryVoltageSensorProvider final : public BatterySensorProvider<VoltageSensor> {
public:
    using BatterySensorProvider::BatterySensorProvider;
};

} // namespace cim::prov::smi13::dod::battery

#endif // CIM_PROV_SMI13_DOD_BATTERY_BATTERYSENSORPROVIDERS_H
