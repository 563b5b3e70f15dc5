#ifndef CIM_PROV_SMI13_DOD_BATTERY_BATTERYSUPPORT_H
#define CIM_PROV_SMI13_DOD_BATTERY_BATTERYSUPPORT_H

// What the battery providers share: the battery attribute ids they read, the look-ups of stored
// battery objects, the checked casts from a battery to its controller, and the reading of a
// numeric key text.
//
// The look-ups read the values the battery objects hold: they never ask a battery to re-read the
// card, so no card command runs under the read lock the instance templates hold. The classes that
// show fresh readings refresh the battery themselves once that lock is released.
//
// Lists are new and owned by the caller; the objects in them stay the repository's and are valid
// for the request that looked them up. Failed checks throw env::QelaException code 1 through
// QVK_VERIFY with the caller's context and message.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "vxk/dtype/BBU.h"

#include <optional>
#include <string>

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::battery {

using kit::ObjectList;

// Battery attribute ids the providers read (vxk::dtype::BBU's table).
namespace bbuattr {
inline constexpr int REL_CHARGE_STATE = 4;
inline constexpr int REMAINING_CAPACITY = 6;
inline constexpr int FULL_CHARGE_CAPACITY = 7;
inline constexpr int AVG_TIME_TO_EMPTY = 9;
inline constexpr int AVG_TIME_TO_FULL = 10;
inline constexpr int CYCLE_COUNT = 11;
inline constexpr int MFG_DAY = 15;
inline constexpr int MFG_MONTH = 16;
inline constexpr int MFG_YEAR = 17;
inline constexpr int DESIGN_CAPACITY = 18;
inline constexpr int DESIGN_VOLTAGE = 19;
inline constexpr int SERIAL_NO = 21;
inline constexpr int MFG_NAME = 23;
inline constexpr int DEVICE_NAME = 24;
inline constexpr int DEVICE_CHEMISTRY = 25;
inline constexpr int GAS_GAUGE_FULLY_DISCHARGED = 28;
inline constexpr int GAS_GAUGE_FULLY_CHARGED = 29;
inline constexpr int GAS_GAUGE_DISCHARGING = 30;
inline constexpr int GAS_GAUGE_OVER_TEMPERATURE = 35;
inline constexpr int GAS_GAUGE_OVERCHARGED = 37;
inline constexpr int PACK_MISSING = 51;  // 51 to 60: bits 0 to 9 of the firmware status word
inline constexpr int VOLTAGE_LOW = 52;
inline constexpr int TEMPERATURE_HIGH = 53;
inline constexpr int CHARGE_ACTIVE = 54;
inline constexpr int DISCHARGE_ACTIVE = 55;
inline constexpr int LEARN_CYCLE_REQUESTED = 56;
inline constexpr int LEARN_CYCLE_ACTIVE = 57;
inline constexpr int LEARN_CYCLE_FAILED = 58;
inline constexpr int LEARN_CYCLE_TIMEOUT = 59;
inline constexpr int I2C_ERROR = 60;
inline constexpr int BATTERY_TYPE = 61;
inline constexpr int VOLTAGE = 62;
inline constexpr int CURRENT = 63;
inline constexpr int TEMPERATURE = 64;
inline constexpr int FW_STATUS = 69;
inline constexpr int FRU = 70;
inline constexpr int REPLACE_PACK = 71;
inline constexpr int PREDICTIVE_FAILURE = 72;
inline constexpr int PACK_ENERGY = 73;
inline constexpr int CAPACITANCE = 74;
inline constexpr int TRANSPARENT_LEARN = 75;
inline constexpr int RETENTION_TIME = vxk::dtype::BBU::KEY_RETENTION_TIME;
} // namespace bbuattr

// The type code of the cache backup module; every other code is a battery proper.
inline constexpr long long MODULE_TYPE = 6;

// Every stored battery object, of every controller, in the repository's order.
ObjectList storedBatteries();
// The stored battery objects whose serial number (attribute 21) is `serial`, of every controller.
ObjectList storedBatteriesWithSerial(long long serial);
// The stored battery objects of one controller's system.
ObjectList storedBatteriesOf(fwk::dtype::TopLevelSystem* system);

// The object as a battery; a null or other object fails the check `message`.
vxk::dtype::BBU* asBattery(fwk::dtype::RepositoryObject* object, const char* context, const char* message);
// The battery's top-level system as a System (InternalController or QuorvanHba); another or no
// system fails the check `message`.
template <typename System>
System* batterySystem(fwk::dtype::RepositoryObject* battery, const char* context, const char* message) {
    auto* system = dynamic_cast<System*>(battery->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, context, message);
    return system;
}
// The SAS address text of the controller of `system` (empty when it has no Controller object).
std::string sasAddressOf(vxk::dtype::InternalController& system);

// The decimal number a key text begins with, after white space (a sign allowed), as a signed
// 64-bit value; nothing when the text does not begin with a number or it does not fit.
std::optional<long long> leadingNumber(const std::string& text);

} // namespace cim::prov::smi13::dod::battery

#endif // CIM_PROV_SMI13_DOD_BATTERY_BATTERYSUPPORT_H
