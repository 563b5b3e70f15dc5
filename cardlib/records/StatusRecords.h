// Small firmware records that the library moves without reading them and the provider reads:
// the event list and the write-atomicity type (the other such records are in
// vxk/adap/FacadeRecords.h).
//
// Their byte layouts are the firmware's and must not change; each is pinned below. Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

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
