// Companion records of a controller that the provider reads beside the information block: the
// SAS PHY connection table and the flash card's device record.
//
// Byte layouts shared with the firmware and with the flash-card library family: they must not
// change; the fields read are pinned below. Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

// One PHY of the controller, 16 bytes.
struct _QV_SAS_PHY_CONNECTION {
    uint64_t sasAddress;  // attached SAS address; 0: nothing attached
    uint8_t attachedPhyId;
    uint8_t reserved9[2];
    uint8_t marker;       // 0xFF with a zero address flags the PHY
    uint8_t deviceType;   // bits 0-2 attached device type, 3-7 protocol flags
    uint8_t protocolFlags;
    uint8_t reserved14[2];
};
static_assert(sizeof(_QV_SAS_PHY_CONNECTION) == 16, "PHY connection entry is 16 bytes");
QVK_PIN(_QV_SAS_PHY_CONNECTION, attachedPhyId, 8);
QVK_PIN(_QV_SAS_PHY_CONNECTION, marker, 11);
QVK_PIN(_QV_SAS_PHY_CONNECTION, deviceType, 12);

constexpr uint32_t QV_MAX_SAS_PHY_CONNECTIONS = 16;

// The controller's PHY connection table, 264 bytes (firmware QV_DCMD_SAS_PHY_CONNECTIONS, read).
struct _QV_SAS_PHY_CONNECTIONS {
    uint32_t count;  // number of PHYs as the firmware reports it; entries hold at most 16
    uint8_t reserved4[4];
    _QV_SAS_PHY_CONNECTION entries[QV_MAX_SAS_PHY_CONNECTIONS];
};
static_assert(sizeof(_QV_SAS_PHY_CONNECTIONS) == 264, "PHY connection table is 264 bytes");
QVK_PIN(_QV_SAS_PHY_CONNECTIONS, entries, 8);

// Device record of a flash card, 22 bytes (library command 10/2 of the flash-card family).
struct _VK_ZH_DD_INFO_T {
    uint16_t auxilaryPowerPresent;
    uint16_t lifeCurveStatus;
    uint32_t ssdLifeLeft;
    uint32_t ddStatus;
    uint8_t lifeLeftWarningThreshold;
    uint8_t lifeLeftErrorThreshold;
    uint16_t temperatureWarningThreshold;
    uint16_t temperatureErrorThreshold;
    uint16_t temperature;
    uint8_t reserved20[2];
};
static_assert(sizeof(_VK_ZH_DD_INFO_T) == 22, "flash card device record is 22 bytes");
QVK_PIN(_VK_ZH_DD_INFO_T, lifeCurveStatus, 2);
QVK_PIN(_VK_ZH_DD_INFO_T, ssdLifeLeft, 4);
QVK_PIN(_VK_ZH_DD_INFO_T, ddStatus, 8);
QVK_PIN(_VK_ZH_DD_INFO_T, lifeLeftWarningThreshold, 12);
QVK_PIN(_VK_ZH_DD_INFO_T, temperatureWarningThreshold, 14);
QVK_PIN(_VK_ZH_DD_INFO_T, temperatureErrorThreshold, 16);
QVK_PIN(_VK_ZH_DD_INFO_T, temperature, 18);

#pragma pack(pop)
