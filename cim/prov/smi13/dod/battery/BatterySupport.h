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
namespace bbuattr = vxk::dtype::bbuattr;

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
