// The dispatch table of ProcessLibCommand: every command class with its command codes, as data.
//
// Row i of a class is command code i. A row whose handler is null names a command that this
// build does not carry: the entry point answers it as it answers an unknown code (0x800E). A
// family that lands sets its rows' handlers here. The tables are constant: safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

using CommandHandler = uint32_t (*)(_VK_LIB_CMD_PARAM_T* packet);

struct CommandRow {
    uint8_t cmd;
    const char* name;        // the handler's name, for logs and tests
    CommandHandler handler;  // null: not carried by this build
};

struct CommandClass {
    uint8_t cmdType;
    const char* className;  // "VK_CTRL_CMD_TYPE" ...
    const CommandRow* rows;
    size_t rowCount;
    bool takesCtrlLock;  // false only for the system class
};

// The class table, indexed by command class 0..8.
const CommandClass* commandClass(uint8_t cmdType);
// The row of a command, or null when the code is beyond its class.
const CommandRow* commandRow(uint8_t cmdType, uint8_t cmd);

// 0 for the system class; otherwise 0 when the controller id names a controller, else 0x800A.
uint32_t ValidateInput(_VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
