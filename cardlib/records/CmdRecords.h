// Records that the command handlers compute themselves (rather than copy from the firmware):
// health summaries, allowed-operation lists, drive lists, array information, enclosure
// configuration and status, and the SAS topology description. They cross the library's
// boundary to its callers, so their byte layouts must not change; the constants below pin them.
//
// Thread safety: constants and plain functions only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/EnclSesRecords.h"
#include "cardlib/records/RecordPin.h"

namespace __QVK_VELTOLIB__ {

#pragma pack(push, 1)
// _VK_ENCL_ELEM_HEALTH_T: how many elements of one kind report each SES status code (1 .. 7).
struct _VK_ENCL_ELEM_HEALTH_T {
    uint16_t okCount;
    uint16_t criticalCount;
    uint16_t nonCriticalCount;
    uint16_t unrecoverableCount;
    uint16_t notInstalledCount;
    uint16_t unknownCount;
    uint16_t notAvailableCount;
    uint16_t reserved14;
};
// One enclosure of _VK_CTRL_HEALTH_T: power supplies, fans, temperature sensors, enclosure
// services controllers.
struct _VK_ENCL_HEALTH_T {
    _VK_ENCL_ELEM_HEALTH_T powerSupply;
    _VK_ENCL_ELEM_HEALTH_T fan;
    _VK_ENCL_ELEM_HEALTH_T tempSensor;
    _VK_ENCL_ELEM_HEALTH_T sim;
};
constexpr size_t CH_ENCL_MAX = 32;
// _VK_CTRL_HEALTH_T, 2070 bytes.
struct _VK_CTRL_HEALTH_T {
    uint16_t ldOptimal;
    uint16_t ldDegraded;
    uint16_t ldOffline;
    uint16_t reserved6;
    uint16_t pdOptimal;
    uint16_t pdPredFail;
    uint16_t pdFailed;
    uint16_t enclCount;
    _VK_ENCL_HEALTH_T encl[CH_ENCL_MAX];
    uint16_t bbuPresent;
    uint8_t bbuStatus;  // battery firmware status bits 0-2
    uint8_t reserved2067;
    uint16_t memUncorrectableErrors;
};
constexpr size_t SYSTEM_HEALTH_MAX_CTRLS = 64;
// _VK_SYSTEM_HEALTH_T: one controller health record per controller.
struct _VK_SYSTEM_HEALTH_T {
    uint16_t count;
    uint8_t reserved2[2];
    _VK_CTRL_HEALTH_T ctrl[SYSTEM_HEALTH_MAX_CTRLS];
};
#pragma pack(pop)
static_assert(sizeof(_VK_ENCL_ELEM_HEALTH_T) == 16, "element health is 16 bytes");
QVK_PIN(_VK_ENCL_ELEM_HEALTH_T, unknownCount, 10);
static_assert(sizeof(_VK_ENCL_HEALTH_T) == 64, "enclosure health is 64 bytes");
static_assert(sizeof(_VK_CTRL_HEALTH_T) == 2070, "controller health record is 2070 bytes");
QVK_PIN(_VK_CTRL_HEALTH_T, pdOptimal, 8);
QVK_PIN(_VK_CTRL_HEALTH_T, enclCount, 14);
QVK_PIN(_VK_CTRL_HEALTH_T, encl, 16);
QVK_PIN(_VK_CTRL_HEALTH_T, bbuPresent, 2064);
QVK_PIN(_VK_CTRL_HEALTH_T, bbuStatus, 2066);
QVK_PIN(_VK_CTRL_HEALTH_T, memUncorrectableErrors, 2068);
static_assert(sizeof(_VK_SYSTEM_HEALTH_T) == 132484, "system health record is 132484 bytes");
QVK_PIN(_VK_SYSTEM_HEALTH_T, ctrl, 4);
constexpr size_t CTRL_HEALTH_SIZE = sizeof(_VK_CTRL_HEALTH_T);
constexpr size_t SYSTEM_HEALTH_SIZE = sizeof(_VK_SYSTEM_HEALTH_T);

// _VK_ALL_LD_ALLOWED_OPS_T: u32 count, 256 x {u32 target id, u32 allowed operations}.
constexpr size_t ALL_LD_ALLOWED_OPS_SIZE = 4 + 256 * 8;
static_assert(ALL_LD_ALLOWED_OPS_SIZE == 2052, "all-LD allowed operations record is 2052 bytes");
// Firmware answer of QV_DCMD_LD_ALL_ALLOWED_OPS: one u32 bit set per target id from byte 8.
constexpr size_t FW_ALL_LD_OPS_SIZE = 1032;

// _VK_PD_LIST_T: u32 count, u16 device id[256].
constexpr size_t VK_PD_LIST_SIZE = 4 + 256 * 2;
static_assert(VK_PD_LIST_SIZE == 516, "drive id list is 516 bytes");
// _VK_LD_OF_PD_T: u32 count, u8 target id[256].
constexpr size_t LD_OF_PD_SIZE = 4 + 256;
static_assert(LD_OF_PD_SIZE == 260, "logical drives of a drive record is 260 bytes");
// _VK_PD_IN_LD_T: u32 count, u16 device id[256].
constexpr size_t PD_IN_LD_SIZE = 4 + 256 * 2;
static_assert(PD_IN_LD_SIZE == 516, "drives of a logical drive record is 516 bytes");

// Firmware records and lists, sized by their pinned structs.
constexpr size_t QV_LD_LIST_SIZE = sizeof(_QV_LD_LIST);
constexpr size_t QV_LD_LIST_ENTRY = sizeof(_QV_LD_LIST_ENTRY);
constexpr size_t QV_PD_LIST_ENTRY = sizeof(_QV_PD_LIST_ENTRY);
// The drive list buffer: header and room for 256 entries.
constexpr size_t QV_PD_LIST_BUF_SIZE = sizeof(_QV_PD_LIST_HEADER) + 256 * QV_PD_LIST_ENTRY;
constexpr size_t QV_ENCL_LIST_SIZE = sizeof(_QV_ENCL_LIST);
constexpr size_t QV_ENCL_INFO_SIZE = sizeof(_QV_ENCL_INFO);
static_assert(QV_PD_LIST_BUF_SIZE == 6152, "drive list buffer is 6152 bytes");
constexpr size_t CTRL_INFO_SIZE = sizeof(_QV_CTRL_INFO);
constexpr size_t PD_INFO_SIZE = sizeof(_QV_PD_INFO);
constexpr size_t LD_INFO_SIZE = sizeof(_QV_LD_INFO);
constexpr size_t LD_PROGRESS_SIZE = 36;
constexpr size_t BBU_STATUS_SIZE = sizeof(_QV_BBU_STATUS);
constexpr size_t EVT_LOG_INFO_SIZE = QV_EVT_LOG_INFO_SIZE;
constexpr size_t REBUILD_LIST_BYTES = 512;  // 256 u16 device ids, ended by 0xFFFF
constexpr size_t PD_PROGRESS_SIZE = 32;      // drive progress (QV_DCMD_PD_GET_PROGRESS)
constexpr size_t PR_STATUS_SIZE = 16;        // patrol read status (QV_DCMD_PR_GET_STATUS)
constexpr size_t PR_PROPERTIES_SIZE = 208;   // patrol read properties (QV_DCMD_PR_SET_PROP)
constexpr size_t FOREIGN_SCAN_SIZE = 196;    // foreign configuration scan (QV_DCMD_CFG_FOREIGN_SCAN)
// The configuration commands need at least the start of _QV_CONFIG_DATA: size and counts.
constexpr size_t CONFIG_READ_MIN_SIZE = 16;
// Input of 2/11 (dedicated spare): u8 array count, then the spare record's array references.
constexpr size_t DEDICATED_SPARE_INPUT_SIZE = 1 + sizeof(_QV_SPARE::arrayRef);
static_assert(DEDICATED_SPARE_INPUT_SIZE == 33, "dedicated spare input is 33 bytes");

#pragma pack(push, 1)
// One free segment of an array, 16 bytes (blocks per drive).
struct _VK_FREE_SEGMENT_T {
    uint64_t startBlock;
    uint64_t numBlocks;
};
// One logical-drive span on an array, 24 bytes.
struct _VK_ARRAY_SPAN_T {
    uint8_t targetId;
    uint8_t raidLevel;
    uint8_t reserved2[6];
    uint64_t startBlock;
    uint64_t numBlocks;
};
constexpr size_t AI_FREE_MAX = 32;
constexpr size_t AI_SPAN_MAX = 256;
// _VK_ARRAY_INFO_T, 6976 bytes: the array's configuration record, its sizes, its free segments
// and the spans of the logical drives on it (sorted by start block).
struct _VK_ARRAY_INFO_T {
    _QV_ARRAY array;
    uint64_t totalBlocks;  // drives x usable blocks per drive
    uint64_t usedBlocks;
    uint8_t reserved304[4];
    uint32_t freeCount;
    _VK_FREE_SEGMENT_T freeSegment[AI_FREE_MAX];
    uint8_t reserved824[4];
    uint32_t spanCount;
    _VK_ARRAY_SPAN_T span[AI_SPAN_MAX];
};
#pragma pack(pop)
static_assert(sizeof(_VK_FREE_SEGMENT_T) == 16, "free segment is 16 bytes");
static_assert(sizeof(_VK_ARRAY_SPAN_T) == 24, "array span is 24 bytes");
QVK_PIN(_VK_ARRAY_SPAN_T, startBlock, 8);
static_assert(sizeof(_VK_ARRAY_INFO_T) == 6976, "array info is 6976 bytes");
QVK_PIN(_VK_ARRAY_INFO_T, totalBlocks, 288);
QVK_PIN(_VK_ARRAY_INFO_T, usedBlocks, 296);
QVK_PIN(_VK_ARRAY_INFO_T, freeCount, 308);
QVK_PIN(_VK_ARRAY_INFO_T, freeSegment, 312);
QVK_PIN(_VK_ARRAY_INFO_T, spanCount, 828);
QVK_PIN(_VK_ARRAY_INFO_T, span, 832);
constexpr size_t ARRAY_INFO_SIZE = sizeof(_VK_ARRAY_INFO_T);
constexpr size_t AI_TOTAL_BLOCKS = offsetof(_VK_ARRAY_INFO_T, totalBlocks);
constexpr size_t AI_USED_BLOCKS = offsetof(_VK_ARRAY_INFO_T, usedBlocks);
constexpr size_t AI_FREE_COUNT = offsetof(_VK_ARRAY_INFO_T, freeCount);
constexpr size_t AI_FREE_INFO = offsetof(_VK_ARRAY_INFO_T, freeSegment);
constexpr size_t AI_SPAN_COUNT = offsetof(_VK_ARRAY_INFO_T, spanCount);
constexpr size_t AI_SPANS = offsetof(_VK_ARRAY_INFO_T, span);

// _VK_ENCL_CONFIG_T: 16-byte header, then the SES Configuration page (1008 bytes).
// (EnclSesRecords.h).
constexpr size_t ENCL_CONFIG_PAGE = offsetof(_VK_ENCL_CONFIG_T, page);
constexpr size_t ENCL_CONFIG_HEADER_SIZE = ENCL_CONFIG_PAGE;  // what 8/0 needs at the least
// _VK_ENCL_STATUS_T: u32 size, six u32 counts, 8-byte entries.
constexpr size_t ENCL_STATUS_EX_HDR = 132;
constexpr size_t ENCL_STATUS_EX_PAGE_SIZE = 2048;
constexpr size_t ENCL_ELEM_DATA_SIZE = 32;

// Topology description.
constexpr size_t TOPO_ROOT_SIZE = 136;
constexpr size_t TOPO_MAX_CTRL_PHYS = 16;
constexpr size_t TOPO_BUFFER_SIZE = 145544;
constexpr size_t TOPO_EXPANDER_HDR = 16;
constexpr size_t TOPO_DEVICE_NODE_SIZE = 44;
constexpr size_t TOPO_MAX_EXPANDERS = 128;
constexpr size_t TOPO_MAX_EXP_PHYS = 128;
constexpr size_t SAS_PHY_CONN_SIZE = 264;
static_assert(8 + TOPO_MAX_CTRL_PHYS * 8 == TOPO_ROOT_SIZE, "topology root is 136 bytes");
static_assert(8 + TOPO_MAX_CTRL_PHYS * 16 == SAS_PHY_CONN_SIZE, "PHY connection table is 264 bytes");

}  // namespace __QVK_VELTOLIB__

