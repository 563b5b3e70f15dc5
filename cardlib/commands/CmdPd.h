// Physical drive commands (class 2).
//
// Handlers take the packet and return a library status; they run under the controller's lock
// held by the entry point (system commands excepted). Each is listed in the dispatch table.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t GetPDInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t SetPDState(_VK_LIB_CMD_PARAM_T* packet);
uint32_t ReplaceMissingPD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t MarkPDMissing(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StartRebuild(_VK_LIB_CMD_PARAM_T* packet);
uint32_t CancelRebuild(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetPDProgress(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StartLocatePD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t StopLocatePD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t MakeGlobalHotspare(_VK_LIB_CMD_PARAM_T* packet);
uint32_t MakeDedicatedHotspare(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetDedicatedHotspareInfo(_VK_LIB_CMD_PARAM_T* packet);
uint32_t RemoveHotspare(_VK_LIB_CMD_PARAM_T* packet);
uint32_t PreparePDForRemoval(_VK_LIB_CMD_PARAM_T* packet);
uint32_t UndoPreparePDForRemoval(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetLDOfPD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t FormatPD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t AbortFormatPD(_VK_LIB_CMD_PARAM_T* packet);
uint32_t GetPDAllowedOperation(_VK_LIB_CMD_PARAM_T* packet);
uint32_t MakeHotspare(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
