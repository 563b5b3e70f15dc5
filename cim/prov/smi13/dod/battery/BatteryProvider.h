#ifndef CIM_PROV_SMI13_DOD_BATTERY_BATTERYPROVIDER_H
#define CIM_PROV_SMI13_DOD_BATTERY_BATTERYPROVIDER_H

// Provider of "QVK_Battery": one instance per battery object of a controller-line controller, a
// battery proper or the cache backup module (type code 6), keyed by its controller's SAS address
// and its serial number in decimal. Status, health, chemistry and enabled state are worked out
// from the stored flags by the rules below; the module shows none of the battery-only properties.
//
// Indications: a committed creation, change or deletion of a battery object raises the battery's
// creation, modification or deletion, identified by the controller's SAS address; a change that
// leaves every property a client sees as it was raises nothing. The indication describes the
// values the commit stored (a commit reads no card).
//
// An enumeration skips, with an ERROR trace, a battery it cannot describe (a missing attribute, a
// controller of another family) and lists the others.
//
// Threads: no state of its own; instance operations on request threads under the template's read
// lock, indication operations on the committing thread.

#include "cim/prov/ProviderKit.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::battery {

// What an instance shows of one battery object: the keys (keySnapshot) or the stored values the
// other properties are worked out from (snapshot).
struct BatteryView {
    std::string sas;
    std::string serial;
    std::map<int, long long> values;  // attribute id -> integer value
    std::string chemistry;
    std::string fru;

    long long value(int id) const;
    bool isSet(int id) const { return value(id) != 0; }
    bool isModule() const;
};

// The rules, on the stored values of one battery object.
// OperationalStatus codes, in order.
std::vector<std::string> batteryOperationalStatus(const BatteryView& view);
// Chemistry code of the chemistry text (exact comparison).
std::string chemistryCode(const std::string& chemistry);
// BatteryStatus and HealthState.
std::pair<std::string, std::string> batteryStatusAndHealth(const BatteryView& view);
// "Enabled" or "Disabled" by the type code and the firmware status word.
std::string batteryEnabledText(const BatteryView& view);
// EnabledState "2" or "3".
std::string batteryEnabledState(const BatteryView& view);
// RetentionTime: hours in decimal, or "48hours+" above 48.
std::string retentionText(long long hours);

class BatteryProvider : public cim::prov::kit::RowProvider<BatteryView>, public cim::prov::kit::LifecycleHooks {
public:
    explicit BatteryProvider(ProviderFacade* dispatcher);
    ~BatteryProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override;
    // The battery with the serial number the DeviceID begins with, whose controller's SAS address
    // is the SystemName; none for a DeviceID that does not begin with a number.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    BatteryView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    BatteryView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::battery

#endif // CIM_PROV_SMI13_DOD_BATTERY_BATTERYPROVIDER_H
