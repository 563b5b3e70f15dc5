// Small firmware records that the library moves without reading them and the provider reads:
// event-log sequence numbers, patrol-read status, drive and logical-drive progress, the foreign
// configuration scan and the manufacturing defaults.
//
// Their byte layouts are the firmware's and must not change; each is pinned below. Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

// _QV_EVT_LOG_INFO, 20 bytes (command 7/0): sequence numbers of the event log.
struct _QV_EVT_LOG_INFO {
    uint32_t newestSeqNum;
    uint32_t oldestSeqNum;
    uint32_t clearSeqNum;
    uint32_t shutdownSeqNum;
    uint32_t bootSeqNum;
};
static_assert(sizeof(_QV_EVT_LOG_INFO) == 20, "event-log information is 20 bytes");
QVK_PIN(_QV_EVT_LOG_INFO, oldestSeqNum, 4);

// _QV_PR_STATUS, 16 bytes (command 1/14).
struct _QV_PR_STATUS {
    uint8_t reserved0[4];
    uint8_t state;  // 0 stopped, 1 ready, 2 active, 0xFF aborted
    uint8_t reserved5[11];
};
static_assert(sizeof(_QV_PR_STATUS) == 16, "patrol-read status is 16 bytes");

// _QV_PD_PROGRESS, 32 bytes (command 2/7).
struct _QV_PD_PROGRESS {
    uint8_t data[32];
};
static_assert(sizeof(_QV_PD_PROGRESS) == 32, "drive progress is 32 bytes");

// _QV_LD_PROGRESS, 36 bytes (command 3/8); byte 0 holds the active-operation bits.
struct _QV_LD_PROGRESS {
    uint8_t data[36];
};
static_assert(sizeof(_QV_LD_PROGRESS) == 36, "logical-drive progress is 36 bytes");

// _QV_FOREIGN_CFG_GUIDS, 196 bytes (command 4/3): the count of foreign configurations, then
// their GUIDs.
struct _QV_FOREIGN_CFG_GUIDS {
    uint32_t count;
    uint8_t guids[192];
};
static_assert(sizeof(_QV_FOREIGN_CFG_GUIDS) == 196, "foreign configuration scan is 196 bytes");

// _QV_MFC_DEFAULTS, 72 bytes (direct command 0x010E0201).
struct _QV_MFC_DEFAULTS {
    uint64_t sasAddress;  // the controller's SAS address
    uint8_t reserved8[2];
    uint8_t stripeSize;   // 10: default stripe-size code
    uint8_t reserved11;
    uint8_t writePolicy;  // 12
    uint8_t readPolicy;   // 13
    uint8_t reserved14;
    uint8_t ioPolicy;     // 15
    uint8_t reserved16[32];
    uint8_t ldBbm;          // 48: logical-drive bad-block management
    uint8_t reserved49;
    uint8_t treatR1EAsR10;  // 50
    uint8_t reserved51[13];
    uint8_t flags64;        // 64: bit 7 the "EnableVoskerState" default
    uint8_t reserved65[7];
};
static_assert(sizeof(_QV_MFC_DEFAULTS) == 72, "manufacturing defaults are 72 bytes");
QVK_PIN(_QV_MFC_DEFAULTS, stripeSize, 10);
QVK_PIN(_QV_MFC_DEFAULTS, writePolicy, 12);
QVK_PIN(_QV_MFC_DEFAULTS, readPolicy, 13);
QVK_PIN(_QV_MFC_DEFAULTS, ioPolicy, 15);
QVK_PIN(_QV_MFC_DEFAULTS, ldBbm, 48);
QVK_PIN(_QV_MFC_DEFAULTS, treatR1EAsR10, 50);
QVK_PIN(_QV_MFC_DEFAULTS, flags64, 64);

// _VK_LD_OF_PD_T, 260 bytes (commands 2/16): the logical drives a drive belongs to.
struct _VK_LD_OF_PD_T {
    uint32_t count;         // bounded by 256 when read
    uint8_t targetIds[256];
};
static_assert(sizeof(_VK_LD_OF_PD_T) == 260, "logical drives of a drive record is 260 bytes");
QVK_PIN(_VK_LD_OF_PD_T, targetIds, 4);

// _QV_EVT_LIST (command 7/1): count and reserved word, then `count` events. Allocated with room
// for the events wanted (qvEvtListSize); `events` is its first entry.
struct _QV_EVT_LIST {
    uint32_t count;
    uint32_t reserved;
    _QV_EVT_DETAIL events[1];
};
static_assert(sizeof(_QV_EVT_LIST) == 264, "event list with one event is 264 bytes");
QVK_PIN(_QV_EVT_LIST, events, 8);

#pragma pack(pop)

// Write-atomicity type of a logical drive: the firmware keeps its two low bits in byte 28 of the
// logical drive's properties.
enum _QV_ATOMICITY_TYPE : uint8_t {
    QV_ATOMICITY_NONE = 0,
    QV_ATOMICITY_TYPE_1 = 1,
    QV_ATOMICITY_TYPE_2 = 2,
    QV_ATOMICITY_TYPE_3 = 3
};
