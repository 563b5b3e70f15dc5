#include "vxk/dtype/InternalController.h"

namespace vxk {
namespace dtype {

InternalController::InternalController() = default;

InternalController::InternalController(fwk::dtype::OID oid) : TopLevelSystem(oid) {}

InternalController::~InternalController() = default;

uint32_t InternalController::getControllerId() {
    return static_cast<uint32_t>(getValueAttributeInt(KEY_CONTROLLER_ID));
}

} // namespace dtype
} // namespace vxk
