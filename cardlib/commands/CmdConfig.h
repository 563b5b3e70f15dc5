// Configuration commands, array information and allowed operations (class 4).
//
// Handlers take the packet and return a library status; they run under the controller's lock
// held by the entry point (system commands excepted). Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t ReadConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t AddConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ClearConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ScanForeignConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ReadForeignConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ReadConfigAfterImport(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ImportForeignConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ClearForeignConfig(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetArrayInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetConfigAllowedOperation(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ResizeArray(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
