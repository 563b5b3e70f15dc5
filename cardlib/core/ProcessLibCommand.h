// The one exported entry point of the card management library.
//
// Callers may enter from several threads at once; commands for one controller run one at a
// time under that controller's lock, others in parallel. The packet and its buffer stay the
// caller's. Returns 0, a firmware status byte below 0x100, or a library status (VkStatus.h).
// No exception crosses it. Once the unload hook has torn the library down at a process's end,
// every command answers 0x801A, as before initialisation.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

extern "C" __attribute__((visibility("default"))) uint32_t ProcessLibCommand(
    _VK_LIB_CMD_PARAM_T* packet);
