// Controller commands of the controller object's firmware operations: one packet each.

#include "vxk/adap/VexKitFacade.h"

#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/adap/FacadeSend.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_UNKNOWN_IMAGE;

namespace {

constexpr uint32_t IMAGE_NOT_RECOGNISED = 0xFFFFFFFF;

// Image kind -> the kind byte of the flash command; -1 for a kind without one.
int flashKindByte(uint32_t kind) {
    // Kind 2 has no flash byte, while kind 4 maps to 0, which is a valid byte. The missing case is
    // therefore -1, and the caller tests for a negative value, not for zero.
    switch (kind) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 3;
    case 4: return 0;
    default: return -1;
    }
}

}  // namespace

uint32_t VexKitFacade::ResetController(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacade::ResetController");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CTRL_RESET, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::flashControllerImage(uint32_t ctrlId, uint32_t imageKind, uint32_t size, uint8_t*& image,
                                            bool flag) {
    env::FunctionLogger fl("VexKitFacade::flashControllerImage");
    // Checked ahead of the mapping, which would also turn this value into -1 and so report 1
    // instead of VK_ERR_UNKNOWN_IMAGE.
    if (imageKind == IMAGE_NOT_RECOGNISED) return VK_ERR_UNKNOWN_IMAGE;
    int const kindByte = flashKindByte(imageKind);
    if (kindByte < 0) {
        env::Trace::traceErrorFormat("%s - invalid argument.", fl.name());
        return 1;
    }
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CTRL_FLASH_FIRMWARE, ctrlId, image, size, false);
    // Only 0 to 3 reach this cast, so it loses nothing: kind 1 goes out as 2, with the flag in the
    // first extension byte.
    p.cmdParam = static_cast<uint8_t>(kindByte);
    p.cmdParamExt[0] = flag ? 1 : 0;
    return fireVexkitCommand(p, fl.name());
}

}  // namespace vxk::adap
