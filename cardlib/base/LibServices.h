// Services of other command families that the life cycle calls: hardware discovery, sysfs
// detection and the event registry. The discovery and event families define them (Discovery.cpp,
// SysfsProc.cpp, AenRegistration.cpp).
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// Sets or clears bit 0 of gVKSystem.osFlags; 0 or 0x8017. Called by OSSpecificInitialize.
uint32_t vk_set_sysfs_present();
// Discovers the controllers of one group into the table and appends their ids to list; 0,
// 0x8002 or a failing step's status. Called by InitLib in hardware mode.
uint32_t DiscoverCtrl(_VK_CTRL_LIST_T* list, int groupIndex);

// Initialises the event registry's lock; 0 or 0x8018. Called by InitLib before systemLock.
uint32_t AenRegistryInitLock();
// Cancels every registration and frees the registry (CAenRegistration::CleanUp). Called by
// CleanLibrary first.
void AenRegistryCleanUp(bool retryBusy = true);

}  // namespace __QVK_VELTOLIB__
