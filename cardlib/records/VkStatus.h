// Library status codes of the card management library.
//
// Every handler answers 0 (success), a firmware status byte below 0x100 handed through from the
// firmware frame unchanged, or one of the library statuses below. The values are part of the
// library's binary interface: never renumber them. The library and every caller that tests a
// status (the provider's card adapter and classes) name it from here, and no other product file
// writes one as a number (tests/check-wire-literals.sh checks that). Constants only: any thread.
#pragma once

#include <cstdint>

namespace __QVK_VELTOLIB__ {

constexpr uint32_t VK_SUCCESS = 0;

constexpr uint32_t VK_ERR_NOT_INITIALIZED = 0x8001;      // event registration before initialisation
constexpr uint32_t VK_ERR_NO_CTRL = 0x8002;              // no controller, or the device node failed
constexpr uint32_t VK_ERR_AEN_SETUP_FAILED = 0x8003;     // driver event monitoring could not start
constexpr uint32_t VK_ERR_REGISTER_FAILED = 0x8004;      // event registration failed
constexpr uint32_t VK_ERR_UNREGISTER_FAILED = 0x8005;    // removing an event registration failed
constexpr uint32_t VK_ERR_CMD_TIMEDOUT = 0x8009;         // a command timed out
constexpr uint32_t VK_ERR_INVALID_CTRL = 0x800A;         // the controller id names no controller
constexpr uint32_t VK_ERR_NULL_POINTER = 0x800B;         // null buffer, or a file did not open
constexpr uint32_t VK_ERR_BUFFER_TOO_SMALL = 0x800C;     // data size below the record, or no length
constexpr uint32_t VK_ERR_INVALID_CMD = 0x800E;          // command not known or not supported
constexpr uint32_t VK_ERR_OUT_OF_MEMORY = 0x8015;        // an allocation failed
constexpr uint32_t VK_ERR_OS_CALL_FAILED = 0x8017;       // read or ioctl on the driver failed
constexpr uint32_t VK_ERR_MUTEX_INIT_FAILED = 0x8018;    // initialising a lock failed
constexpr uint32_t VK_ERR_INVALID_PARAM = 0x8019;        // a parameter is out of range
constexpr uint32_t VK_ERR_CMD_REJECTED = 0x801A;         // not initialised, or the controller vanished
constexpr uint32_t VK_ERR_TOO_MANY_EVENTS = 0x801B;      // replay of more than 512 events asked
constexpr uint32_t VK_ERR_OS_DRIVE_MISMATCH = 0x801C;    // fewer OS disks than logical drives
constexpr uint32_t VK_ERR_THREAD_CREATE_FAILED = 0x801D; // starting a thread failed
constexpr uint32_t VK_ERR_SYSFS_FAILED = 0x8021;         // sysfs entry missing or unreadable
constexpr uint32_t VK_ERR_DEVICE_READ_FAILED = 0x8023;   // reading an OS disk failed
constexpr uint32_t VK_ERR_OS_DEVICE_OP_FAILED = 0x8024;  // adding/removing an OS device failed
constexpr uint32_t VK_ERR_MUTEX_DESTROY_FAILED = 0x8025; // destroying a lock failed
constexpr uint32_t VK_ERR_MUTEX_RELEASE_FAILED = 0x8026; // releasing a lock failed
constexpr uint32_t VK_ERR_MUTEX_ACQUIRE_FAILED = 0x8027; // taking a lock failed
constexpr uint32_t VK_ERR_SIM_LOAD_FAILED = 0x8028;      // the simulator library did not load
constexpr uint32_t VK_ERR_SIM_ENTRY_MISSING = 0x8029;    // an entry point of the simulator is missing

// Not answered by this library: the provider's card adapter answers it for a firmware image whose
// type the controller cannot tell, before any command is sent. It lies in the library's range so
// that the callers map it with the library's statuses.
constexpr uint32_t VK_ERR_UNKNOWN_IMAGE = 0x800F;

// Controller ids: a free slot of the controller table, and the id that addresses no controller
// in a firmware request.
constexpr uint32_t VK_INVALID_CTRL_ID = 0xFFFFFFFFu;

// Table capacities shared by several records.
constexpr uint32_t VK_MAX_CTRLS = 64;

}  // namespace __QVK_VELTOLIB__
