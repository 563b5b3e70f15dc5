// The event detail log "C:\vantrel\DetailedEvtLog.txt": readable records of delivered controller
// events. Plain functions that keep no state: safe on any thread, one stream per caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cardlib/records/AenRecords.h"

extern char const EVENT_DETAIL_LOG_PATH[];

// Size of the caller's buffer for FormatEventTimestamp.
constexpr size_t EVENT_TIME_TEXT_SIZE = 100;

// Writes lines 5 to 13 of a record (sequence number to the two closing line feeds) for the
// 256-byte firmware event record at `record` to `stream`, which stays open.
void GenerateEventTextInfo(FILE* stream, uint8_t const* record);

// Writes the four header lines of the delivery (controller, library, registration, persistence)
// and then GenerateEventTextInfo's text.
void WriteEventDetailRecord(FILE* stream, _VK_EVENT_DETAIL_T const& event);

// Writes the text of a firmware time (date form, or power-on form when the top byte is 0xFF)
// into `buffer` of EVENT_TIME_TEXT_SIZE characters, NUL-terminated. Always 0.
int FormatEventTimestamp(uint32_t firmwareTime, char* buffer);

// Writes `count` bytes as rows of sixteen "XX  " entries, each row after a line feed, then a
// final line feed. Always 0.
int PrintHexBytes(FILE* stream, uint8_t const* bytes, size_t count);
