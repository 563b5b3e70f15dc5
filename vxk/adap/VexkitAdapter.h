#ifndef VXK_ADAP_VEXKITADAPTER_H
#define VXK_ADAP_VEXKITADAPTER_H

// The storage library adapter's look-up of the facade that serves a controller. The facade of a
// library family is chosen by the top byte of the controller id (0x00 the controller line of the
// card library; 0x01, 0x02 and 0x04 the integrated-RAID and initiator-target families). The
// adapter's start-up registers one facade per family it loaded.
//
// Threads: safe for concurrent use; the registry is guarded by its own mutex. Facades are borrowed:
// a registered facade must outlive its registration.

#include <cstdint>

namespace vxk {
namespace adap {

class VexKitFacade;

class VexkitAdapter {
public:
    VexkitAdapter() = delete;

    // The facade registered for the controller's library family, or null when none is.
    static VexKitFacade* getFacadeInstance(uint32_t controllerId);
    // Registers `facade` (borrowed; null removes the registration) for the library family of
    // `controllerId` (its top byte), replacing any earlier one.
    static void setFacadeInstance(uint32_t controllerId, VexKitFacade* facade);
};

}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_VEXKITADAPTER_H
