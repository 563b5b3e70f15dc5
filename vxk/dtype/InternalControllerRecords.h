#ifndef VXK_DTYPE_INTERNALCONTROLLERRECORDS_H
#define VXK_DTYPE_INTERNALCONTROLLERRECORDS_H

// Firmware records of the controller object's operations that neither the card library's record
// headers nor the facade's declare: the event list of command 7/1 and the write-atomicity type.
// The layouts are the firmware's and must not change.
//
// Threads: plain data.

#include <cstddef>
#include <cstdint>

#include "cardlib/records/AenRecords.h"

#pragma pack(push, 1)

// _QV_EVT_LIST (command 7/1): the count of events wanted (on return: delivered), a reserved
// word, then that many 256-byte events. Allocated with room for the events wanted; `events` names
// the first of them.
struct _QV_EVT_LIST {
    uint32_t count;
    uint32_t reserved;
    _QV_EVT_DETAIL events[1];
};
static_assert(sizeof(_QV_EVT_LIST) == 264, "event list with one event is 264 bytes");
static_assert(offsetof(_QV_EVT_LIST, events) == 8, "events follow the 8-byte head");

#pragma pack(pop)

// Write-atomicity type of a logical drive: the firmware keeps its two low bits in byte 28 of the
// logical drive's properties.
enum _QV_ATOMICITY_TYPE : uint8_t {
    QV_ATOMICITY_NONE = 0,
    QV_ATOMICITY_TYPE_1 = 1,
    QV_ATOMICITY_TYPE_2 = 2,
    QV_ATOMICITY_TYPE_3 = 3
};

#endif  // VXK_DTYPE_INTERNALCONTROLLERRECORDS_H
