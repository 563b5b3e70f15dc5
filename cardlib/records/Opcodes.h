// The firmware's command codes (the `opcode` of a direct command), one name each: the card
// library, the provider's card adapter and the simulated card all take them from here, and no
// other file writes one as a number (tests/check-wire-literals.sh checks that).
//
// A code reads 0xGGSSAAVV: GG the group (01 controller, 02 physical drive, 03 logical drive,
// 04 configuration, 05 battery, 07 SAS, 09 enclosure, F0 the driver), SS the subsystem within it, AA the action
// and VV its variant. The firmware defines the numbers: they must not change. Constants only:
// any thread.
#pragma once

#include <cstdint>

// Controller (group 01).
constexpr uint32_t QV_DCMD_CTRL_GET_INFO = 0x01010000;        // _QV_CTRL_INFO, 2048 bytes
constexpr uint32_t QV_DCMD_CTRL_GET_PROP = 0x01020100;        // _QV_CTRL_PROP, 64 bytes
constexpr uint32_t QV_DCMD_CTRL_SET_PROP = 0x01020200;
constexpr uint32_t QV_DCMD_CTRL_ALARM_GET = 0x01030100;
constexpr uint32_t QV_DCMD_CTRL_ALARM_ENABLE = 0x01030200;
constexpr uint32_t QV_DCMD_CTRL_ALARM_DISABLE = 0x01030300;
constexpr uint32_t QV_DCMD_CTRL_ALARM_SILENCE = 0x01030400;
constexpr uint32_t QV_DCMD_EVT_LOG_INFO = 0x01040100;         // event log sequence numbers
constexpr uint32_t QV_DCMD_EVT_CLEAR = 0x01040200;
constexpr uint32_t QV_DCMD_EVT_GET = 0x01040300;              // events from a sequence number
constexpr uint32_t QV_DCMD_PR_GET_STATUS = 0x01070100;        // patrol read, 16 bytes
constexpr uint32_t QV_DCMD_PR_GET_PROP = 0x01070200;
constexpr uint32_t QV_DCMD_PR_SET_PROP = 0x01070300;          // 208 bytes
constexpr uint32_t QV_DCMD_PR_START = 0x01070400;
constexpr uint32_t QV_DCMD_PR_STOP = 0x01070500;
constexpr uint32_t QV_DCMD_PR_SUSPEND_RESUME = 0x01070600;
constexpr uint32_t QV_DCMD_CTRL_FIRMWARE_TIME = 0x01080201;
constexpr uint32_t QV_DCMD_CTRL_TTY_CLEAR = 0x01090100;
constexpr uint32_t QV_DCMD_CTRL_TTY_READ = 0x01090200;
constexpr uint32_t QV_DCMD_CTRL_MFC_DEFAULTS = 0x010E0201;    // manufacturing defaults, 72 bytes
constexpr uint32_t QV_DCMD_CTRL_MFC_MFG = 0x010E0301;         // _QV_MFC_MFG, 32 bytes
constexpr uint32_t QV_DCMD_CTRL_MFC_BBU_FRU = 0x010E0302;     // the battery's FRU record
constexpr uint32_t QV_DCMD_FLASH_OPEN = 0x010F0100;
constexpr uint32_t QV_DCMD_FLASH_DOWNLOAD = 0x010F0200;
constexpr uint32_t QV_DCMD_FLASH_FLASH = 0x010F0300;
constexpr uint32_t QV_DCMD_FLASH_CLOSE = 0x010F0400;
constexpr uint32_t QV_DCMD_CTRL_FLUSH_CACHE = 0x01101000;
constexpr uint32_t QV_DCMD_CTRL_SELF_CHECK = 0x01120100;
constexpr uint32_t QV_DCMD_CTRL_0114_02 = 0x01140200;         // known only by its mailbox rule
constexpr uint32_t QV_DCMD_CTRL_0114_03 = 0x01140300;         // known only by its mailbox rule
constexpr uint32_t QV_DCMD_SEC_CREATE_KEY = 0x01150100;
constexpr uint32_t QV_DCMD_SEC_GET_KEY_ID = 0x01150301;
constexpr uint32_t QV_DCMD_SEC_REPLACE_KEY = 0x01150700;
constexpr uint32_t QV_DCMD_SEC_FOREIGN_KEY = 0x01150800;
constexpr uint32_t QV_DCMD_SEC_DISABLE = 0x01150900;
constexpr uint32_t QV_DCMD_CTRL_0117_02 = 0x01170200;         // known only by its mailbox rule
constexpr uint32_t QV_DCMD_CTRL_PERSONALITY = 0x011C0100;     // byte 0: 1 RAID, 2 HBA
constexpr uint32_t QV_DCMD_CTRL_NVDRAM_PROP = 0x011E0100;     // non-volatile cache sizes

// Physical drive (group 02).
constexpr uint32_t QV_DCMD_PD_LIST = 0x02010000;              // _QV_PD_LIST
constexpr uint32_t QV_DCMD_PD_GET_INFO = 0x02020000;          // _QV_PD_INFO, 512 bytes
constexpr uint32_t QV_DCMD_PD_GET_SMART = 0x02020100;         // SMART summary, 32 bytes
constexpr uint32_t QV_DCMD_PD_SET_STATE = 0x02030100;
constexpr uint32_t QV_DCMD_PD_REBUILD_START = 0x02040100;
constexpr uint32_t QV_DCMD_PD_REBUILD_STOP = 0x02040200;
constexpr uint32_t QV_DCMD_PD_FORMAT = 0x02050100;
constexpr uint32_t QV_DCMD_PD_FORMAT_ABORT = 0x02050200;
constexpr uint32_t QV_DCMD_PD_GET_PROGRESS = 0x02060000;      // 32 bytes
constexpr uint32_t QV_DCMD_PD_LOCATE_START = 0x02070100;
constexpr uint32_t QV_DCMD_PD_LOCATE_STOP = 0x02070200;
constexpr uint32_t QV_DCMD_PD_MARK_MISSING = 0x02080100;
constexpr uint32_t QV_DCMD_PD_REPLACE_MISSING = 0x02080200;
constexpr uint32_t QV_DCMD_PD_PREPARE_REMOVAL = 0x02090100;
constexpr uint32_t QV_DCMD_PD_UNDO_REMOVAL = 0x02090200;
constexpr uint32_t QV_DCMD_PD_ALLOWED_OPS = 0x020A0000;
constexpr uint32_t QV_DCMD_PD_COPYBACK_START = 0x020B0100;
constexpr uint32_t QV_DCMD_PD_COPYBACK_ABORT = 0x020B0200;
constexpr uint32_t QV_DCMD_PD_BREAK_LOCK_ERASE = 0x020C0100;  // drive action 10
constexpr uint32_t QV_DCMD_PD_BREAK_LOCK = 0x020C0300;        // drive action 9
constexpr uint32_t QV_DCMD_PD_POWER_STATE = 0x020D0200;
constexpr uint32_t QV_DCMD_PD_REBUILD_SUSPEND_RESUME = 0x020E0100;
constexpr uint32_t QV_DCMD_PD_COPYBACK_SUSPEND_RESUME = 0x020E0200;
constexpr uint32_t QV_DCMD_PD_ERASE_START = 0x020F0100;
constexpr uint32_t QV_DCMD_PD_ERASE_STOP = 0x020F0200;

// Logical drive (group 03).
constexpr uint32_t QV_DCMD_LD_GET_LIST = 0x03010000;          // _QV_LD_LIST, 4104 bytes
constexpr uint32_t QV_DCMD_LD_LIST_QUERY = 0x03010100;
constexpr uint32_t QV_DCMD_LD_GUID_LIST = 0x03010200;
constexpr uint32_t QV_DCMD_LD_GET_INFO = 0x03020000;          // _QV_LD_INFO, 384 bytes
constexpr uint32_t QV_DCMD_LD_GET_PROPERTIES = 0x03030000;    // _QV_LD_PROPERTIES, 32 bytes
constexpr uint32_t QV_DCMD_LD_SET_PROPERTIES = 0x03040000;
constexpr uint32_t QV_DCMD_LD_ACCESS_POLICY_CLEAR = 0x03040010;
constexpr uint32_t QV_DCMD_LD_GET_SMART = 0x03040060;         // SMART summary
constexpr uint32_t QV_DCMD_LD_CC_START = 0x03050100;
// Stops a consistency check, and a background initialisation too: the firmware has no command
// of its own for the latter.
constexpr uint32_t QV_DCMD_LD_CC_STOP = 0x03050200;
constexpr uint32_t QV_DCMD_LD_INIT_START = 0x03060100;
constexpr uint32_t QV_DCMD_LD_INIT_STOP = 0x03060200;
constexpr uint32_t QV_DCMD_LD_RECON_START = 0x03070100;
constexpr uint32_t QV_DCMD_LD_RECON_INFO = 0x03070200;
constexpr uint32_t QV_DCMD_LD_GET_PROGRESS = 0x03080000;
constexpr uint32_t QV_DCMD_LD_DELETE = 0x03090000;
constexpr uint32_t QV_DCMD_LD_LOCATE_START = 0x030A0100;
constexpr uint32_t QV_DCMD_LD_LOCATE_STOP = 0x030A0200;
constexpr uint32_t QV_DCMD_LD_ALLOWED_OPS = 0x030B0000;
constexpr uint32_t QV_DCMD_LD_ALL_ALLOWED_OPS = 0x030B0100;  // one bit set per target id
constexpr uint32_t QV_DCMD_LD_MAKE_SECURE = 0x030C0000;
constexpr uint32_t QV_DCMD_LD_PINNED_LIST = 0x030D0000;
constexpr uint32_t QV_DCMD_LD_PINNED_CLEAR = 0x030D0100;
constexpr uint32_t QV_DCMD_LD_CLEAR_BAD_BLOCKS = 0x030E0000;
constexpr uint32_t QV_DCMD_LD_SSCD_SET_LDS = 0x03100100;
constexpr uint32_t QV_DCMD_LD_SSCD_GET_LDS = 0x03100200;
constexpr uint32_t QV_DCMD_LD_0310_03 = 0x03100300;           // known only by its mailbox rule
constexpr uint32_t QV_DCMD_LD_MIRROR_VIEW = 0x03110200;
constexpr uint32_t QV_DCMD_LD_MIRROR_JOIN = 0x03110300;
constexpr uint32_t QV_DCMD_LD_RECON_SUSPEND_RESUME = 0x03120100;
constexpr uint32_t QV_DCMD_LD_CC_SUSPEND_RESUME = 0x03120200;
constexpr uint32_t QV_DCMD_LD_ERASE_START = 0x03130100;
constexpr uint32_t QV_DCMD_LD_ERASE_STOP = 0x03130200;
constexpr uint32_t QV_DCMD_LD_DISABLE_PI = 0x03140100;
constexpr uint32_t QV_DCMD_LD_0315_02 = 0x03150200;           // known only by its mailbox rule
constexpr uint32_t QV_DCMD_LD_0315_04 = 0x03150400;           // known only by its mailbox rule

// Configuration (group 04).
constexpr uint32_t QV_DCMD_CFG_READ = 0x04010000;             // header, then the sections
constexpr uint32_t QV_DCMD_CFG_ADD = 0x04020000;
constexpr uint32_t QV_DCMD_CFG_CLEAR = 0x04030000;
constexpr uint32_t QV_DCMD_CFG_MAKE_SPARE = 0x04040000;
constexpr uint32_t QV_DCMD_CFG_REMOVE_SPARE = 0x04050000;
constexpr uint32_t QV_DCMD_CFG_ARRAY_RESIZE = 0x04060000;
constexpr uint32_t QV_DCMD_CFG_FOREIGN_SCAN = 0x04060100;     // 196 bytes
constexpr uint32_t QV_DCMD_CFG_FOREIGN_READ = 0x04060200;
constexpr uint32_t QV_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT = 0x04060300;
constexpr uint32_t QV_DCMD_CFG_FOREIGN_IMPORT = 0x04060400;
constexpr uint32_t QV_DCMD_CFG_FOREIGN_CLEAR = 0x04060500;
constexpr uint32_t QV_DCMD_CFG_ALLOWED_OPS = 0x04070000;
constexpr uint32_t QV_DCMD_CFG_0407_01 = 0x04070100;          // known only by its mailbox rule

// Battery (group 05).
constexpr uint32_t QV_DCMD_BBU_GET_STATUS = 0x05010000;       // 64 bytes
constexpr uint32_t QV_DCMD_BBU_GET_CAPACITY = 0x05020000;     // 48 bytes
constexpr uint32_t QV_DCMD_BBU_GET_DESIGN = 0x05030000;       // 64 bytes
constexpr uint32_t QV_DCMD_BBU_LEARN = 0x05040000;
constexpr uint32_t QV_DCMD_BBU_GET_PROP = 0x05050100;         // 32 bytes
constexpr uint32_t QV_DCMD_BBU_SET_PROP = 0x05050200;
constexpr uint32_t QV_DCMD_BBU_SLEEP = 0x05060100;

// SAS (group 07).
constexpr uint32_t QV_DCMD_SAS_PHY_CONNECTIONS = 0x07010000;  // 264 bytes
constexpr uint32_t QV_DCMD_SAS_CONNECTORS = 0x07030000;       // 168 bytes
constexpr uint32_t QV_DCMD_SAS_LINK_SPEED = 0x07050000;

// Enclosure (group 09).
constexpr uint32_t QV_DCMD_ENCL_LIST = 0x09010000;            // the legacy list, 4616 bytes
constexpr uint32_t QV_DCMD_ENCL_LOCATE = 0x09020000;

// The driver (group F0): answered by the driver itself, not the firmware; the simulation mode's
// probe for a loaded driver.
constexpr uint32_t QV_DCMD_SIM_DRIVER_VERSION = 0xF0010100;
constexpr uint32_t QV_DCMD_SIM_DRIVER_VERSION_WORD2 = 0xF0010000;  // its command word 2

// Whether a direct command only reads: it fetches a record and leaves the controller, its drives,
// logical drives, configuration, battery and enclosures as they were. Every other code (a set, a
// start or stop, a flash, a clear, a code known only by its mailbox rule) may change something.
constexpr bool qvDcmdOnlyReads(uint32_t opcode) {
    switch (opcode) {
    case QV_DCMD_CTRL_GET_INFO:
    case QV_DCMD_CTRL_GET_PROP:
    case QV_DCMD_CTRL_ALARM_GET:
    case QV_DCMD_EVT_LOG_INFO:
    case QV_DCMD_EVT_GET:
    case QV_DCMD_PR_GET_STATUS:
    case QV_DCMD_PR_GET_PROP:
    case QV_DCMD_CTRL_FIRMWARE_TIME:
    case QV_DCMD_CTRL_TTY_READ:
    case QV_DCMD_CTRL_MFC_DEFAULTS:
    case QV_DCMD_CTRL_MFC_MFG:
    case QV_DCMD_CTRL_MFC_BBU_FRU:
    case QV_DCMD_SEC_GET_KEY_ID:
    case QV_DCMD_CTRL_NVDRAM_PROP:
    case QV_DCMD_PD_LIST:
    case QV_DCMD_PD_GET_INFO:
    case QV_DCMD_PD_GET_SMART:
    case QV_DCMD_PD_GET_PROGRESS:
    case QV_DCMD_PD_ALLOWED_OPS:
    case QV_DCMD_LD_GET_LIST:
    case QV_DCMD_LD_LIST_QUERY:
    case QV_DCMD_LD_GUID_LIST:
    case QV_DCMD_LD_GET_INFO:
    case QV_DCMD_LD_GET_PROPERTIES:
    case QV_DCMD_LD_GET_SMART:
    case QV_DCMD_LD_RECON_INFO:
    case QV_DCMD_LD_GET_PROGRESS:
    case QV_DCMD_LD_ALLOWED_OPS:
    case QV_DCMD_LD_ALL_ALLOWED_OPS:
    case QV_DCMD_LD_PINNED_LIST:
    case QV_DCMD_LD_SSCD_GET_LDS:
    case QV_DCMD_LD_MIRROR_VIEW:
    case QV_DCMD_CFG_READ:
    case QV_DCMD_CFG_FOREIGN_SCAN:
    case QV_DCMD_CFG_FOREIGN_READ:
    case QV_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT:
    case QV_DCMD_CFG_ALLOWED_OPS:
    case QV_DCMD_BBU_GET_STATUS:
    case QV_DCMD_BBU_GET_CAPACITY:
    case QV_DCMD_BBU_GET_DESIGN:
    case QV_DCMD_BBU_GET_PROP:
    case QV_DCMD_SAS_PHY_CONNECTIONS:
    case QV_DCMD_SAS_CONNECTORS:
    case QV_DCMD_ENCL_LIST:
    case QV_DCMD_SIM_DRIVER_VERSION:
    case QV_DCMD_SIM_DRIVER_VERSION_WORD2:
        return true;
    default:
        return false;
    }
}
