// Firmware records about enclosures, backplanes, SAS connectors and the battery.
//
// The library moves these between the firmware and its callers without interpreting them; the
// provider's storage objects read them. The byte layouts must not change: every named field is
// pinned below; reserved bytes are carried unchanged. Counts come from the firmware and are
// bounded by the record's capacity by every reader. Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

constexpr uint32_t QV_MAX_ENCLOSURES = 32;
constexpr uint32_t QV_ENCL_MAX_SLOT_POSITIONS = 64;
constexpr uint16_t QV_ENCL_EMPTY_SLOT = 0xFFFF;
constexpr uint16_t QV_ENCL_EMPTY_SLOT_ALT = 0x00FF;
constexpr uint8_t QV_ENCL_NO_CONNECTOR = 0xFF;

// One enclosure or backplane of the legacy list, 144 bytes.
struct _QV_ENCL_INFO {
    uint16_t enclDeviceId;
    uint8_t enclIndex;
    uint8_t numSlots;
    uint8_t numPowerSupplies;
    uint8_t numFans;
    uint8_t numTempSensors;
    uint8_t numAlarms;
    uint8_t numSIMs;
    uint8_t faultFlag;
    uint8_t enclType;
    uint8_t reserved11;
    uint8_t enclPosition;
    uint8_t connectorIndex;  // 0xFF = none (a backplane)
    uint8_t slotOffset;      // first slot's position in pdDeviceIds
    uint8_t pdCount;
    uint16_t pdDeviceIds[QV_ENCL_MAX_SLOT_POSITIONS];  // 0xFFFF / 0x00FF = empty
};
static_assert(sizeof(_QV_ENCL_INFO) == 144, "enclosure entry is 144 bytes");
QVK_PIN(_QV_ENCL_INFO, numPowerSupplies, 4);
QVK_PIN(_QV_ENCL_INFO, numSIMs, 8);
QVK_PIN(_QV_ENCL_INFO, enclPosition, 12);
QVK_PIN(_QV_ENCL_INFO, connectorIndex, 13);
QVK_PIN(_QV_ENCL_INFO, pdCount, 15);
QVK_PIN(_QV_ENCL_INFO, pdDeviceIds, 16);

// The legacy enclosure list, 4616 bytes (firmware QV_DCMD_ENCL_LIST).
struct _QV_ENCL_LIST {
    uint32_t enclCount;  // at most 32
    uint8_t reserved4[4];
    _QV_ENCL_INFO entries[QV_MAX_ENCLOSURES];
};
static_assert(sizeof(_QV_ENCL_LIST) == 4616, "enclosure list is 4616 bytes");
QVK_PIN(_QV_ENCL_LIST, entries, 8);

// Fixed part of one entry of the extended list; the device ids (u16 each) follow up to
// entrySize bytes from the entry's start.
struct _QV_ENCL_INFO_EXT {
    uint32_t entrySize;
    uint8_t reserved4[2];
    uint16_t enclDeviceId;
    uint16_t numSlots;
    uint8_t enclIndex;
    uint8_t numPowerSupplies;
    uint8_t numFans;
    uint8_t numTempSensors;
    uint8_t numAlarms;
    uint8_t numSIMs;
    uint8_t faultFlag;
    uint8_t enclType;
    uint8_t reserved18;
    uint8_t enclPosition;
    uint8_t connectorIndex;
    uint8_t reserved21[5];
    uint16_t slotOffset;
    uint16_t pdCount;
};
static_assert(sizeof(_QV_ENCL_INFO_EXT) == 30, "extended entry's fixed part is 30 bytes");
QVK_PIN(_QV_ENCL_INFO_EXT, enclDeviceId, 6);
QVK_PIN(_QV_ENCL_INFO_EXT, numSlots, 8);
QVK_PIN(_QV_ENCL_INFO_EXT, enclIndex, 10);
QVK_PIN(_QV_ENCL_INFO_EXT, enclPosition, 19);
QVK_PIN(_QV_ENCL_INFO_EXT, connectorIndex, 20);
QVK_PIN(_QV_ENCL_INFO_EXT, slotOffset, 26);
QVK_PIN(_QV_ENCL_INFO_EXT, pdCount, 28);

// Header of the extended enclosure list; entries follow from byte 8.
struct _QV_ENCL_LIST_EXT {
    uint32_t listSize;
    uint32_t enclCount;
};
static_assert(sizeof(_QV_ENCL_LIST_EXT) == 8, "extended list header is 8 bytes");

// One SAS connector, 20 bytes.
struct _QV_SAS_CONNECTOR_INFO {
    uint8_t sasConnectorLocation;
    uint8_t sasConnectorReserved[2];
    uint8_t sasConnectorMuxIndex;
    char sasConnectorName[16];
};
static_assert(sizeof(_QV_SAS_CONNECTOR_INFO) == 20, "connector entry is 20 bytes");

constexpr uint32_t QV_MAX_SAS_CONNECTORS = 8;

// The SAS connector table, 168 bytes (firmware QV_DCMD_SAS_CONNECTORS).
struct _QV_SAS_CONNECTORS {
    uint32_t connectorCount;  // at most 8
    uint8_t reserved4[4];
    _QV_SAS_CONNECTOR_INFO entries[QV_MAX_SAS_CONNECTORS];
};
static_assert(sizeof(_QV_SAS_CONNECTORS) == 168, "connector table is 168 bytes");

// Battery status, 64 bytes (firmware QV_DCMD_BBU_GET_STATUS).
struct _QV_BBU_STATUS {
    uint8_t batteryType;  // type 6 uses bytes 32, 33 and 35 differently
    uint8_t reserved1;
    uint16_t voltage;
    int16_t current;
    uint16_t temperature;
    uint32_t fwStatus;  // bit 0 pack missing, 1 voltage low, 2 temperature high, ...
    uint8_t reserved12[20];
    uint16_t gasGaugeStatus;
    union {
        struct {
            uint16_t iBBURelStateOfCharge;
            uint16_t iBBUChargerSystemState;
            uint16_t iBBUChargerSystemCtrl;
            uint16_t iBBUChargingCurrent;
            uint16_t iBBUAbsoluteChargeState;
            uint16_t iBBUMaxError;
            uint8_t retentionTime;
        } charger;
        struct {
            uint16_t relativeStateOfCharge;
            uint16_t chargerStatus;
            uint16_t remainingCapacity;
            uint16_t fullChargeCapacity;
            uint8_t isSOHGood;
            uint8_t reserved43[4];
        } gauge;
    } detail;
    uint8_t reserved47[17];
};
static_assert(sizeof(_QV_BBU_STATUS) == 64, "battery status is 64 bytes");
QVK_PIN(_QV_BBU_STATUS, fwStatus, 8);
QVK_PIN(_QV_BBU_STATUS, gasGaugeStatus, 32);
QVK_PIN(_QV_BBU_STATUS, detail, 34);
QVK_PIN(_QV_BBU_STATUS, reserved47, 47);

// Battery capacity, 48 bytes (firmware QV_DCMD_BBU_GET_CAPACITY).
struct _QV_BBU_CAPACITY_INFO {
    uint16_t relChargeState;
    uint16_t absoluteChargeState;
    uint16_t remainingCapacity;
    uint16_t fullChargeCapacity;
    uint16_t runTimeOnEmpty;
    uint16_t avgTimeToEmpty;
    uint16_t avgTimeToFull;
    uint16_t cycleCount;
    uint16_t maxError;
    uint16_t remainingCacheAlarm;
    uint16_t remainingTimeAlarm;
    uint8_t reserved22[26];
};
static_assert(sizeof(_QV_BBU_CAPACITY_INFO) == 48, "battery capacity is 48 bytes");
QVK_PIN(_QV_BBU_CAPACITY_INFO, remainingTimeAlarm, 20);

// Battery design, 64 bytes (firmware QV_DCMD_BBU_GET_DESIGN).
struct _QV_BBU_DESIGN_INFO {
    uint32_t mfgDate;  // bits 0-4 day, 5-8 month, 9-24 year
    uint16_t designCapacity;
    uint16_t designVoltage;
    uint16_t specificationInfo;
    uint16_t serialNo;
    uint16_t packStatConfig;
    char mfgName[12];
    char deviceName[8];
    char deviceChemistry[5];
    char mfgData[25];
};
static_assert(sizeof(_QV_BBU_DESIGN_INFO) == 64, "battery design is 64 bytes");
QVK_PIN(_QV_BBU_DESIGN_INFO, serialNo, 10);
QVK_PIN(_QV_BBU_DESIGN_INFO, mfgName, 14);
QVK_PIN(_QV_BBU_DESIGN_INFO, deviceName, 26);
QVK_PIN(_QV_BBU_DESIGN_INFO, deviceChemistry, 34);
QVK_PIN(_QV_BBU_DESIGN_INFO, mfgData, 39);

// Battery properties, 32 bytes (QV_DCMD_BBU_GET_PROP read, QV_DCMD_BBU_SET_PROP write).
struct _QV_BBU_PROPERTIES {
    uint32_t autoLearnPeriod;
    uint32_t nextLearnPeriod;
    uint8_t learnDelayInterval;
    uint8_t autoLearnMode;
    uint8_t reserved10[22];
};
static_assert(sizeof(_QV_BBU_PROPERTIES) == 32, "battery properties are 32 bytes");
QVK_PIN(_QV_BBU_PROPERTIES, learnDelayInterval, 8);

// The battery status command answers this firmware status when no battery is present.
constexpr uint8_t QV_STATUS_BBU_NOT_PRESENT = 0x22;

// Battery type whose module reports its remaining capacity in bytes 32 and 35 of the status.
constexpr uint8_t QV_BBU_TYPE_ALT_LAYOUT = 6;

#pragma pack(pop)

// Remaining capacity of a module of type QV_BBU_TYPE_ALT_LAYOUT: byte 35 is the high byte and
// byte 32 the low byte (bytes 33 and 34 belong to other values). Read bytewise, so the result
// does not depend on the host's byte order.
inline uint16_t qvBbuAltRemainingCapacity(const _QV_BBU_STATUS& status) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&status);
    return static_cast<uint16_t>((bytes[35] << 8) | bytes[32]);
}
