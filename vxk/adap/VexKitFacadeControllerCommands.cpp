// Base form of the command that the controller object's initialization abort sends. A family
// facade that serves it overrides the slot; elsewhere the command is refused with code 2.

#include "env/FunctionLogger.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacade.h"

namespace vxk {
namespace adap {

#define QVK_REFUSED_COMMAND(op)                  \
    env::FunctionLogger fl("VexKitFacade::" op); \
    facade::notFound(fl.name(), __LINE__, __FILE__)

uint32_t VexKitFacade::stopInitialization(uint32_t, uint8_t) { QVK_REFUSED_COMMAND("stopInitialization"); }

#undef QVK_REFUSED_COMMAND

}  // namespace adap
}  // namespace vxk
