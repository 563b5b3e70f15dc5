// Records the library builds for an enclosure from its SES pages: the configuration record
// (command 8/0) and the element status record (command 8/1).
//
// The enclosure handlers fill these through byte offsets (cardlib/records/CmdRecords.h); this header gives
// the same layouts as types for the provider, which keeps them in its enclosure containers. The
// byte layouts cross the library's boundary and must not change: every named field is pinned
// below. Counts inside them come from the enclosure: readers bound them by the record's size.
// Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

constexpr uint32_t VK_ENCL_CONFIG_SIZE = 1024;
constexpr uint32_t VK_ENCL_CONFIG_PAGE_SIZE = 1008;
constexpr uint32_t VK_ENCL_STATUS_SIZE = 1024;
constexpr uint32_t VK_ENCL_STATUS_HDR_SIZE = 28;
constexpr uint32_t VK_ENCL_STATUS_ENTRY_SIZE = 8;  // {u32 raw status bytes, u32 status code}

// SES configuration of one enclosure, 1024 bytes.
struct _VK_ENCL_CONFIG_T {
    uint32_t reserved0;       // written by the library, read by no one
    uint32_t typeHdrOffset;   // type descriptor headers start at byte 64 + this value
    uint32_t typeHdrLength;   // 4 x number of type descriptor headers
    uint32_t typeTextLength;  // sum of the type descriptor text lengths
    uint8_t page[VK_ENCL_CONFIG_PAGE_SIZE];  // the Configuration page as received
};
static_assert(sizeof(_VK_ENCL_CONFIG_T) == VK_ENCL_CONFIG_SIZE, "enclosure configuration is 1024 bytes");
QVK_PIN(_VK_ENCL_CONFIG_T, typeHdrOffset, 4);
QVK_PIN(_VK_ENCL_CONFIG_T, typeHdrLength, 8);
QVK_PIN(_VK_ENCL_CONFIG_T, typeTextLength, 12);
QVK_PIN(_VK_ENCL_CONFIG_T, page, 16);

// Element status of one enclosure as held in its 1024-byte buffer: the six counts, then the
// 8-byte element entries from byte 28 (slots, power supplies, fans, temperature sensors, alarms,
// enclosure services modules). Only entries that end inside the buffer may be read.
struct _VK_ENCL_STATUS_T {
    uint32_t size;  // bytes the complete record needs: 28 + 8 x (sum of the counts)
    uint32_t slotCount;
    uint32_t psCount;
    uint32_t fanCount;
    uint32_t tempSensorCount;
    uint32_t alarmCount;
    uint32_t simCount;
    uint8_t elemStatus[VK_ENCL_STATUS_SIZE - VK_ENCL_STATUS_HDR_SIZE];
};
static_assert(sizeof(_VK_ENCL_STATUS_T) == VK_ENCL_STATUS_SIZE, "enclosure status buffer is 1024 bytes");
QVK_PIN(_VK_ENCL_STATUS_T, slotCount, 4);
QVK_PIN(_VK_ENCL_STATUS_T, simCount, 24);
QVK_PIN(_VK_ENCL_STATUS_T, elemStatus, 28);

#pragma pack(pop)
