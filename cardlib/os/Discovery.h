// Controller discovery: the card driver's device node (found through /proc/devices), the SCSI
// hosts of the driver (sysfs scsi_host class, or /proc on old kernels) entered into the
// controller table in host-number order, the two controller commands that report the driver
// side of a controller (1/11 PCI location, 1/19 driver version), and small OS routines.
//
// Thread safety: SetupDevNode and DiscoverCtrl run only inside InitLib, before other threads
// use the library. The commands run under the controller's lock held by the dispatcher.
// DiscoverCtrl and vk_set_sysfs_present are declared in LibServices.h (called by the life cycle).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "cardlib/base/LibServices.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// Makes sure the group's device node exists with the driver's major number. 0, 19 (the driver
// is not loaded) or the errno of the failing call.
uint32_t SetupDevNode(_VK_CTRL_GROUP* group);
// The adapter map from sysfs when present, else from /proc; 0 or a status.
uint32_t GetCtrlMap(VK_ADAPTER_MAP* map, uint32_t* count, int groupIndex);
// The adapter map from the sysfs scsi_host class, sorted by host number. 0, 0x8021 or the class
// path lookup's status. A host whose device link does not name a "hostN" below a PCI address is
// left out.
uint32_t vk_get_adapter_map(VK_ADAPTER_MAP* map, uint32_t* count, int groupIndex);

uint32_t GetPCIInfo(_VK_LIB_CMD_PARAM_T* packet);        // 1/11
uint32_t GetDriverVersion(_VK_LIB_CMD_PARAM_T* packet);  // 1/19

// OS routines.
void Sleep(int milliseconds);
// Reads once; 0 (a short read counts as success) or 0x8017.
uint32_t VKOsRead(int descriptor, void* buffer, size_t length);
void VKCloseHandle(int* handle);
// Zero-fills target and writes source's bytes into it in reverse order.
void SwapBytes(const void* source, void* target, uint32_t length);

}  // namespace __QVK_VELTOLIB__
