// The command packet of ProcessLibCommand and the small records of the system commands.
//
// These are the binary interface between the card library and every application that loads it:
// the byte layouts below must not change. All integers are little-endian; each layout is pinned
// by the static_asserts that follow it. Plain data, no behaviour: safe to share between threads
// as long as the caller does not write a packet while the library works on it.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Which object a command addresses: one variant per kind of object, all at packet offset 8.
union _VK_DEVICE_REF_T {
    struct {
        uint16_t pdDeviceId;
        uint16_t pdSeqNum;
    } pd;
    struct {
        uint16_t enclDeviceId;
        uint8_t enclElementIndex;
    } encl;
    struct {
        uint16_t arraySeqNum;
        uint16_t arrayRef;
    } array;
    struct {
        uint16_t ldSeqNum;
        uint8_t ldTargetId;
    } ld;
    struct {
        uint32_t eventSeqNum;
    } event;
    struct {
        uint8_t configGuidIndex;
    } foreign;
    uint64_t genericRef;
};
static_assert(sizeof(_VK_DEVICE_REF_T) == 8, "device reference is 8 bytes");

// The 40-byte command packet. The caller owns it and the buffer at pData for the whole call.
struct _VK_LIB_CMD_PARAM_T {
    uint8_t cmdType;    // command class 0..8
    uint8_t cmd;        // command code within the class
    uint8_t flags;      // read only by InitLib: non-zero = the caller handles 240 logical drives
    uint8_t passMark;   // VK_PACKET_PASS_*: the caller's configuration pass (0 = none)
    uint32_t ctrlId;    // controller id; ignored by class 0
    _VK_DEVICE_REF_T devRef;
    uint64_t cmdParam;  // command-specific value; most commands read its first byte or u32
    uint8_t cmdParamExt[4];
    uint32_t dataSize;  // size in bytes of the caller's buffer
    union {             // pointer kept 8 bytes wide so 32-bit callers share the layout
        void* pData;
        uint64_t pDataStorage;
    };
};
static_assert(sizeof(_VK_LIB_CMD_PARAM_T) == 40, "packet is 40 bytes");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, passMark) == 3, "packet layout");
// Pass marks (cardlib/base/ConfigPass.h): the packet belongs to no pass (what every caller sent
// before marks existed), to the caller's current pass, or is the first of a new pass.
constexpr uint8_t VK_PACKET_PASS_NONE = 0;
constexpr uint8_t VK_PACKET_PASS_CONTINUE = 1;
constexpr uint8_t VK_PACKET_PASS_BEGIN = 2;
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, cmdType) == 0, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, cmd) == 1, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, flags) == 2, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, ctrlId) == 4, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, devRef) == 8, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, cmdParam) == 16, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, cmdParamExt) == 24, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, dataSize) == 28, "packet layout");
static_assert(offsetof(_VK_LIB_CMD_PARAM_T, pData) == 32, "packet layout");

// The controller list of InitLib (0/0) and GetCtrlList (0/3), 260 bytes.
constexpr uint8_t VK_CTRL_LIST_FLAG_SIMULATION = 0x01;
struct _VK_CTRL_LIST_T {
    uint16_t count;        // valid entries of ctrlIds (at most 64)
    uint8_t flags;         // bit 0: the library runs in simulation mode
    uint8_t reserved;
    uint32_t ctrlIds[64];  // first count entries valid, the rest 0
};
static_assert(sizeof(_VK_CTRL_LIST_T) == 260, "controller list is 260 bytes");
static_assert(offsetof(_VK_CTRL_LIST_T, flags) == 2, "controller list layout");
static_assert(offsetof(_VK_CTRL_LIST_T, ctrlIds) == 4, "controller list layout");

// The library version (0/4), 15 bytes: reads major "." minor.
struct _VK_LIB_VER_T {
    char versionMinor[7];
    char versionMajor[8];
};
static_assert(sizeof(_VK_LIB_VER_T) == 15, "version record is 15 bytes");
static_assert(offsetof(_VK_LIB_VER_T, versionMajor) == 7, "version record layout");

// The library parameters (0/6, 0/7), 2569 bytes.
constexpr uint8_t VK_LIB_OPTION_OVERWRITE = 0x01;
constexpr size_t VK_LIB_DEBUG_DIR_SIZE = 2560;
struct _VK_LIB_PARAMETERS_T {
    uint8_t debugLevel;  // 0 no log, 1 messages, 2 messages and hex dumps
    uint8_t options;     // bit 0: start the log empty at initialisation
    uint8_t reserved[7];
    char debugDir[VK_LIB_DEBUG_DIR_SIZE];  // NUL-terminated log directory
};
static_assert(sizeof(_VK_LIB_PARAMETERS_T) == 2569, "parameters record is 2569 bytes");
static_assert(offsetof(_VK_LIB_PARAMETERS_T, debugDir) == 9, "parameters record layout");

#pragma pack(pop)
