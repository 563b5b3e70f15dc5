// The library-computed array information (configuration command 4/8): one array's record from
// the configuration, its block totals, its free segments and the logical-drive spans on it.
//
// The library builds it and the provider reads it: the byte layout must not change; every field
// is pinned below. The counts come from the library's computation over firmware data; readers
// bound them by the room of the tables they index. Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

constexpr uint32_t VK_ARRAY_INFO_MAX_FREE = 32;
constexpr uint32_t VK_ARRAY_INFO_MAX_SPANS = 256;

// One free segment of an array, per drive.
struct _VK_ARRAY_FREE_INFO {
    uint64_t startBlock;
    uint64_t numBlocks;
};
static_assert(sizeof(_VK_ARRAY_FREE_INFO) == 16, "free segment is 16 bytes");

// One logical-drive span on the array.
struct _VK_ARRAY_LD_SPAN {
    uint8_t targetId;
    uint8_t primaryRaidLevel;
    uint8_t reserved2[6];
    uint64_t startBlock;
    uint64_t numBlocks;
};
static_assert(sizeof(_VK_ARRAY_LD_SPAN) == 24, "span entry is 24 bytes");

// Array information, 6976 bytes.
struct _VK_ARRAY_INFO_T {
    _QV_ARRAY array;       // copy of the configuration's record; zero when the array is not found
    uint64_t totalBlocks;  // drive count x usable blocks per drive
    uint64_t usedBlocks;
    uint8_t reserved304[4];
    uint32_t freeCount;    // at most 32 when computed by the library
    _VK_ARRAY_FREE_INFO freeInfo[VK_ARRAY_INFO_MAX_FREE];
    uint8_t reserved824[4];
    uint32_t ldSpanCount;
    _VK_ARRAY_LD_SPAN ldSpan[VK_ARRAY_INFO_MAX_SPANS];
};
static_assert(sizeof(_VK_ARRAY_INFO_T) == 6976, "array information is 6976 bytes");
QVK_PIN(_VK_ARRAY_INFO_T, totalBlocks, 288);
QVK_PIN(_VK_ARRAY_INFO_T, usedBlocks, 296);
QVK_PIN(_VK_ARRAY_INFO_T, freeCount, 308);
QVK_PIN(_VK_ARRAY_INFO_T, freeInfo, 312);
QVK_PIN(_VK_ARRAY_INFO_T, ldSpanCount, 828);
QVK_PIN(_VK_ARRAY_INFO_T, ldSpan, 832);

#pragma pack(pop)
