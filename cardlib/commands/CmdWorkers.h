// Workers and predicates of the controller, drive, logical-drive, configuration, battery,
// event-log and enclosure commands, shared between those handlers and with the discovery,
// event and operating-system code of the library.
//
// All return a library status (0, a firmware status byte below 0x100, or a VK_ERR_* value)
// unless stated. They keep no state and expect the caller to hold the controller's lock (as
// every controller command does). Buffers are the caller's and must hold the stated size;
// predicates answer "no" when they cannot read what they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

class ConfigView;

// _QV_PD_ALLOWED_OPS bits the library computes.
constexpr uint32_t PD_OP_MAKE_ONLINE = 1u << 0;
constexpr uint32_t PD_OP_MAKE_OFFLINE = 1u << 1;
constexpr uint32_t PD_OP_MAKE_FAILED = 1u << 2;
constexpr uint32_t PD_OP_MAKE_UNCONF_BAD = 1u << 3;
constexpr uint32_t PD_OP_MAKE_UNCONF_GOOD = 1u << 4;
constexpr uint32_t PD_OP_MAKE_SPARE = 1u << 5;
constexpr uint32_t PD_OP_REMOVE_SPARE = 1u << 6;
constexpr uint32_t PD_OP_REPLACE_MISSING = 1u << 7;
constexpr uint32_t PD_OP_MARK_MISSING = 1u << 8;
constexpr uint32_t PD_OP_START_REBUILD = 1u << 9;
constexpr uint32_t PD_OP_STOP_REBUILD = 1u << 10;
constexpr uint32_t PD_OP_LOCATE = 1u << 11;

// _QV_LD_ALLOWED_OPS bits the library computes.
constexpr uint32_t LD_OP_START_INIT = 1u << 0;
constexpr uint32_t LD_OP_CANCEL_INIT = 1u << 1;
constexpr uint32_t LD_OP_START_CC = 1u << 2;
constexpr uint32_t LD_OP_CANCEL_CC = 1u << 3;
constexpr uint32_t LD_OP_START_RECON = 1u << 4;
constexpr uint32_t LD_OP_DELETE = 1u << 5;

// _QV_CONFIG_ALLOWED_OPS bits the library computes.
constexpr uint32_t CFG_OP_ADD_CONFIG = 1u << 0;
constexpr uint32_t CFG_OP_HAS_LD = 1u << 1;

// Inputs that GetAllLDsAllowedOperation reads once and hands to every per-drive computation;
// a null member is read by the computation itself. Borrowed for the call.
struct LdSharedInputs {
    const std::vector<uint8_t>* config;  // whole _QV_CONFIG_DATA
    const uint8_t* rebuildList;          // 256 u16 device ids ended by 0xFFFF
    const uint8_t* ctrlInfo;             // 2048-byte _QV_CTRL_INFO
};

// Reads the 2048-byte controller information into `info`, filling the drive-limit block with
// defaults when the firmware left it empty (byte 1928 is 0).
uint32_t GetCtrlInfoFunc(uint32_t ctrlId, _QV_CTRL_INFO* info);
// Zeroes the 4104-byte `list` and reads the logical-drive list into it.
uint32_t GetLDListFunc(uint32_t ctrlId, _QV_LD_LIST* list);
// Reads the drive list with the given buffer size.
uint32_t GetPDListFunc(uint32_t ctrlId, uint32_t size, uint8_t* list);
// Reads the 4616-byte enclosure list.
uint32_t GetEnclListFunc(uint32_t ctrlId, uint8_t* list);
// Fills one 2070-byte controller health record; 0 unless the status buffer cannot be had.
uint32_t GetCtrlHealth(uint32_t ctrlId, uint8_t* health);
// Fills a 516-byte _VK_PD_LIST_T with the unconfigured-good disks.
uint32_t GetUnconfigPds(uint32_t ctrlId, uint8_t* out);
// Computes _VK_ALL_LD_ALLOWED_OPS_T (2052 bytes) from the configuration.
uint32_t GetAllLDsAllowedOpFunc(uint32_t ctrlId, uint32_t size, uint8_t* record);

// Zeroes the 512-byte `info` and reads the drive information.
uint32_t GetPDInfoFunc(uint32_t ctrlId, uint16_t deviceId, _QV_PD_INFO* info);
// Fills a 260-byte _VK_LD_OF_PD_T; 0x8019 when no logical drive uses the drive.
uint32_t GetLDOfPDFunc(uint32_t ctrlId, uint16_t deviceId, uint8_t* out);
// The reference of the first array that holds the drive, or 0xFFFF.
uint16_t GetArrayRefForPD(uint16_t deviceId, const ConfigView& cfg);
// Computes the drive's allowed operations into *ops (`size` must be at least 4).
uint32_t GetPDAllowedOpFunc(uint32_t ctrlId, uint16_t deviceId, uint32_t size, uint32_t* ops);

// Zeroes the 384-byte `info` and reads the logical-drive information.
uint32_t GetLDInfoFunc(uint32_t ctrlId, uint8_t targetId, _QV_LD_INFO* info);
// Reads the 36-byte progress record.
uint32_t GetLDProgressFunc(uint32_t ctrlId, uint8_t targetId, uint8_t* progress);
// Fills a 516-byte _VK_PD_IN_LD_T; 0x8019 when nothing is found.
uint32_t GetPDInLDFunc(uint32_t ctrlId, uint8_t targetId, uint8_t* out);
// Computes the logical drive's allowed operations into *ops; `shared` (or null) hands in what
// was read already.
uint32_t GetLDAllowedOperFunc(uint32_t ctrlId, uint8_t targetId, uint32_t* ops,
                              const LdSharedInputs* shared);
bool IsLdRebuildActive(uint8_t targetId, const std::vector<uint8_t>* config, const uint8_t* rebuildList);
bool IsReconPossible(uint32_t ctrlId, uint8_t targetId, const std::vector<uint8_t>* config);
bool IsReconActiveInCtrl(uint32_t ctrlId, const uint8_t* ldList);
// 1 when the logical drive is an SSD cache, else 0.
int iSSCDCheck(uint32_t targetId, uint32_t ctrlId);

// Reads the configuration's total size (a 616-byte probe read).
uint32_t GetConfigSize(uint32_t ctrlId, uint32_t* size);
// Reads the configuration into a `size`-byte buffer.
uint32_t GetConfig(uint32_t ctrlId, uint32_t size, uint8_t* buffer);
// Fills `list` (listBytes, normally 512) with 0xFF and appends the rebuilding drives' ids.
uint32_t GetPDRbldList(const uint8_t* config, size_t configLength, uint8_t* list, size_t listBytes);
// Fills the 6976-byte _VK_ARRAY_INFO_T (zeroed by the caller) of the array `arrayRef` from a
// configuration of `length` bytes, with the controller's most logical drives per array.
void ComputeArrayInfo(const uint8_t* config, size_t length, uint16_t arrayRef, uint8_t maxLdsPerArray,
                      uint8_t* info);
// Fills the 6976-byte _VK_ARRAY_INFO_T of the array `arrayRef`.
uint32_t GetArrayInfoFunc(uint32_t ctrlId, uint16_t arrayRef, uint8_t* info);
// Sets *found to 1 when some array has a free segment.
uint32_t IsSpaceAvailableInArrays(uint32_t ctrlId, int* found);

// Reads the 64-byte battery status.
uint32_t GetBBUStatusFunc(uint32_t ctrlId, uint8_t* status);
// Reads the 20-byte event-log information; 0x800B for a null buffer.
uint32_t GetEventSequenceInfoFunc(uint32_t ctrlId, uint8_t* info);

// Fills bytes 0-15 of a _VK_ENCL_CONFIG_T whose Configuration page (from byte 16) is in place.
// The header offsets it writes always leave the type descriptor headers inside the record.
void FillEnclConfigHeader(uint8_t* config);
// Fills the 1024-byte _VK_ENCL_CONFIG_T from the enclosure's Configuration page.
uint32_t FireEnclConfig(uint32_t ctrlId, uint16_t deviceId, uint8_t* config);
// Byte offset of an element's descriptor in a status, control or threshold page; 0 when the
// element type is not listed.
uint16_t SESEnclGetElemOffset(const uint8_t* config, uint8_t elementType, uint32_t index);
// Fills _VK_ENCL_STATUS_T into `record` of `bufferSize` bytes (at least 28).
uint32_t GetEnclStatusFunc(uint32_t ctrlId, uint16_t deviceId, uint32_t bufferSize, uint8_t* record);
// Fills _VK_ENCL_STATUS_EX_T into `record`, which holds at least its 132-byte header; entries
// are written only when `bufferSize` holds them all.
uint32_t GetEnclStatusExFunc(uint32_t ctrlId, uint16_t deviceId, uint32_t bufferSize, uint8_t* record);
// RECEIVE DIAGNOSTIC RESULTS / SEND DIAGNOSTIC through the SCSI pass-through.
uint32_t GetEnclosurePages(uint32_t ctrlId, uint16_t deviceId, uint8_t pageCode, uint32_t length,
                           uint8_t* buffer);
uint32_t SetEnclosurePages(uint32_t ctrlId, uint16_t deviceId, uint32_t length, const uint8_t* page);

}  // namespace __QVK_VELTOLIB__

