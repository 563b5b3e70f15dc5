// Operating-system device mapping commands (1/12, 1/21, 1/24, 1/25).
//
// Handlers take the packet and return a library status; they run under the controller's lock
// held by the entry point (system commands excepted). Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t GetLDDistribution(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetPDDistribution(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetExtLDDistribution(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetExtPDDistribution(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
