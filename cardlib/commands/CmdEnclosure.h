// Enclosure commands (class 8).
//
// Handlers take the packet and return a library status; they run under the controller's lock
// held by the entry point (system commands excepted). Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t GetEnclConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetEnclStatus(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SetEnclElement(_VK_LIB_CMD_PARAM_T* packet);
uint32_t LocateEncl(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ShutdownEncl(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetEnclStatusEx(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetEnclElement(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
