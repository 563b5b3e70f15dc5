// System command handlers of the packet, records and life cycle (class 0). They take no
// controller lock; each relies on the locks of the records it touches.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t InitLibCommand(_VK_LIB_CMD_PARAM_T* packet);    // 0/0 around InitLib
uint32_t GetCtrlList(_VK_LIB_CMD_PARAM_T* packet);       // 0/3
uint32_t GetLibVersion(_VK_LIB_CMD_PARAM_T* packet);     // 0/4
uint32_t GetLibParameters(_VK_LIB_CMD_PARAM_T* packet);  // 0/6
uint32_t SetLibParameters(_VK_LIB_CMD_PARAM_T* packet);  // 0/7
uint32_t ExitLibCommand(_VK_LIB_CMD_PARAM_T* packet);    // 0/9 around ExitLib

}  // namespace __QVK_VELTOLIB__
