#ifndef VXK_ADAP_FACADERECORDS_H
#define VXK_ADAP_FACADERECORDS_H

// Library records that the facades pass through whole and that the card library's record headers
// do not declare: the facades only zero them, hand them to the library and give them to their
// callers. Their sizes are the library's and must not change; the fields the provider reads are
// named where a reader needs them, every other byte stays opaque.
//
// Threads: plain data.

#include <cstddef>
#include <cstdint>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/CtrlCompanionRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"

#pragma pack(push, 1)

// Manufacturing defaults of a controller (firmware command QV_DCMD_CTRL_MFC_DEFAULTS).
struct _QV_MFC_DEFAULTS {
    uint64_t sasAddress;  // the controller's SAS address
    uint8_t reserved8[2];
    uint8_t stripeSize;     // 10: default stripe-size code
    uint8_t reserved11;
    uint8_t writePolicy;    // 12
    uint8_t readPolicy;     // 13
    uint8_t reserved14;
    uint8_t ioPolicy;       // 15
    uint8_t reserved16[32];
    uint8_t ldBbm;          // 48: logical-drive bad-block management
    uint8_t reserved49;
    uint8_t treatR1EAsR10;  // 50
    uint8_t reserved51[13];
    uint8_t flags64;        // 64: bit 7 the "EnableVoskerState" default
    uint8_t reserved65[7];
};
static_assert(sizeof(_QV_MFC_DEFAULTS) == 72, "manufacturing defaults are 72 bytes");
static_assert(offsetof(_QV_MFC_DEFAULTS, stripeSize) == 10, "manufacturing defaults layout");
static_assert(offsetof(_QV_MFC_DEFAULTS, ldBbm) == 48, "manufacturing defaults layout");
static_assert(offsetof(_QV_MFC_DEFAULTS, treatR1EAsR10) == 50, "manufacturing defaults layout");
static_assert(offsetof(_QV_MFC_DEFAULTS, flags64) == 64, "manufacturing defaults layout");

// The battery pack's manufacturing data (firmware command QV_DCMD_CTRL_MFC_BBU_FRU), read whole.
struct _QV_MFC_MFG_2 {
    char data[32];
};
static_assert(sizeof(_QV_MFC_MFG_2) == 32, "battery manufacturing record is 32 bytes");

// Patrol-read properties, their extended form and the patrol-read status.
struct _QV_PR_PROPERTIES {
    uint8_t opMode;  // 0 automatic, 1 manual, 2 disabled
    uint8_t reserved1[199];
    uint32_t startTime;  // 200: 0xFFFFFFFF for an automatic start
    uint8_t reserved204[4];
};
static_assert(sizeof(_QV_PR_PROPERTIES) == 208, "patrol-read properties are 208 bytes");
static_assert(offsetof(_QV_PR_PROPERTIES, startTime) == 200, "patrol-read properties layout");

struct _QV_PR_PROPERTIES_EXT {
    uint8_t data[120];
};
static_assert(sizeof(_QV_PR_PROPERTIES_EXT) == 120, "extended patrol-read properties are 120 bytes");

struct _QV_PR_STATUS {
    uint8_t reserved0[4];
    uint8_t state;  // 0 stopped, 1 ready, 2 active, 0xFF aborted
    uint8_t reserved5[11];
};
static_assert(sizeof(_QV_PR_STATUS) == 16, "patrol-read status is 16 bytes");

// Controller personality (firmware command QV_DCMD_CTRL_PERSONALITY): byte 0 is 1 RAID, 2 HBA, 0 undefined.
struct _QV_CTRL_PERSONALITY_INFO {
    uint8_t personality;
    uint8_t reserved[31];
};
static_assert(sizeof(_QV_CTRL_PERSONALITY_INFO) == 32, "personality record is 32 bytes");

// Progress of a logical drive's and of a drive's operations.
struct _QV_LD_PROGRESS {
    uint8_t data[36];
};
static_assert(sizeof(_QV_LD_PROGRESS) == 36, "logical-drive progress is 36 bytes");
struct _QV_PD_PROGRESS {
    uint8_t data[32];
};
static_assert(sizeof(_QV_PD_PROGRESS) == 32, "drive progress is 32 bytes");

// The fields of the two progress records: byte 0 holds one active bit per operation, and each
// operation's progress is a pair of little-endian u16 at its offset, {progress (65535 = 100 %),
// seconds elapsed}. A secure erase reports in the pair of the consistency check (volume) or of
// the clear (drive), a copyback in the pair of the rebuild.
namespace qvprogress {
constexpr uint8_t LD_CONSISTENCY_CHECK = 0x01;
constexpr uint8_t LD_BACKGROUND_INIT = 0x02;
constexpr uint8_t LD_FOREGROUND_INIT = 0x04;
constexpr uint8_t LD_RECONSTRUCTION = 0x08;
constexpr uint8_t LD_SECURE_ERASE = 0x10;
constexpr uint8_t LD_CONSISTENCY_CHECK_PAIR = 4;
constexpr uint8_t LD_BACKGROUND_INIT_PAIR = 8;
constexpr uint8_t LD_FOREGROUND_INIT_PAIR = 12;
constexpr uint8_t LD_RECONSTRUCTION_PAIR = 16;
constexpr uint8_t PD_REBUILD = 0x01;
constexpr uint8_t PD_PATROL_READ = 0x02;
constexpr uint8_t PD_CLEAR = 0x04;
constexpr uint8_t PD_COPYBACK = 0x08;
constexpr uint8_t PD_SECURE_ERASE = 0x10;
constexpr uint8_t PD_REBUILD_PAIR = 4;
constexpr uint8_t PD_PATROL_READ_PAIR = 8;
constexpr uint8_t PD_CLEAR_PAIR = 12;
}  // namespace qvprogress
static_assert(qvprogress::LD_RECONSTRUCTION_PAIR + 4 <= sizeof(_QV_LD_PROGRESS), "pairs lie inside the record");
static_assert(qvprogress::PD_CLEAR_PAIR + 4 <= sizeof(_QV_PD_PROGRESS), "pairs lie inside the record");
// The patrol-read state of _QV_PR_STATUS::state while a patrol read runs.
constexpr uint8_t QV_PR_STATE_ACTIVE = 2;

// The drive list of command 1/4: a header and 256 entries.
struct _QV_PD_LIST {
    _QV_PD_LIST_HEADER header;
    _QV_PD_LIST_ENTRY entries[256];
};
static_assert(sizeof(_QV_PD_LIST) == 6152, "drive list is 6152 bytes");

// Logical drives of a drive, drives of a logical drive, allowed-operation sets.
struct _VK_LD_OF_PD_T {
    uint32_t count;
    uint8_t targetIds[256];
};
static_assert(sizeof(_VK_LD_OF_PD_T) == 260, "logical drives of a drive record is 260 bytes");
struct _VK_PD_IN_LD_T {
    uint32_t count;
    uint16_t deviceIds[256];
};
static_assert(sizeof(_VK_PD_IN_LD_T) == 516, "drives of a logical drive record is 516 bytes");
struct _QV_PD_ALLOWED_OPS {
    uint32_t ops;
};
struct _QV_LD_ALLOWED_OPS {
    uint32_t ops;
};
// Zeroed over 8 bytes by its reader, of which the library is asked to fill 4.
struct _QV_CONFIG_ALLOWED_OPS {
    uint32_t ops;
    uint32_t reserved;
};
static_assert(sizeof(_QV_CONFIG_ALLOWED_OPS) == 8, "configuration allowed operations are zeroed over 8 bytes");

// The extended logical-drive and drive distributions (commands 1/24 and 1/25).
struct _VK_DRIVE_DISTRIBUTION_EX_T {
    uint8_t data[82804];
};
static_assert(sizeof(_VK_DRIVE_DISTRIBUTION_EX_T) == 82804, "extended distribution is 82804 bytes");

// Foreign configurations found by a scan (command 4/3).
struct _QV_FOREIGN_CFG_GUIDS {
    uint32_t count;
    uint8_t guids[192];
};
static_assert(sizeof(_QV_FOREIGN_CFG_GUIDS) == 196, "foreign configuration list is 196 bytes");

// SMART summary of a logical drive (firmware command QV_DCMD_LD_GET_SMART).
struct _QV_LD_SMART_INFO {
    uint8_t reserved0[4];
    uint8_t isNonRotationalMediaType;  // 4: every drive of it is solid state
    uint8_t reserved5[11];
    uint64_t hostWrittenInGB;  // 16: data written by the host
    uint8_t reserved24[104];
};
static_assert(sizeof(_QV_LD_SMART_INFO) == 128, "logical-drive SMART record is 128 bytes");
static_assert(offsetof(_QV_LD_SMART_INFO, hostWrittenInGB) == 16, "logical-drive SMART layout");

// Non-volatile DRAM sizes of the controller (firmware command QV_DCMD_CTRL_NVDRAM_PROP), in MB.
struct _QV_NVDRAM_PROPERTIES {
    uint32_t reserved0;
    uint32_t maxConfigureableSizeInMB;        // 4
    uint32_t minConfigureableSizeInMB;        // 8
    uint32_t currentConfiguredTotalSizeinMB;  // 12
    uint32_t currentProgrammableIOSizeInMB;   // 16
    uint8_t reserved20[12];
};
static_assert(sizeof(_QV_NVDRAM_PROPERTIES) == 32, "NVDRAM properties are 32 bytes");
static_assert(offsetof(_QV_NVDRAM_PROPERTIES, currentProgrammableIOSizeInMB) == 16, "NVDRAM properties layout");

// One enclosure element as the library answers it (enclosure command 8/6: its status, or its
// thresholds) and the element control record it sends (8/2); the bytes are the library's and
// pass through unchanged.
struct _VK_ENCL_GET_ELEM_DATA_T {
    uint8_t data[32];
};
static_assert(sizeof(_VK_ENCL_GET_ELEM_DATA_T) == 32, "enclosure element record is 32 bytes");
struct _VK_ENCL_SET_ELEM_DATA_T {
    uint8_t data[32];
};
static_assert(sizeof(_VK_ENCL_SET_ELEM_DATA_T) == 32, "enclosure element control record is 32 bytes");

#pragma pack(pop)

// Power state a drive is brought to; only 0 (spun up) is requested.
enum _QV_PD_POWER_STATE : uint8_t { QV_PD_POWER_STATE_ACTIVE = 0 };

#endif  // VXK_ADAP_FACADERECORDS_H
