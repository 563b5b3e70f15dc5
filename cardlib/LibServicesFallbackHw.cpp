// Hardware discovery for a build that carries no discovery family: sysfs is not detected and no
// controller is found, so hardware-mode InitLib answers 0x8002.
#include "cardlib/LibServices.h"
#include "cardlib/VkDebug.h"
#include "cardlib/VkStatus.h"

namespace __QVK_VELTOLIB__ {

uint32_t vk_set_sysfs_present() { return VK_SUCCESS; }

uint32_t DiscoverCtrl(_VK_CTRL_LIST_T* /*list*/, int /*groupIndex*/) {
    DebugLog("DiscoverCtrl: No controller found");
    return VK_ERR_NO_CTRL;
}

}  // namespace __QVK_VELTOLIB__
