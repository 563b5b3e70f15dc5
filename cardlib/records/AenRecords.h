// Event records of the card library: the firmware's event record and event list, the class and
// locale filter word, the registration records of command 0/1 and the 268-byte record an event
// callback receives.
//
// These are the binary interface between the library, the firmware and the applications that
// register for events: the layouts must not change. All integers little-endian; pinned below.
// Plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// _QV_EVT_CLASS_LOCALE, one 32-bit word: locale bits 0-15, reserved 16-23, signed class 24-31.
constexpr uint32_t QV_EVT_LOCALE_LD = 0x0001;
constexpr uint32_t QV_EVT_LOCALE_PD = 0x0002;
constexpr uint32_t QV_EVT_LOCALE_ENCL = 0x0004;
constexpr uint32_t QV_EVT_LOCALE_CTRL = 0x0020;
constexpr uint32_t QV_EVT_LOCALE_CONFIG = 0x0040;
constexpr uint32_t QV_EVT_LOCALE_ALL = 0xFFFF;

inline uint32_t qvEvtClassLocale(int8_t evtClass, uint16_t locale)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(evtClass)) << 24) | locale;
}
inline int8_t qvEvtClass(uint32_t word) { return static_cast<int8_t>(static_cast<uint8_t>(word >> 24)); }
inline uint16_t qvEvtLocale(uint32_t word) { return static_cast<uint16_t>(word & 0xFFFF); }

// _QV_EVT_DETAIL, the firmware's event record, 256 bytes.
struct _QV_EVT_DETAIL {
    uint32_t seqNum;
    uint32_t timeStamp;
    uint32_t code;
    uint32_t classLocale;  // u16 locale at 12, reserved byte at 14, signed class at 15
    uint8_t argType;
    uint8_t reserved17[15];
    uint8_t args[96];
    char description[128];
};
static_assert(sizeof(_QV_EVT_DETAIL) == 256, "event record is 256 bytes");
static_assert(offsetof(_QV_EVT_DETAIL, code) == 8, "event record layout");
static_assert(offsetof(_QV_EVT_DETAIL, classLocale) == 12, "event record layout");
static_assert(offsetof(_QV_EVT_DETAIL, argType) == 16, "event record layout");
static_assert(offsetof(_QV_EVT_DETAIL, args) == 32, "event record layout");
static_assert(offsetof(_QV_EVT_DETAIL, description) == 128, "event record layout");

// _QV_EVT_LIST: count at 0, reserved at 4, then count records from byte 8.
constexpr uint32_t QV_EVT_LIST_HEADER_SIZE = 8;
// Bytes the library reserves for n events: 264 for one, 8 + 256 n for more.
inline uint32_t qvEvtListSize(uint32_t n) { return QV_EVT_LIST_HEADER_SIZE + 256u * (n == 0 ? 1 : n); }

// _QV_EVT_LOG_INFO, 20 bytes; the library reads newestSeqNum only.
constexpr uint32_t QV_EVT_LOG_INFO_SIZE = 20;

constexpr uint32_t VK_MAX_AEN_ENTRIES = 64;

// _VK_REG_AEN_INFO_T, one registration entry, 12 bytes.
struct _VK_REG_AEN_INFO_T {
    uint32_t ctrlId;
    uint32_t classLocale;  // the entry's filter
    uint32_t evtSeqNum;    // first sequence number to deliver
};
static_assert(sizeof(_VK_REG_AEN_INFO_T) == 12, "registration entry is 12 bytes");

// _VK_EVENT_DETAIL_T, what an event callback receives, 268 bytes.
struct _VK_EVENT_DETAIL_T {
    uint16_t status;  // 0 when an event follows, else the status of the failed event read
    uint8_t flags;    // bit 0 non-persistent event; always 0 from this library
    uint8_t reserved;
    uint32_t ctrlId;
    uint32_t regId;   // 0 in a failure record
    _QV_EVT_DETAIL evtDetail;
};
static_assert(sizeof(_VK_EVENT_DETAIL_T) == 268, "event callback record is 268 bytes");
static_assert(offsetof(_VK_EVENT_DETAIL_T, flags) == 2, "event callback record layout");
static_assert(offsetof(_VK_EVENT_DETAIL_T, ctrlId) == 4, "event callback record layout");
static_assert(offsetof(_VK_EVENT_DETAIL_T, regId) == 8, "event callback record layout");
static_assert(offsetof(_VK_EVENT_DETAIL_T, evtDetail) == 12, "event callback record layout");

// The application's event routine. The record is valid only while it runs; its result is only
// logged. It is called on a library thread with no library lock held.
typedef int (*VK_AEN_CALLBACK)(_VK_EVENT_DETAIL_T* event);

// _VK_REG_AEN_INPUT_T, 780 bytes.
struct _VK_REG_AEN_INPUT_T {
    uint32_t count;  // entries used, at most 64
    _VK_REG_AEN_INFO_T regAenInfo[VK_MAX_AEN_ENTRIES];
    union {  // pointer kept 8 bytes wide in every build
        VK_AEN_CALLBACK callback;
        uint64_t callbackStorage;
    };
};
static_assert(sizeof(_VK_REG_AEN_INPUT_T) == 780, "registration input is 780 bytes");
static_assert(offsetof(_VK_REG_AEN_INPUT_T, regAenInfo) == 4, "registration input layout");
static_assert(offsetof(_VK_REG_AEN_INPUT_T, callback) == 772, "registration input layout");

// _VK_REG_AEN_OUTPUT_T, 264 bytes.
struct _VK_REG_AEN_OUTPUT_T {
    uint32_t count;  // entries accepted
    uint32_t ctrlIds[VK_MAX_AEN_ENTRIES];
    uint32_t regId;  // the id to hand to command 0/2
};
static_assert(sizeof(_VK_REG_AEN_OUTPUT_T) == 264, "registration output is 264 bytes");
static_assert(offsetof(_VK_REG_AEN_OUTPUT_T, regId) == 260, "registration output layout");

// qvsas_aen, the argument of the driver's event arming ioctl, 12 bytes.
struct qvsas_aen {
    uint16_t host_no;
    uint8_t reserved[2];
    uint32_t seq_num;
    uint32_t class_locale_word;
};
static_assert(sizeof(qvsas_aen) == 12, "event arming argument is 12 bytes");

#pragma pack(pop)
