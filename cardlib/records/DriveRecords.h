// Firmware records about drives, logical drives and the RAID configuration.
//
// The firmware fills them; the library's handlers move them and the provider reads them. The
// byte layouts must not change: every named field is pinned below, and reserved bytes are
// carried unchanged. Counts inside these records come from the firmware: readers bound them by
// the capacity of the buffer they index (see the walking helpers at the end). Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

// Physical drive information, 512 bytes (firmware 0x02020000, device id in the mailbox).
struct _QV_PD_INFO {
    uint16_t deviceId;
    uint16_t seqNum;
    uint8_t inquiryData[96];  // standard inquiry: 8-15 vendor, 16-31 product, 32-35 revision
    uint8_t vpdPage83[64];
    uint8_t notSupported;
    uint8_t scsiDevType;  // 0 disk, 1 tape, 5 CD/DVD
    uint8_t connectedPortBitmap;
    uint8_t deviceSpeed;
    uint32_t mediaErrCount;
    uint32_t otherErrCount;
    uint32_t predFailCount;
    uint32_t lastPredFailEventSeqNum;
    uint16_t fwState;  // QV_PD_STATE_*
    uint8_t disabledForRemoval;
    uint8_t linkSpeed;
    uint16_t ddfState;  // bit 1 in a logical drive, 2 global spare, 3 spare, 4 foreign; 12-15 interface
    uint8_t reserved190[2];
    uint8_t pathCount;
    uint8_t pathBrokenBits;
    uint8_t pathConnectorIndex[2];  // 0xFF = no path
    uint8_t reserved196[4];
    uint64_t pathSasAddr[4];
    uint64_t rawSize;  // blocks
    uint64_t nonCoercedSize;
    uint64_t coercedSize;
    uint16_t enclDeviceId;  // 0xFFFF = none; equal to deviceId = the device is an enclosure
    uint8_t enclIndex;
    uint8_t slotNumber;
    uint8_t progressActive;  // bit 0 rebuild, 1 patrol read, 2 clear
    uint8_t reserved261[3];
    uint16_t progress[6];  // rebuild, patrol, clear: progress and elapsed seconds each
    uint8_t reserved276[16];
    uint8_t badBlockTableFull;
    uint8_t unusableInCurrentConfig;
    uint8_t vpdPage83Ext[64];
    uint8_t powerState;
    uint8_t enclPosition;
    uint8_t reserved360[6];
    uint16_t partnerDeviceId;  // 0xFFFF = none
    uint8_t securityBits;
    uint8_t reserved369;
    uint8_t mediaType;  // 1 and 2: solid state
    uint8_t reserved371[31];
    uint8_t temperature;
    uint8_t emulatedBlockSize;
    uint16_t blockSize;  // bytes; 0 means 512
    uint8_t reserved406[2];
    uint8_t piBits;
    uint8_t capabilityBits;
    uint8_t reserved410[2];
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved419;
    uint8_t stampExtra;
    uint8_t reserved421[91];
};
static_assert(sizeof(_QV_PD_INFO) == 512, "drive information is 512 bytes");
QVK_PIN(_QV_PD_INFO, inquiryData, 4);
QVK_PIN(_QV_PD_INFO, vpdPage83, 100);
QVK_PIN(_QV_PD_INFO, notSupported, 164);
QVK_PIN(_QV_PD_INFO, scsiDevType, 165);
QVK_PIN(_QV_PD_INFO, mediaErrCount, 168);
QVK_PIN(_QV_PD_INFO, lastPredFailEventSeqNum, 180);
QVK_PIN(_QV_PD_INFO, fwState, 184);
QVK_PIN(_QV_PD_INFO, ddfState, 188);
QVK_PIN(_QV_PD_INFO, pathCount, 192);
QVK_PIN(_QV_PD_INFO, pathConnectorIndex, 194);
QVK_PIN(_QV_PD_INFO, pathSasAddr, 200);
QVK_PIN(_QV_PD_INFO, rawSize, 232);
QVK_PIN(_QV_PD_INFO, coercedSize, 248);
QVK_PIN(_QV_PD_INFO, enclDeviceId, 256);
QVK_PIN(_QV_PD_INFO, slotNumber, 259);
QVK_PIN(_QV_PD_INFO, progressActive, 260);
QVK_PIN(_QV_PD_INFO, progress, 264);
QVK_PIN(_QV_PD_INFO, badBlockTableFull, 292);
QVK_PIN(_QV_PD_INFO, vpdPage83Ext, 294);
QVK_PIN(_QV_PD_INFO, powerState, 358);
QVK_PIN(_QV_PD_INFO, enclPosition, 359);
QVK_PIN(_QV_PD_INFO, partnerDeviceId, 366);
QVK_PIN(_QV_PD_INFO, securityBits, 368);
QVK_PIN(_QV_PD_INFO, mediaType, 370);
QVK_PIN(_QV_PD_INFO, temperature, 402);
QVK_PIN(_QV_PD_INFO, blockSize, 404);
QVK_PIN(_QV_PD_INFO, piBits, 408);
QVK_PIN(_QV_PD_INFO, capabilityBits, 409);
QVK_PIN(_QV_PD_INFO, year, 412);
QVK_PIN(_QV_PD_INFO, second, 418);
QVK_PIN(_QV_PD_INFO, stampExtra, 420);

// Firmware drive states (_QV_PD_INFO::fwState and array drive entries).
constexpr uint16_t QV_PD_STATE_UNCONFIGURED_GOOD = 0x00;
constexpr uint16_t QV_PD_STATE_UNCONFIGURED_BAD = 0x01;
constexpr uint16_t QV_PD_STATE_HOT_SPARE = 0x02;
constexpr uint16_t QV_PD_STATE_OFFLINE = 0x10;
constexpr uint16_t QV_PD_STATE_FAILED = 0x11;
constexpr uint16_t QV_PD_STATE_REBUILD = 0x14;
constexpr uint16_t QV_PD_STATE_ONLINE = 0x18;
constexpr uint16_t QV_PD_STATE_COPYBACK = 0x20;

// Drive SMART summary, 32 bytes (pass-through firmware 0x02020100).
struct _QV_PD_SMART_INFO {
    uint8_t reserved0[8];
    uint8_t flashType;
    uint8_t tempWarningThreshold;
    uint8_t tempErrorThreshold;
    uint8_t lifeCurveStatus;
    uint8_t lifeLeft;
    uint8_t lifeLeftWarningThreshold;
    uint8_t lifeLeftErrorThreshold;
    uint8_t lifeLeftPrecision;
    uint8_t smartBits;
    uint8_t reserved17[15];
};
static_assert(sizeof(_QV_PD_SMART_INFO) == 32, "SMART summary is 32 bytes");
QVK_PIN(_QV_PD_SMART_INFO, flashType, 8);
QVK_PIN(_QV_PD_SMART_INFO, smartBits, 16);

// One flash module of a flash card, 20 bytes.
struct _VK_ZH_SSD_INFO_T {
    uint8_t cage;
    uint8_t location;
    uint16_t temperature;
    uint16_t flashType;
    uint16_t lifeCurveStatus;
    uint32_t lifeLeft;
    uint8_t lifeLeftWarningThreshold;
    uint8_t lifeLeftErrorThreshold;
    uint16_t tempWarningThreshold;
    uint16_t tempErrorThreshold;
    uint8_t reserved18[2];
};
static_assert(sizeof(_VK_ZH_SSD_INFO_T) == 20, "flash module record is 20 bytes");
QVK_PIN(_VK_ZH_SSD_INFO_T, lifeLeft, 8);
QVK_PIN(_VK_ZH_SSD_INFO_T, tempErrorThreshold, 16);

// Logical drive properties, 32 bytes (0x03030000 read, 0x03040000 write).
struct _QV_LD_PROPERTIES {
    uint8_t targetId;
    uint8_t reserved1;
    uint16_t seqNum;
    char name[16];
    uint8_t defaultCachePolicy;
    uint8_t accessPolicy;  // 3 = access blocked
    uint8_t diskCachePolicy;
    uint8_t currentCachePolicy;
    uint8_t noBGI;
    uint8_t haBits;
    uint8_t reserved26[2];
    uint8_t atomicBits;
    uint8_t reserved29[3];
};
static_assert(sizeof(_QV_LD_PROPERTIES) == 32, "logical drive properties are 32 bytes");
QVK_PIN(_QV_LD_PROPERTIES, seqNum, 2);
QVK_PIN(_QV_LD_PROPERTIES, name, 4);
QVK_PIN(_QV_LD_PROPERTIES, defaultCachePolicy, 20);
QVK_PIN(_QV_LD_PROPERTIES, haBits, 25);
QVK_PIN(_QV_LD_PROPERTIES, atomicBits, 28);

// One span of a logical drive, 24 bytes.
struct _QV_LD_SPAN {
    uint64_t startBlock;  // per drive
    uint64_t numBlocks;   // per drive
    uint16_t arrayRef;
    uint8_t reserved18[6];
};
static_assert(sizeof(_QV_LD_SPAN) == 24, "span is 24 bytes");

constexpr uint32_t QV_MAX_SPANS = 8;

// A logical drive's configuration record, 256 bytes: the LD record of _QV_CONFIG_DATA and the
// first 256 bytes of _QV_LD_INFO.
struct _QV_LD_CONFIG {
    _QV_LD_PROPERTIES properties;
    uint8_t primaryRaidLevel;
    uint8_t raidLevelQualifier;
    uint8_t secondaryRaidLevel;
    uint8_t stripeSize;  // stripe = 1 << value blocks
    uint8_t numDrives;   // per span
    uint8_t spanDepth;   // at most 8
    uint8_t state;       // QV_LD_STATE_*
    uint8_t initState;
    uint8_t isConsistent;
    uint8_t reserved41;
    uint8_t encryptionType;
    uint8_t configByte43;
    uint8_t configByte44;
    uint8_t reserved45[2];
    uint8_t sscdType;
    uint8_t reserved48;
    uint8_t piType;
    uint8_t accessBlockedFlag;
    uint8_t reserved51;
    uint8_t pathBits;
    uint8_t reserved53[11];
    _QV_LD_SPAN span[QV_MAX_SPANS];
};
static_assert(sizeof(_QV_LD_CONFIG) == 256, "logical drive record is 256 bytes");
QVK_PIN(_QV_LD_CONFIG, primaryRaidLevel, 32);
QVK_PIN(_QV_LD_CONFIG, spanDepth, 37);
QVK_PIN(_QV_LD_CONFIG, state, 38);
QVK_PIN(_QV_LD_CONFIG, encryptionType, 42);
QVK_PIN(_QV_LD_CONFIG, sscdType, 47);
QVK_PIN(_QV_LD_CONFIG, piType, 49);
QVK_PIN(_QV_LD_CONFIG, pathBits, 52);
QVK_PIN(_QV_LD_CONFIG, span, 64);

constexpr uint8_t QV_LD_STATE_OFFLINE = 0;
constexpr uint8_t QV_LD_STATE_PARTIALLY_DEGRADED = 1;
constexpr uint8_t QV_LD_STATE_DEGRADED = 2;
constexpr uint8_t QV_LD_STATE_OPTIMAL = 3;

// Logical drive information, 384 bytes (0x03020000, target id in mailbox byte 0).
struct _QV_LD_INFO {
    _QV_LD_CONFIG ldConfig;
    uint64_t size;  // blocks
    uint8_t activeBits;  // bit 0 CC, 1 BGI, 2 FGI, 3 reconstruction
    uint8_t reserved265[3];
    uint16_t progress[8];  // CC, BGI, FGI, reconstruction: progress and elapsed seconds each
    uint8_t reserved284[16];
    uint16_t clusterOwnerDeviceId;
    uint8_t reconstructActive;
    uint8_t ownerBits;
    uint8_t ldVpdPage83[64];
    uint8_t reserved368[3];
    uint8_t ldFeatureBits;
    uint8_t reserved372[12];
};
static_assert(sizeof(_QV_LD_INFO) == 384, "logical drive information is 384 bytes");
QVK_PIN(_QV_LD_INFO, size, 256);
QVK_PIN(_QV_LD_INFO, activeBits, 264);
QVK_PIN(_QV_LD_INFO, progress, 268);
QVK_PIN(_QV_LD_INFO, clusterOwnerDeviceId, 300);
QVK_PIN(_QV_LD_INFO, ownerBits, 303);
QVK_PIN(_QV_LD_INFO, ldVpdPage83, 304);
QVK_PIN(_QV_LD_INFO, ldFeatureBits, 371);

// One drive entry of an array, 8 bytes.
struct _QV_ARRAY_DRIVE {
    uint16_t deviceId;  // 0xFFFF with seqNum 0: missing drive
    uint16_t seqNum;
    uint16_t fwState;
    uint8_t enclPosition;
    uint8_t slot;
};
static_assert(sizeof(_QV_ARRAY_DRIVE) == 8, "array drive entry is 8 bytes");

constexpr uint32_t QV_MAX_ARRAY_DRIVES = 32;

// An array record, 288 bytes.
struct _QV_ARRAY {
    uint64_t size;  // usable blocks per drive
    uint8_t numDrives;  // bounded by 32 when read
    uint8_t reserved9;
    uint16_t arrayRef;
    uint8_t reserved12[20];
    _QV_ARRAY_DRIVE drives[QV_MAX_ARRAY_DRIVES];
};
static_assert(sizeof(_QV_ARRAY) == 288, "array record is 288 bytes");
QVK_PIN(_QV_ARRAY, numDrives, 8);
QVK_PIN(_QV_ARRAY, arrayRef, 10);
QVK_PIN(_QV_ARRAY, drives, 32);

constexpr uint32_t QV_MAX_SPARE_ARRAYS = 16;

// A spare record, 40 bytes.
struct _QV_SPARE {
    uint16_t deviceId;
    uint16_t seqNum;
    uint8_t spareType;  // bit 0 dedicated, 1 revertible, 2 enclosure affinity
    uint8_t reserved5[2];
    uint8_t arrayCount;  // bounded by 16 when read
    uint16_t arrayRef[QV_MAX_SPARE_ARRAYS];
};
static_assert(sizeof(_QV_SPARE) == 40, "spare record is 40 bytes");
QVK_PIN(_QV_SPARE, spareType, 4);
QVK_PIN(_QV_SPARE, arrayCount, 7);
QVK_PIN(_QV_SPARE, arrayRef, 8);

// Header of the configuration (0x04010000), 32 bytes; the sections follow it.
struct _QV_CONFIG_DATA {
    uint32_t size;  // total bytes
    uint16_t arrayCount;
    uint16_t arraySize;  // 288
    uint16_t ldCount;
    uint16_t ldSize;     // 256
    uint16_t spareCount;
    uint16_t spareSize;  // 40
    uint8_t reserved16[16];
};
static_assert(sizeof(_QV_CONFIG_DATA) == 32, "configuration header is 32 bytes");
QVK_PIN(_QV_CONFIG_DATA, arrayCount, 4);
QVK_PIN(_QV_CONFIG_DATA, ldCount, 8);
QVK_PIN(_QV_CONFIG_DATA, spareCount, 12);
QVK_PIN(_QV_CONFIG_DATA, spareSize, 14);

constexpr uint32_t QV_CONFIG_HEADER_SIZE = sizeof(_QV_CONFIG_DATA);
constexpr uint32_t QV_CONFIG_ARRAY_STRIDE = sizeof(_QV_ARRAY);
constexpr uint32_t QV_CONFIG_LD_STRIDE = sizeof(_QV_LD_CONFIG);
constexpr uint32_t QV_CONFIG_SPARE_STRIDE = sizeof(_QV_SPARE);
// The first read of the configuration learns its size with a buffer of this many bytes.
constexpr uint32_t QV_CONFIG_PROBE_SIZE = 616;
// Largest configuration the library accepts from the firmware: 256 arrays, 256 logical drives and
// 256 spares (149536 bytes). It is the largest buffer the library hands to the firmware in one
// command, and so the most data one command of a client's may carry.
constexpr uint32_t QV_LARGEST_CONFIG_SIZE =
    QV_CONFIG_HEADER_SIZE + (QV_CONFIG_ARRAY_STRIDE + QV_CONFIG_LD_STRIDE + QV_CONFIG_SPARE_STRIDE) * 256;
static_assert(QV_LARGEST_CONFIG_SIZE == 149536, "largest configuration is 149536 bytes");

// Offsets of the configuration's sections. Readers walk arrays and LD records with the fixed
// strides; the spare section is found with the header's sizes. 64-bit so no sum wraps.
inline uint64_t qvConfigLdOffset(const _QV_CONFIG_DATA& c) {
    return QV_CONFIG_HEADER_SIZE + uint64_t(QV_CONFIG_ARRAY_STRIDE) * c.arrayCount;
}
inline uint64_t qvConfigSpareOffset(const _QV_CONFIG_DATA& c) {
    return QV_CONFIG_HEADER_SIZE + uint64_t(c.arraySize) * c.arrayCount +
           uint64_t(c.ldSize) * c.ldCount;
}

// Drive list (0x02010000): header, then count entries of 24 bytes.
struct _QV_PD_LIST_HEADER {
    uint32_t size;
    uint32_t count;
};
struct _QV_PD_LIST_ENTRY {
    uint16_t deviceId;
    uint8_t reserved2[2];
    uint8_t enclPosition;
    uint8_t slotNumber;
    uint8_t reserved6[2];
    uint64_t sasAddr[2];
};
static_assert(sizeof(_QV_PD_LIST_HEADER) == 8, "drive list header is 8 bytes");
static_assert(sizeof(_QV_PD_LIST_ENTRY) == 24, "drive list entry is 24 bytes");
QVK_PIN(_QV_PD_LIST_ENTRY, enclPosition, 4);
QVK_PIN(_QV_PD_LIST_ENTRY, sasAddr, 8);

// Logical drive list (0x03010000), 4104 bytes.
constexpr uint32_t QV_MAX_LD_LIST_ENTRIES = 256;
struct _QV_LD_LIST_ENTRY {
    uint8_t targetId;
    uint8_t reserved1[15];
};
struct _QV_LD_LIST {
    uint32_t count;  // bounded by 256 when read
    uint8_t reserved4[4];
    _QV_LD_LIST_ENTRY entries[QV_MAX_LD_LIST_ENTRIES];
};
static_assert(sizeof(_QV_LD_LIST_ENTRY) == 16, "logical drive list entry is 16 bytes");
static_assert(sizeof(_QV_LD_LIST) == 4104, "logical drive list is 4104 bytes");
QVK_PIN(_QV_LD_LIST, entries, 8);

// Reconstruction of a logical drive (firmware 0x03070100, written; the data of library command
// 3/12), 136 bytes: the new RAID level, the drives added (at most 32) or, with none, the share of
// the array's free space in per cent that the logical drive grows by.
constexpr uint32_t QV_MAX_RECON_DRIVES = 32;
struct _QV_RECON_DRIVE {
    uint16_t deviceId;
    uint16_t seqNum;
};
struct _QV_RECON_PARAMS {
    uint8_t targetId;
    uint8_t reserved1;
    uint16_t seqNum;
    uint8_t type;
    uint8_t raidLevel;
    uint8_t driveCount;
    uint8_t expansion;
    _QV_RECON_DRIVE drives[QV_MAX_RECON_DRIVES];
};
static_assert(sizeof(_QV_RECON_PARAMS) == 136, "reconstruction record is 136 bytes");
QVK_PIN(_QV_RECON_PARAMS, raidLevel, 5);
QVK_PIN(_QV_RECON_PARAMS, driveCount, 6);
QVK_PIN(_QV_RECON_PARAMS, expansion, 7);
QVK_PIN(_QV_RECON_PARAMS, drives, 8);

#pragma pack(pop)
