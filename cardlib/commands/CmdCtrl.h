// Controller commands (class 1, except 1/6 topology and the operating-system and driver
// queries) and the system health command 0/5.
//
// Handlers take the caller's packet and return a library status. Class-1 handlers run under the
// controller's lock held by the entry point; GetSystemHealth is a system command and holds no
// controller lock. Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t GetCtrlInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetCtrlProp(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SetCtrlProp(_VK_LIB_CMD_PARAM_T* packet);
uint32_t FlashCtrlFirmware(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetPDList(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetEnclList(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetAlarm(_VK_LIB_CMD_PARAM_T* packet);
uint32_t EnableAlarm(_VK_LIB_CMD_PARAM_T* packet);
uint32_t DisableAlarm(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SilenceAlarm(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetLDList(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetPatrolReadStatusInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetPatrolReadProperties(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SetPatrolReadProperties(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StartPatrolReadOperation(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StopPatrolReadOperation(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetCtrlHealth(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SelfCheckDiagnostic(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetAllLDsAllowedOperation(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetSystemHealth(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
