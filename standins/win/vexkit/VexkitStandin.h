// Test controls of the stand-in storage library vexkit.dll. Tests reach them with
// GetProcAddress on the loaded library (the service loads the same file, so both see one state).
// Every control is safe for concurrent use with the library's commands. A test in another process
// holds a command through the control file C:\vantrel\standin\vexkit.txt instead (VexkitStandin.cpp).
#pragma once

#include <cstdint>

#include "cardlib/records/AenRecords.h"

extern "C" {
// The starting state: controllers 0x00000000 (newest event 41) and nothing failing.
typedef void (*VexkitStandinResetFn)();
// The controller list InitLib reports (at most 64 ids) and each one's newest sequence number.
typedef void (*VexkitStandinSetControllersFn)(uint32_t const* ids, uint32_t const* newestSeq,
                                              uint32_t count);
// Command type/command answers `status` for the next `times` calls (-1: for good).
typedef void (*VexkitStandinFailCommandFn)(uint8_t type, uint8_t cmd, uint32_t status, int times);
// Hands `event` to the registered callback on the library's event thread and returns once the
// callback has returned: its result, or -1 when no registration exists.
typedef int (*VexkitStandinDeliverFn)(_VK_EVENT_DETAIL_T const* event);
// How often a command has been received.
typedef uint32_t (*VexkitStandinCommandCountFn)(uint8_t type, uint8_t cmd);
// The input of the last registration asked for, refused or not; false when there has been none.
typedef bool (*VexkitStandinLastRegistrationFn)(_VK_REG_AEN_INPUT_T* input);
}
