// Firmware records describing a controller: the information block, the changeable properties
// and the manufacturing record.
//
// The firmware fills these; the library moves them unchanged between the firmware and its
// caller, and the provider reads them. The byte layouts must not change: every named field is
// pinned below. Reserved bytes are carried unchanged. Texts end at the first zero byte or at the
// end of their array. Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

// Controller properties, 64 bytes (firmware QV_DCMD_CTRL_GET_PROP read, QV_DCMD_CTRL_SET_PROP write).
struct _QV_CTRL_PROP {
    uint16_t seqNum;
    uint16_t predFailPollInterval;
    uint16_t intThrottleCount;
    uint16_t intThrottleTimeUs;
    uint8_t rebuildRate;
    uint8_t patrolReadRate;
    uint8_t bgiRate;
    uint8_t ccRate;
    uint8_t reconRate;
    uint8_t cacheFlushInterval;
    uint8_t spinupDriveCount;
    uint8_t spinupDelay;
    uint8_t clusterEnable;
    uint8_t coercionMode;
    uint8_t alarmEnable;
    uint8_t disableAutoRebuild;
    uint8_t disableBatteryWarning;
    uint8_t eccBucketSize;
    uint16_t eccBucketLeakRate;
    uint8_t restoreHotSpareOnInsertion;
    uint8_t exposeEnclosureDevices;
    uint8_t maintainFailHistory;
    uint8_t disallowHostRequestReordering;
    uint8_t abortCCOnError;
    uint8_t loadBalanceMode;
    uint8_t reserved30[2];
    uint8_t propFlags;
    uint8_t propFlags2;
    uint8_t propFlags3;
    uint8_t reserved35[3];
    uint16_t spinDownTime;  // minutes
    uint8_t reserved40[24];
};
static_assert(sizeof(_QV_CTRL_PROP) == 64, "controller properties are 64 bytes");
QVK_PIN(_QV_CTRL_PROP, rebuildRate, 8);
QVK_PIN(_QV_CTRL_PROP, eccBucketLeakRate, 22);
QVK_PIN(_QV_CTRL_PROP, loadBalanceMode, 29);
QVK_PIN(_QV_CTRL_PROP, propFlags, 32);
QVK_PIN(_QV_CTRL_PROP, propFlags3, 34);
QVK_PIN(_QV_CTRL_PROP, spinDownTime, 38);

// One firmware image component, 72 bytes.
struct _QV_IMAGE_COMPONENT {
    char name[8];
    char version[32];
    char buildDate[16];
    char buildTime[16];
};
static_assert(sizeof(_QV_IMAGE_COMPONENT) == 72, "image component is 72 bytes");

constexpr uint32_t QV_MAX_IMAGE_COMPONENTS = 8;

// Controller information block, 2048 bytes (firmware QV_DCMD_CTRL_GET_INFO, read).
struct _QV_CTRL_INFO {
    uint16_t pciVendorId;
    uint16_t pciDevId;
    uint16_t pciSubVendorId;
    uint16_t pciSubDevId;
    uint8_t reserved8[24];
    uint8_t hostInterface;
    uint8_t reserved33[6];
    uint8_t hostPortCount;
    uint64_t hostPortAddr[8];
    uint8_t deviceInterface;
    uint8_t reserved105[6];
    uint8_t devicePortCount;
    uint64_t devicePortAddr[8];
    uint32_t imageCheckword;
    uint32_t imageComponentCount;  // valid entries of imageComponent; bounded by 8 when read
    _QV_IMAGE_COMPONENT imageComponent[QV_MAX_IMAGE_COMPONENTS];
    uint32_t pendingImageComponentCount;
    _QV_IMAGE_COMPONENT pendingImageComponent[QV_MAX_IMAGE_COMPONENTS];
    uint8_t maxArms;
    uint8_t maxSpans;
    uint8_t maxArrays;
    uint8_t maxLDs;  // 0: the controller builds no logical drives
    char productName[80];
    char serialNo[32];
    uint8_t hwPresent;  // bit 0 battery, 1 alarm, 2 NVRAM, 3 UART, 4 memory, 5 flash
    uint8_t hwPresent2;
    uint8_t reserved1458[2];
    uint32_t currentFwTime;
    uint16_t maxConcurrentCmds;
    uint16_t maxSgeCount;
    uint32_t maxRequestSize;
    uint16_t ldPresentCount;
    uint16_t ldDegradedCount;
    uint16_t ldOfflineCount;
    uint16_t pdPresentCount;
    uint16_t pdDiskPresentCount;
    uint16_t pdDiskPredFailureCount;
    uint16_t pdDiskFailedCount;
    uint16_t nvramSize;
    uint16_t memorySize;
    uint16_t flashSize;
    uint16_t memCorrectableErrorCount;
    uint16_t memUncorrectableErrorCount;
    uint8_t maxHANodes;
    uint8_t clusterActive;
    uint16_t maxStripesPerIo;
    uint8_t raidLevels;
    uint8_t raidLevels2;
    uint8_t raidLevels3;
    uint8_t reserved1503;
    uint8_t adapterOperations;
    uint8_t adapterOperations2;
    uint8_t adapterOperations3;
    uint8_t adapterOperations4;
    uint8_t ldOperations;
    uint8_t ldOperations2;
    uint8_t ldOperations3;
    uint8_t reserved1511;
    uint8_t stripeSizeMin;
    uint8_t stripeSizeMax;
    uint8_t reserved1514[2];
    uint8_t pdOperations;
    uint8_t pdOperations2;
    uint8_t reserved1518[2];
    uint8_t pdMixSupport;
    uint8_t reserved1521[3];
    uint16_t eccBucketCount;
    uint8_t reserved1526[2];
    uint8_t ctrlStatus;
    uint8_t ctrlStatus2;
    uint16_t apiVersion;
    uint16_t apiFwdCompatibility;
    uint16_t apiBkwdCompatibility;
    _QV_CTRL_PROP properties;
    char packageVersion[96];
    uint64_t devicePortAddr2[8];
    uint8_t reserved1760[128];
    uint16_t raidLevelDriveLimits[10];  // bits 0-3 minimum, 4-15 maximum drives
    uint8_t reserved1908[12];
    uint16_t maxPds;
    uint16_t driveLimits2[2];
    uint16_t ddfSize;
    uint8_t maxLdsPerArray;  // 0: the firmware left the drive-limit block empty
    uint8_t reserved1929[7];
    uint16_t maxConfigurableSSCSize;
    uint16_t currentSSCSize;
    uint8_t reserved1940[16];
    uint8_t adapterOperations5;
    uint8_t adapterOperations6;
    uint8_t adapterOperations7;
    uint8_t adapterOperations8;
    uint8_t reserved1960[33];
    uint8_t temperatureROC;
    uint8_t temperatureCtrl;
    uint8_t reserved1995[5];
    uint8_t haStatus;
    uint8_t haStatus2;
    uint8_t reserved2002[2];
    uint8_t clusterId[16];  // all zero: in no high-availability pair
    uint8_t reserved2020[4];
    uint8_t adapterOperations9;  // bit 5: extended logical-drive count support
    uint8_t reserved2025[23];
};
static_assert(sizeof(_QV_CTRL_INFO) == 2048, "controller information is 2048 bytes");
QVK_PIN(_QV_CTRL_INFO, hostInterface, 32);
QVK_PIN(_QV_CTRL_INFO, hostPortCount, 39);
QVK_PIN(_QV_CTRL_INFO, hostPortAddr, 40);
QVK_PIN(_QV_CTRL_INFO, deviceInterface, 104);
QVK_PIN(_QV_CTRL_INFO, devicePortCount, 111);
QVK_PIN(_QV_CTRL_INFO, devicePortAddr, 112);
QVK_PIN(_QV_CTRL_INFO, imageCheckword, 176);
QVK_PIN(_QV_CTRL_INFO, imageComponentCount, 180);
QVK_PIN(_QV_CTRL_INFO, imageComponent, 184);
QVK_PIN(_QV_CTRL_INFO, pendingImageComponentCount, 760);
QVK_PIN(_QV_CTRL_INFO, pendingImageComponent, 764);
QVK_PIN(_QV_CTRL_INFO, maxArms, 1340);
QVK_PIN(_QV_CTRL_INFO, maxLDs, 1343);
QVK_PIN(_QV_CTRL_INFO, productName, 1344);
QVK_PIN(_QV_CTRL_INFO, serialNo, 1424);
QVK_PIN(_QV_CTRL_INFO, hwPresent, 1456);
QVK_PIN(_QV_CTRL_INFO, currentFwTime, 1460);
QVK_PIN(_QV_CTRL_INFO, ldPresentCount, 1472);
QVK_PIN(_QV_CTRL_INFO, pdDiskPresentCount, 1480);
QVK_PIN(_QV_CTRL_INFO, pdDiskFailedCount, 1484);
QVK_PIN(_QV_CTRL_INFO, memUncorrectableErrorCount, 1494);
QVK_PIN(_QV_CTRL_INFO, maxHANodes, 1496);
QVK_PIN(_QV_CTRL_INFO, raidLevels, 1500);
QVK_PIN(_QV_CTRL_INFO, adapterOperations, 1504);
QVK_PIN(_QV_CTRL_INFO, ldOperations, 1508);
QVK_PIN(_QV_CTRL_INFO, stripeSizeMin, 1512);
QVK_PIN(_QV_CTRL_INFO, pdOperations, 1516);
QVK_PIN(_QV_CTRL_INFO, pdMixSupport, 1520);
QVK_PIN(_QV_CTRL_INFO, eccBucketCount, 1524);
QVK_PIN(_QV_CTRL_INFO, ctrlStatus, 1528);
QVK_PIN(_QV_CTRL_INFO, apiVersion, 1530);
QVK_PIN(_QV_CTRL_INFO, properties, 1536);
QVK_PIN(_QV_CTRL_INFO, packageVersion, 1600);
QVK_PIN(_QV_CTRL_INFO, devicePortAddr2, 1696);
QVK_PIN(_QV_CTRL_INFO, raidLevelDriveLimits, 1888);
QVK_PIN(_QV_CTRL_INFO, maxPds, 1920);
QVK_PIN(_QV_CTRL_INFO, driveLimits2, 1922);
QVK_PIN(_QV_CTRL_INFO, ddfSize, 1926);
QVK_PIN(_QV_CTRL_INFO, maxLdsPerArray, 1928);
QVK_PIN(_QV_CTRL_INFO, maxConfigurableSSCSize, 1936);
QVK_PIN(_QV_CTRL_INFO, adapterOperations5, 1956);
QVK_PIN(_QV_CTRL_INFO, adapterOperations8, 1959);
QVK_PIN(_QV_CTRL_INFO, temperatureROC, 1993);
QVK_PIN(_QV_CTRL_INFO, haStatus, 2000);
QVK_PIN(_QV_CTRL_INFO, clusterId, 2004);
QVK_PIN(_QV_CTRL_INFO, adapterOperations9, 2024);

// Logical drives per array assumed where the firmware leaves the drive-limit block empty
// (_QV_CTRL_INFO::maxLdsPerArray 0) or the controller information cannot be read.
constexpr uint8_t QV_DEFAULT_MAX_LDS_PER_ARRAY = 16;

constexpr uint8_t QV_HW_PRESENT_BATTERY = 0x01;
constexpr uint8_t QV_ADAPTER_OPS9_EXT_LD = 0x20;

// Manufacturing record, 32 bytes (firmware QV_DCMD_CTRL_MFC_MFG, read).
struct _QV_MFC_MFG {
    uint16_t mfgDate;  // bits 0-4 day, 5-8 month, 9-15 year
    uint8_t reserved2[18];
    char boardVersion[12];
};
static_assert(sizeof(_QV_MFC_MFG) == 32, "manufacturing record is 32 bytes");
QVK_PIN(_QV_MFC_MFG, boardVersion, 20);

#pragma pack(pop)
