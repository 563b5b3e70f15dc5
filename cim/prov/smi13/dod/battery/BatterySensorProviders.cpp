/*
 * Builds the sensor instances in two phases around the read lock. Under the lock, byKey or all
 * picks the battery objects, and the snapshots copy the controller's SAS address and the battery's
 * OID into a SensorReading. Afterwards readCard finds the battery again by that OID and fills in
 * the reading, so CurrentReading is an empty text until readCard has run. The property tables only
 * format what the SensorReading holds.
 */
#include "cim/prov/smi13/dod/battery/BatterySensorProviders.h"

#include "cim/prov/smi13/dod/battery/BatterySupport.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/InternalController.h"

#include <vector>

namespace cim::prov::smi13::dod::battery {

namespace {

using namespace cim::prov::kit::types;

const kit::KeyCodec SENSOR_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// The rows of one sensor class, built once.
template <typename Traits>
const kit::ClassRows<SensorReading>& sensorRows() {
    static const kit::PropertyRow<SensorReading> keys[] = {
        {"SystemCreationClassName", STRING,
         [](const SensorReading&) -> kit::Value { return kit::creationClassName("QuorvanHBA"); }},
        {"SystemName", STRING, [](const SensorReading& r) -> kit::Value { return r.sas; }},
        {"CreationClassName", STRING,
         [](const SensorReading&) -> kit::Value { return kit::creationClassName(Traits::CLASS_WORD); }},
        {"DeviceID", STRING, kit::constant("1")},
    };
    // The number of rows depends on the traits, so this is a vector where the keys are a plain
    // array. The ClassRows below keeps its data pointer and size, so the vector must be complete
    // by then and must not grow later.
    static const std::vector<kit::PropertyRow<SensorReading>>& properties = env::lasting([] {
        std::vector<kit::PropertyRow<SensorReading>> rows = {
            {"SensorType", UINT16, kit::constant(Traits::SENSOR_TYPE)},
            {"BaseUnits", UINT16, kit::constant(Traits::BASE_UNITS)},
        };
        // TemperatureSensor ends up with three rows, the other two sensors with four. The modifier
        // "-3" is what scales the raw value: a voltage reading of 3900 in base unit volts means
        // 3.9 V.
        if (Traits::UNIT_MODIFIER != nullptr)
            rows.push_back({"UnitModifier", SINT32, kit::constant(Traits::UNIT_MODIFIER)});
        rows.push_back({"CurrentReading", SINT32, [](const SensorReading& r) -> kit::Value { return r.reading; }});
        return rows;
    }());
    static const kit::ClassRows<SensorReading> rows{
        Traits::PROVIDER, Traits::CLASS_WORD, SENSOR_KEY, kit::rows(keys),
        kit::Rows<kit::PropertyRow<SensorReading>>{properties.data(), properties.size()}};
    return rows;
}

} // namespace

template <typename Traits>
BatterySensorProvider<Traits>::BatterySensorProvider(ProviderFacade* dispatcher)
    : RowProvider(dispatcher, sensorRows<Traits>()) {}

template <typename Traits>
BatterySensorProvider<Traits>::~BatterySensorProvider() = default;

template <typename Traits>
kit::ObjectList BatterySensorProvider<Traits>::all() {
    return storedBatteries();
}

template <typename Traits>
kit::ObjectList BatterySensorProvider<Traits>::byKey(const kit::ParsedKey& key) {
    std::string const step = kit::stepName(Traits::PROVIDER, "getMappedObjectList");
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    ObjectList const batteries = storedBatteries();
    for (fwk::dtype::RepositoryObject* object : *batteries) {
        // Called only for its check: an object that is not a battery fails the whole look-up
        // instead of being passed over.
        asBattery(object, step.c_str(), "BBU Object is NULL");
        auto* system = batterySystem<vxk::dtype::InternalController>(object, step.c_str(), Traits::NOT_A_CONTROLLER);
        if (sasAddressOf(*system) == key.head) {
            result->push_back(object);
            // DeviceID is "1" for every battery, so two batteries of one controller would have
            // identical keys; stopping here returns at most one object.
            break;
        }
    }
    return result;
}

template <typename Traits>
SensorReading BatterySensorProvider<Traits>::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const step = kit::stepName(Traits::PROVIDER, "populateKeyAttributes");
    auto* system = batterySystem<vxk::dtype::InternalController>(object, step.c_str(), Traits::NOT_A_CONTROLLER);
    SensorReading r;
    r.sas = sasAddressOf(*system);
    return r;
}

template <typename Traits>
SensorReading BatterySensorProvider<Traits>::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const step = kit::stepName(Traits::PROVIDER, "populateNonKeyAttributes");
    SensorReading r;
    // The OID is stored rather than the pointer, because readCard runs without the lock and must
    // look the battery up again.
    r.battery = asBattery(object, step.c_str(), "bbu Object is NULL")->getOID();
    return r;
}

template <typename Traits>
void BatterySensorProvider<Traits>::readCard(SensorReading& r) {
    std::string const step = kit::stepName(Traits::PROVIDER, "populateNonKeyAttributes");
    // Looked up again with no lock held: the request keeps the object alive, and the refresh
    // below may read the card.
    auto* battery = dynamic_cast<vxk::dtype::BBU*>(fwk::rep::RepositoryQueryIntf::getInstance(r.battery, false));
    QVK_VERIFY(battery != nullptr, step.c_str(), "bbu Object is NULL");
    // The value is read from the object refresh returns, not from the one it was called on, so
    // that result needs its own cast and null check.
    battery = dynamic_cast<vxk::dtype::BBU*>(battery->refresh());
    QVK_VERIFY(battery != nullptr, step.c_str(), "bbu Object is NULL");
    r.reading = battery->getValueAttributeStr(Traits::READING);
}

// The member bodies are visible only here, so each traits type the header's classes use needs its
// instantiation; a new sensor class without one would not link.
template class BatterySensorProvider<TemperatureSensor>;
template class BatterySensorProvider<CurrentSensor>;
template class BatterySensorProvider<VoltageSensor>;

} // namespace cim::prov::smi13::dod::battery
