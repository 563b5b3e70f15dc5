// The dispatch table of ProcessLibCommand: every command class with its command codes, as data.
//
// Row i of a class is command code i, by its name in cardlib/records/LibCommands.h. A row whose
// handler is null names a command that this build does not carry: the entry point answers it as
// it answers an unknown code (0x800E). Each row carries the command's buffer contract, which the
// dispatcher checks once before the handler runs, so a handler sees a buffer of at least the
// contract's size (and non-null where the contract refuses null). The tables are constant: safe
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardlib/records/LibCommands.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

using CommandHandler = uint32_t (*)(_VK_LIB_CMD_PARAM_T* packet);

// Whether a command accepts a null buffer, and in which order its checks answer: the statuses
// for a buffer that is both null and short are the command's own and stay as they have been.
enum class NullBuffer : uint8_t {
    Allowed,            // the buffer is not used, or the handler answers for it itself
    RefusedAfterSize,   // 0x800C for a short buffer first, then 0x800B for a null one
    RefusedBeforeSize,  // 0x800B for a null buffer first, then 0x800C for a short one
    RefusedWithLength,  // 0x800C for a short buffer; 0x800B for a null one with a size
};

// What a command needs of the caller's buffer (pData, dataSize).
struct BufferContract {
    uint32_t minSize;  // dataSize below this is answered 0x800C
    NullBuffer null;
};

struct CommandRow {
    uint8_t cmd;
    const char* name;        // the handler's name; rows that share a handler share it
    CommandHandler handler;  // null: not carried by this build
    BufferContract buffer;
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

// 0 when the packet's buffer meets the contract, else 0x800B or 0x800C in the contract's order.
uint32_t CheckBufferContract(const BufferContract& contract, const _VK_LIB_CMD_PARAM_T* packet);

}  // namespace __QVK_VELTOLIB__
