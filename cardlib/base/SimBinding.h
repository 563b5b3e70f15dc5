// Entry points of the optional simulator library "libdrovlib.so", resolved by InitLib in
// simulation mode. The pointers are written only by InitLib and CleanLibrary, before and after
// other threads use them.
#pragma once

#include <cstdint>

#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"

extern "C" {
typedef uint32_t (*SimInitLibFn)(_VK_CTRL_LIST_T* list);
typedef uint32_t (*SimSendIoctlFn)(uint32_t ctrlId, _QFI_IOCTL* request, uint32_t requestSize);
// The library's new-event routine handed to the simulator; called when the simulated firmware
// logs new events.
typedef void (*SimAenRoutine)(void);
typedef uint32_t (*SimSetupAENHandlerFn)(SimAenRoutine routine);

extern SimInitLibFn SimInitLib;
extern SimSendIoctlFn SimSendIoctl;
extern SimSetupAENHandlerFn SimSetupAENHandler;
}

namespace __QVK_VELTOLIB__ {
// The simulator library's file name as loaded by InitLib.
constexpr const char* VK_SIM_LIBRARY_NAME = "libdrovlib.so";
}  // namespace __QVK_VELTOLIB__
