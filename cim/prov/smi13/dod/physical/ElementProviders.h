#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_ELEMENTPROVIDERS_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_ELEMENTPROVIDERS_H

// The providers of the elements inside an enclosure (EnclosureElementFrame.h), by kind:
//   power supplies (PowerSupplyProviders.cpp): QVK_PowerSupply, QVK_PowerSupplyPackage,
//     QVK_PowerSupplyPackageCapabilities;
//   fans (FanProviders.cpp): QVK_EnclosureFan, QVK_PhysicalFan, QVK_FanSpeedSensor;
//   temperature sensors (TemperatureSensorProviders.cpp): QVK_EnclosureTemperatureSensor,
//     QVK_PhysicalTemperatureSensor;
//   audible alarms (AlarmProviders.cpp): QVK_EnclosureAlarm, QVK_EnclosureAlarmCapabilities,
//     QVK_PhysicalAlarm;
//   presence sensors of fans, power supplies, modules and temperature sensors
//     (PresenceSensorProviders.cpp): QVK_FanPresenceSensor, QVK_PowerSupplyPresenceSensor,
//     QVK_ESMPresenceSensor, QVK_EnclosureSensorPresent.
// Each class reads its key by its own rule (its source says which). QVK_PowerSupply and
// QVK_EnclosureTemperatureSensor also show values the card answers (thresholds, the live status):
// they are asked after the read hold is released, of the controller copied under it.
//
// Threads: no state of their own; requests run on several request threads at once.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/physical/EnclosureElementFrame.h"

namespace cim::prov::smi13::dod::physical {

// Also a listening provider: a creation, deletion or modification of an enclosure with power
// supplies raises the life-cycle indication of its first power supply. An indication shows the
// supply's status as the repository holds it (the enclosure's last reading), no thresholds: no
// card command is sent inside a commit. So a change of that stored status raises a modification.
class PowerSupplyProvider : public ElementProvider, public cim::prov::kit::LifecycleHooks {
public:
    explicit PowerSupplyProvider(ProviderFacade* dispatcher);
    ~PowerSupplyProvider() override;

    // A detail of a request: nothing here (its rows follow the card's answers), but in a request
    // for names only its stored values; an enclosure handed by a hook: its first power supply's
    // stored values.
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    bool readsCard() const override { return true; }
    void readCard(ElementView& view) override;
    // An enclosure's first power supply, with its stored status.
    ElementView describe(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

class PowerSupplyPackageProvider : public ElementProvider {
public:
    explicit PowerSupplyPackageProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class PowerSupplyPackageCapabilitiesProvider : public ElementProvider {
public:
    explicit PowerSupplyPackageCapabilitiesProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class EnclosureFanProvider : public ElementProvider {
public:
    explicit EnclosureFanProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class PhysicalFanProvider : public ElementProvider {
public:
    explicit PhysicalFanProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class FanSpeedSensorProvider : public ElementProvider {
public:
    explicit FanSpeedSensorProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class EnclosureTemperatureSensorProvider : public ElementProvider {
public:
    explicit EnclosureTemperatureSensorProvider(ProviderFacade* dispatcher);

    // Writes the instance's two warning thresholds (degrees Celsius) to the enclosure the path
    // names, then announces an unchanged enclosure in one update transaction. The card is called
    // with no repository lock held. Null when the path names no enclosure, a threshold is missing
    // or the card refuses; a threshold the enclosure cannot hold (not a whole number, or outside
    // -20 to 235) is refused with CimException code 4 before the card is called.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    // The two thresholds a modification reads, each one number.
    cim::prov::kit::Rows<cim::prov::kit::ParameterRow> writtenProperties(bool creation) const override;

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    bool readsCard() const override { return true; }
    void readCard(ElementView& view) override;
};

class PhysicalTemperatureSensorProvider : public ElementProvider {
public:
    explicit PhysicalTemperatureSensorProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class EnclosureAlarmProvider : public ElementProvider {
public:
    explicit EnclosureAlarmProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class EnclosureAlarmCapabilitiesProvider : public ElementProvider {
public:
    explicit EnclosureAlarmCapabilitiesProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class PhysicalAlarmProvider : public ElementProvider {
public:
    explicit PhysicalAlarmProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

// The presence sensors: one class, four kinds (PresenceSensorProviders.cpp).
struct PresenceSensorRules;
class PresenceSensorProvider : public ElementProvider {
protected:
    // The rows of one class and the check message of an object that is not its detail.
    struct ClassRowsRef {
        const cim::prov::kit::ClassRows<ElementView>& rows;
        const char* notDetail;
    };
    PresenceSensorProvider(ProviderFacade* dispatcher, ClassRowsRef rows, const PresenceSensorRules& rules);
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    void sensorsOf(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) const;
    const PresenceSensorRules& m_Rules;
};

class FanPresenceSensorProvider : public PresenceSensorProvider {
public:
    explicit FanPresenceSensorProvider(ProviderFacade* dispatcher);
};

class PowerSupplyPresenceSensorProvider : public PresenceSensorProvider {
public:
    explicit PowerSupplyPresenceSensorProvider(ProviderFacade* dispatcher);
};

class ESMPresenceSensorProvider : public PresenceSensorProvider {
public:
    explicit ESMPresenceSensorProvider(ProviderFacade* dispatcher);
};

class EnclosureSensorPresentProvider : public PresenceSensorProvider {
public:
    explicit EnclosureSensorPresentProvider(ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_ELEMENTPROVIDERS_H
