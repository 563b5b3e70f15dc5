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

namespace __QVK_VELTOLIB__ {

// _VK_ENCL_ELEM_HEALTH_T: eight u16 counters (okCount .. notAvailableCount, reserved).
constexpr size_t ENCL_ELEM_HEALTH_SIZE = 16;
// _VK_CTRL_HEALTH_T
constexpr size_t CTRL_HEALTH_SIZE = 2070;
constexpr size_t CH_LD_OPTIMAL = 0;
constexpr size_t CH_LD_DEGRADED = 2;
constexpr size_t CH_LD_OFFLINE = 4;
constexpr size_t CH_PD_OPTIMAL = 8;
constexpr size_t CH_PD_PREDFAIL = 10;
constexpr size_t CH_PD_FAILED = 12;
constexpr size_t CH_ENCL_COUNT = 14;
constexpr size_t CH_ENCL_HEALTH = 16;  // 32 entries of 64 bytes: ps, fan, temp, sim
constexpr size_t CH_ENCL_ENTRY_SIZE = 64;
constexpr size_t CH_ENCL_MAX = 32;
constexpr size_t CH_BBU_PRESENT = 2064;
constexpr size_t CH_BBU_STATUS = 2066;
constexpr size_t CH_MEM_UNCORR = 2068;
static_assert(CH_ENCL_HEALTH + CH_ENCL_MAX * CH_ENCL_ENTRY_SIZE == CH_BBU_PRESENT,
              "enclosure health table ends where the battery fields begin");
static_assert(CH_MEM_UNCORR + 2 == CTRL_HEALTH_SIZE, "controller health record is 2070 bytes");
// _VK_SYSTEM_HEALTH_T: u16 count, 2 reserved bytes, 64 controller health records.
constexpr size_t SYSTEM_HEALTH_MAX_CTRLS = 64;
constexpr size_t SYSTEM_HEALTH_SIZE = 4 + SYSTEM_HEALTH_MAX_CTRLS * CTRL_HEALTH_SIZE;
static_assert(SYSTEM_HEALTH_SIZE == 132484, "system health record is 132484 bytes");

// _VK_ALL_LD_ALLOWED_OPS_T: u32 count, 256 x {u32 target id, u32 allowed operations}.
constexpr size_t ALL_LD_ALLOWED_OPS_SIZE = 4 + 256 * 8;
static_assert(ALL_LD_ALLOWED_OPS_SIZE == 2052, "all-LD allowed operations record is 2052 bytes");
// Firmware answer of 0x030B0100: one u32 bit set per target id from byte 8.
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

// _VK_ARRAY_INFO_T
constexpr size_t ARRAY_INFO_SIZE = 6976;
constexpr size_t AI_TOTAL_BLOCKS = 288;
constexpr size_t AI_USED_BLOCKS = 296;
constexpr size_t AI_FREE_COUNT = 308;
constexpr size_t AI_FREE_INFO = 312;  // 32 x {u64 start, u64 blocks}
constexpr size_t AI_FREE_MAX = 32;
constexpr size_t AI_SPAN_COUNT = 828;
constexpr size_t AI_SPANS = 832;  // 256 x 24-byte entries
constexpr size_t AI_SPAN_MAX = 256;
constexpr size_t AI_SPAN_ENTRY = 24;
static_assert(AI_FREE_INFO + AI_FREE_MAX * 16 + 4 == AI_SPAN_COUNT, "array info free table");
static_assert(AI_SPANS + AI_SPAN_MAX * AI_SPAN_ENTRY == ARRAY_INFO_SIZE, "array info is 6976 bytes");

// _VK_ENCL_CONFIG_T: 16-byte header, then the SES Configuration page (1008 bytes).
// (EnclSesRecords.h).
constexpr size_t ENCL_CONFIG_PAGE = offsetof(_VK_ENCL_CONFIG_T, page);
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

