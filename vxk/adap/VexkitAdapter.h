#ifndef VXK_ADAP_VEXKITADAPTER_H
#define VXK_ADAP_VEXKITADAPTER_H

// The storage library adapter's directory of facades: which facade serves a controller, chosen
// by the library family in the top byte of the controller id. The adapter's start-up registers
// one facade per family it loaded; the storage objects and the controller object look theirs up.
//
// Threads: safe for concurrent use. A registered facade is not owned and must outlive its
// registration.

#include <cstdint>

namespace vxk {
namespace adap {

class VexKitFacade;

class VexkitAdapter {
public:
    VexkitAdapter() = delete;

    // The facade of the controller's library family. A family without a facade fails the check
    // "facade not found" (env::QelaException code 1): every controller known to the adapter has
    // one.
    static VexKitFacade* getFacadeInstance(uint32_t controllerId);
    // The facade of the controller's library family, or null when the family has none (for
    // readers that carry on as when every read failed).
    static VexKitFacade* findFacade(uint32_t controllerId);

    // Makes `facade` the one of `family` (the top byte of the controller ids it serves, 0 for the
    // controller line of the card library); null removes the family's facade.
    static void registerFacade(uint8_t family, VexKitFacade* facade);
};

} // namespace adap
} // namespace vxk

#endif // VXK_ADAP_VEXKITADAPTER_H
