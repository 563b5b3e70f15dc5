// Event registry services for a build that carries no event family: there is no registry, so
// there is nothing to initialise or clean up.
#include "cardlib/LibServices.h"
#include "cardlib/VkStatus.h"

namespace __QVK_VELTOLIB__ {

uint32_t AenRegistryInitLock() { return VK_SUCCESS; }

void AenRegistryCleanUp() {}

}  // namespace __QVK_VELTOLIB__
