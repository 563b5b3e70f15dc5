// Partition tables (0/8).
//
// Handlers take the packet and return a library status; they run under the controller's lock
// held by the entry point (system commands excepted). Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t GetPartitionInfo(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
