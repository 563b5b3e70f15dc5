// The card library's commands, one name each: the command class (byte 0 of the packet, `cmdType`)
// and the command code within its class (byte 1, `cmd`). The dispatch table's rows
// (cardlib/core/Dispatch.cpp) are written with these names, and every sender (the provider's card
// adapter, the library's own internal calls) sends by them; no other product file writes a class
// or a code as a number (tests/check-wire-literals.sh checks that).
//
// The codes of a class are one enumeration, so a code carries its class: vkCommandClass(code)
// answers it, and a code of one class cannot be sent under another. Code i of a class is row i
// of its dispatch table. Part of the library's binary interface: the numbers must not change.
// Constants only: any thread.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

// Command classes.
constexpr uint8_t VK_SYSTEM_CMD_TYPE = 0;
constexpr uint8_t VK_CTRL_CMD_TYPE = 1;
constexpr uint8_t VK_PD_CMD_TYPE = 2;
constexpr uint8_t VK_LD_CMD_TYPE = 3;
constexpr uint8_t VK_CONFIG_CMD_TYPE = 4;
constexpr uint8_t VK_BBU_CMD_TYPE = 5;
constexpr uint8_t VK_PASSTHRU_CMD_TYPE = 6;
constexpr uint8_t VK_EVENT_CMD_TYPE = 7;
constexpr uint8_t VK_ENCL_CMD_TYPE = 8;
constexpr uint8_t VK_CMD_TYPE_COUNT = 9;  // the classes this library dispatches
// The flash-card class: served only by the flash-card family of storage libraries; this library
// answers it 0x800E like any class above 8.
constexpr uint8_t VK_FLASH_CMD_TYPE = 10;

// Class 0, taken without a controller lock.
enum VkSystemCmd : uint8_t {
    VK_SYSTEM_INIT_LIB = 0,
    VK_SYSTEM_REGISTER_FOR_AEN = 1,
    VK_SYSTEM_UNREGISTER_AEN = 2,
    VK_SYSTEM_GET_CTRL_LIST = 3,
    VK_SYSTEM_GET_LIB_VERSION = 4,
    VK_SYSTEM_GET_SYSTEM_HEALTH = 5,
    VK_SYSTEM_GET_LIB_PARAMETERS = 6,
    VK_SYSTEM_SET_LIB_PARAMETERS = 7,
    VK_SYSTEM_GET_PARTITION_INFO = 8,
    VK_SYSTEM_EXIT_LIB = 9,
};

enum VkCtrlCmd : uint8_t {
    VK_CTRL_GET_INFO = 0,
    VK_CTRL_GET_PROP = 1,
    VK_CTRL_SET_PROP = 2,
    VK_CTRL_FLASH_FIRMWARE = 3,
    VK_CTRL_GET_PD_LIST = 4,
    VK_CTRL_GET_ENCL_LIST = 5,
    VK_CTRL_GET_TOPOLOGY = 6,
    VK_CTRL_GET_ALARM = 7,
    VK_CTRL_ENABLE_ALARM = 8,
    VK_CTRL_DISABLE_ALARM = 9,
    VK_CTRL_SILENCE_ALARM = 10,
    VK_CTRL_GET_PCI_INFO = 11,
    VK_CTRL_GET_LD_DISTRIBUTION = 12,
    VK_CTRL_GET_LD_LIST = 13,
    VK_CTRL_GET_PATROL_READ_STATUS = 14,
    VK_CTRL_GET_PATROL_READ_PROPERTIES = 15,
    VK_CTRL_SET_PATROL_READ_PROPERTIES = 16,
    VK_CTRL_START_PATROL_READ = 17,
    VK_CTRL_STOP_PATROL_READ = 18,
    VK_CTRL_GET_DRIVER_VERSION = 19,
    VK_CTRL_GET_HEALTH = 20,
    VK_CTRL_GET_PD_DISTRIBUTION = 21,
    VK_CTRL_SELF_CHECK = 22,
    VK_CTRL_GET_ALL_LDS_ALLOWED_OPS = 23,
    VK_CTRL_GET_EXT_LD_DISTRIBUTION = 24,
    VK_CTRL_GET_EXT_PD_DISTRIBUTION = 25,
    // A controller reset: sent by the provider, carried by no row of this library, which answers
    // it 0x800E.
    VK_CTRL_RESET = 26,
};

// 1, 2 and 19 reach one handler, which sends the firmware's set-state command with the packet's
// wanted-state byte whatever the code.
enum VkPdCmd : uint8_t {
    VK_PD_GET_INFO = 0,
    VK_PD_SET_STATE_ONLINE = 1,
    VK_PD_SET_STATE_OFFLINE = 2,
    VK_PD_REPLACE_MISSING = 3,
    VK_PD_MARK_MISSING = 4,
    VK_PD_START_REBUILD = 5,
    VK_PD_CANCEL_REBUILD = 6,
    VK_PD_GET_PROGRESS = 7,
    VK_PD_START_LOCATE = 8,
    VK_PD_STOP_LOCATE = 9,
    VK_PD_MAKE_GLOBAL_HOTSPARE = 10,
    VK_PD_MAKE_DEDICATED_HOTSPARE = 11,
    VK_PD_GET_DEDICATED_HOTSPARE_INFO = 12,
    VK_PD_REMOVE_HOTSPARE = 13,
    VK_PD_PREPARE_FOR_REMOVAL = 14,
    VK_PD_UNDO_PREPARE_FOR_REMOVAL = 15,
    VK_PD_GET_LD_OF_PD = 16,
    VK_PD_FORMAT = 17,
    VK_PD_ABORT_FORMAT = 18,
    VK_PD_SET_STATE = 19,
    VK_PD_GET_ALLOWED_OPS = 20,
    VK_PD_MAKE_HOTSPARE = 21,
};

enum VkLdCmd : uint8_t {
    VK_LD_GET_INFO = 0,
    VK_LD_GET_PROPERTIES = 1,
    VK_LD_SET_PROPERTIES = 2,
    VK_LD_DELETE = 3,
    VK_LD_START_LOCATE = 4,
    VK_LD_STOP_LOCATE = 5,
    VK_LD_START_CC = 6,
    VK_LD_CANCEL_CC = 7,
    VK_LD_GET_PROGRESS = 8,
    VK_LD_START_INIT = 9,
    VK_LD_CANCEL_INIT = 10,
    VK_LD_GET_PD_IN_LD = 11,
    VK_LD_START_RECON = 12,
    VK_LD_GET_RECON_INFO = 13,
    VK_LD_GET_ALLOWED_OPS = 14,
};

enum VkConfigCmd : uint8_t {
    VK_CONFIG_READ = 0,
    VK_CONFIG_ADD = 1,
    VK_CONFIG_CLEAR = 2,
    VK_CONFIG_SCAN_FOREIGN = 3,
    VK_CONFIG_READ_FOREIGN = 4,
    VK_CONFIG_READ_AFTER_IMPORT = 5,
    VK_CONFIG_IMPORT_FOREIGN = 6,
    VK_CONFIG_CLEAR_FOREIGN = 7,
    VK_CONFIG_GET_ARRAY_INFO = 8,
    VK_CONFIG_GET_ALLOWED_OPS = 9,
    VK_CONFIG_RESIZE_ARRAY = 10,
};

enum VkBbuCmd : uint8_t {
    VK_BBU_GET_STATUS = 0,
    VK_BBU_GET_CAPACITY_INFO = 1,
    VK_BBU_GET_DESIGN_INFO = 2,
    VK_BBU_LEARN = 3,
    VK_BBU_GET_PROPERTIES = 4,
    VK_BBU_SET_PROPERTIES = 5,
    VK_BBU_SLEEP = 6,
};

enum VkPassthruCmd : uint8_t {
    VK_PASSTHRU_SCSI = 0,
    VK_PASSTHRU_SMP = 1,
    VK_PASSTHRU_STP = 2,
    VK_PASSTHRU_DCMD = 3,  // a direct firmware command (_VK_DCMD_INPUT_T)
};

enum VkEventCmd : uint8_t {
    VK_EVENT_GET_SEQUENCE_INFO = 0,
    VK_EVENT_GET_DETAILS = 1,
    VK_EVENT_CLEAR = 2,
};

enum VkEnclCmd : uint8_t {
    VK_ENCL_GET_CONFIG = 0,
    VK_ENCL_GET_STATUS = 1,
    VK_ENCL_SET_ELEMENT = 2,
    VK_ENCL_LOCATE = 3,
    VK_ENCL_SHUTDOWN = 4,
    VK_ENCL_GET_STATUS_EX = 5,
    VK_ENCL_GET_ELEMENT = 6,
};

// Class 10: a flash card's modules (SSD) and the card as a whole (DD).
enum VkFlashCmd : uint8_t {
    VK_FLASH_FORMAT_SSD = 0,
    VK_FLASH_FORMAT_DD = 1,
    VK_FLASH_GET_DD_INFO = 2,
    VK_FLASH_GET_SSD_INFO = 3,
};

// The class of a code.
constexpr uint8_t vkCommandClass(VkSystemCmd) { return VK_SYSTEM_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkCtrlCmd) { return VK_CTRL_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkPdCmd) { return VK_PD_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkLdCmd) { return VK_LD_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkConfigCmd) { return VK_CONFIG_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkBbuCmd) { return VK_BBU_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkPassthruCmd) { return VK_PASSTHRU_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkEventCmd) { return VK_EVENT_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkEnclCmd) { return VK_ENCL_CMD_TYPE; }
constexpr uint8_t vkCommandClass(VkFlashCmd) { return VK_FLASH_CMD_TYPE; }

// Whether a packet's class and code name `code`.
template <typename Code>
constexpr bool vkIsCommand(const _VK_LIB_CMD_PARAM_T& packet, Code code) {
    return packet.cmdType == vkCommandClass(code) && packet.cmd == static_cast<uint8_t>(code);
}

// Whether a command only reads: it leaves the controller, its drives, its configuration, its
// logs and the library's registrations as they were. Every other command (a set, a start or stop,
// a flash, a clear, a registration) may change something, and so may a code this table does not
// know. A pass-through carries its own command: what it does is its frame's (a direct command's
// opcode, qvDcmdOnlyReads), never told by its class and code, so it is no read here.
constexpr bool vkCommandOnlyReads(uint8_t cmdType, uint8_t cmd) {
    switch (cmdType) {
    case VK_SYSTEM_CMD_TYPE:
        return cmd == VK_SYSTEM_GET_CTRL_LIST || cmd == VK_SYSTEM_GET_LIB_VERSION ||
               cmd == VK_SYSTEM_GET_SYSTEM_HEALTH || cmd == VK_SYSTEM_GET_LIB_PARAMETERS ||
               cmd == VK_SYSTEM_GET_PARTITION_INFO;
    case VK_CTRL_CMD_TYPE:
        return cmd == VK_CTRL_GET_INFO || cmd == VK_CTRL_GET_PROP || cmd == VK_CTRL_GET_PD_LIST ||
               cmd == VK_CTRL_GET_ENCL_LIST || cmd == VK_CTRL_GET_TOPOLOGY || cmd == VK_CTRL_GET_ALARM ||
               cmd == VK_CTRL_GET_PCI_INFO || cmd == VK_CTRL_GET_LD_DISTRIBUTION || cmd == VK_CTRL_GET_LD_LIST ||
               cmd == VK_CTRL_GET_PATROL_READ_STATUS || cmd == VK_CTRL_GET_PATROL_READ_PROPERTIES ||
               cmd == VK_CTRL_GET_DRIVER_VERSION || cmd == VK_CTRL_GET_HEALTH ||
               cmd == VK_CTRL_GET_PD_DISTRIBUTION || cmd == VK_CTRL_GET_ALL_LDS_ALLOWED_OPS ||
               cmd == VK_CTRL_GET_EXT_LD_DISTRIBUTION || cmd == VK_CTRL_GET_EXT_PD_DISTRIBUTION;
    case VK_PD_CMD_TYPE:
        return cmd == VK_PD_GET_INFO || cmd == VK_PD_GET_PROGRESS || cmd == VK_PD_GET_DEDICATED_HOTSPARE_INFO ||
               cmd == VK_PD_GET_LD_OF_PD || cmd == VK_PD_GET_ALLOWED_OPS;
    case VK_LD_CMD_TYPE:
        return cmd == VK_LD_GET_INFO || cmd == VK_LD_GET_PROPERTIES || cmd == VK_LD_GET_PROGRESS ||
               cmd == VK_LD_GET_PD_IN_LD || cmd == VK_LD_GET_RECON_INFO || cmd == VK_LD_GET_ALLOWED_OPS;
    case VK_CONFIG_CMD_TYPE:
        return cmd == VK_CONFIG_READ || cmd == VK_CONFIG_SCAN_FOREIGN || cmd == VK_CONFIG_READ_FOREIGN ||
               cmd == VK_CONFIG_READ_AFTER_IMPORT || cmd == VK_CONFIG_GET_ARRAY_INFO ||
               cmd == VK_CONFIG_GET_ALLOWED_OPS;
    case VK_BBU_CMD_TYPE:
        return cmd == VK_BBU_GET_STATUS || cmd == VK_BBU_GET_CAPACITY_INFO || cmd == VK_BBU_GET_DESIGN_INFO ||
               cmd == VK_BBU_GET_PROPERTIES;
    case VK_EVENT_CMD_TYPE:
        return cmd == VK_EVENT_GET_SEQUENCE_INFO || cmd == VK_EVENT_GET_DETAILS;
    case VK_ENCL_CMD_TYPE:
        return cmd == VK_ENCL_GET_CONFIG || cmd == VK_ENCL_GET_STATUS || cmd == VK_ENCL_GET_STATUS_EX ||
               cmd == VK_ENCL_GET_ELEMENT;
    case VK_FLASH_CMD_TYPE:
        return cmd == VK_FLASH_GET_DD_INFO || cmd == VK_FLASH_GET_SSD_INFO;
    default:
        return false;
    }
}
