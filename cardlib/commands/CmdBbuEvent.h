// Battery commands (class 5) and event log commands (class 7).
//
// Handlers take the packet and return a library status; they run under the controller's lock
// held by the entry point (system commands excepted). Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t GetBBUStatus(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetBBUCapacityInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetBBUDesignInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t BBULearn(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetBBUProperties(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SetBBUProperties(_VK_LIB_CMD_PARAM_T* packet);
uint32_t BBUSleep(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetEventSequenceInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetEventDetails(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ClearEvents(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
