// Test controls of the simulated firmware's command families, exported by libdrovlib.so next to
// the DrovSim* controls of DrovLib.h. Safe for concurrent use (they take the model's lock).
#pragma once

#include <cstdint>

#include "standins/drovlib/DrovLib.h"

extern "C" {

// The firmware answers the allowed-operation queries (0x020A0000, 0x030B0000, 0x030B0100,
// 0x04070000) itself when `on` is non-zero; otherwise it refuses them as unknown commands and
// the library computes the answers. 0, or -1 for an unknown controller.
DROV_EXPORT int DrovSimCmdSetFwAllowedOps(uint32_t ctrlId, int on);
// Size, byte sum and count of the firmware images flashed so far; 0, or -1.
DROV_EXPORT int DrovSimCmdLastFlash(uint32_t ctrlId, uint32_t* size, uint32_t* sum, uint32_t* count);
// Temperature thresholds (SES encoding) of one sensor; 0, or -1 when there is no such sensor.
DROV_EXPORT int DrovSimCmdGetThresholds(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t sensor, uint8_t out[4]);
// Power supply `index` of the enclosure is off (1), on (0), or -1 when there is none.
// Sense requests a drive self test started from now on stays in progress for; 0, or -1.
DROV_EXPORT int DrovSimCmdSetSelfTestPolls(uint32_t ctrlId, uint32_t polls);
DROV_EXPORT int DrovSimCmdPowerSupplyOff(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t index);
}
