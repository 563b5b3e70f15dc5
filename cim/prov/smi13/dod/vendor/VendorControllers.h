#ifndef CIM_PROV_SMI13_DOD_VENDOR_VENDORCONTROLLERS_H
#define CIM_PROV_SMI13_DOD_VENDOR_VENDORCONTROLLERS_H

// What the raw command, pinned cache and support classes share about their controllers: the
// system class a controller shows, the return code of a controller status, and the target of
// their methods.
//
// Threads: stateless; the object readers run under the caller's read hold.

#include <cstdint>
#include <string>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {
class Controller;
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::vendor {

// The controller layer's status for an operation the controller does not support.
inline constexpr uint32_t CONTROLLER_NOT_SUPPORTED = 4106;

// "0" for status 0, "1" for CONTROLLER_NOT_SUPPORTED, "4" for any other status.
const std::string& answerOfStatus(uint32_t status);

// Which flag tells an initiator-target controller from an integrated-RAID one: the Controller
// object's kind, or the controller object's initiator-target attribute.
enum class ItRule { CONTROLLER_FLAG, SYSTEM_FLAG };

// The controller object of `controller`; a controller without one fails the check
// (context, message).
vxk::dtype::InternalController& controllerRoot(vxk::dtype::Controller& controller, const char* context,
                                               const char* message);

// "QVK_QuorvanHBA" for the controller line, else "QVK_InitiatorTargetController" when `rule`
// says initiator-target, else "QVK_IntegratedRAIDController". A controller without a controller
// object fails the check (context, message).
std::string controllerSystemClass(vxk::dtype::Controller& controller, const char* context, const char* message,
                                  ItRule rule);

// What a method of these services needs of its controller, copied under the frame's read hold.
struct ControllerTarget {
    vxk::dtype::InternalController* root;  // the controller object; null when the controller has none
};

// The method target of the stored object `object`; an object that is no Controller fails the
// check (context, message).
ControllerTarget controllerTargetOf(fwk::dtype::RepositoryObject* object, const char* context, const char* message);

} // namespace cim::prov::smi13::dod::vendor

#endif // CIM_PROV_SMI13_DOD_VENDOR_VENDORCONTROLLERS_H
