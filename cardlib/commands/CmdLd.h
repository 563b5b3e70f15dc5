// Logical drive commands (class 3).
//
// Handlers take the packet and return a library status; they run under the controller's lock
// held by the entry point (system commands excepted). Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t GetLDInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetLDProperties(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SetLDProperties(_VK_LIB_CMD_PARAM_T* packet);
uint32_t DeleteLD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StartLocateLD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StopLocateLD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StartCC(_VK_LIB_CMD_PARAM_T* packet);
uint32_t CancelCC(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetLDProgress(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StartInit(_VK_LIB_CMD_PARAM_T* packet);
uint32_t CancelInit(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetPDInLD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StartRecon(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetReconInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetLDAllowedOperation(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
