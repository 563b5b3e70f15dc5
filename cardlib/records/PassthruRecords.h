// Request records of the pass-through commands (class 6): a fixed header in the caller's
// buffer followed by the data areas it declares.
//
// Binary interface with the library's callers: the layouts must not change and are pinned
// below. Directions are VK_DIR_TO_DEVICE / VK_DIR_FROM_DEVICE bit sets. Plain data.
#pragma once

#include <cstdint>

#include "cardlib/records/RecordPin.h"

#pragma pack(push, 1)

// SCSI pass-through (6/0), 64-byte header; data area of dataSize bytes from byte 64.
constexpr uint32_t VK_SCSI_MAX_CDB = 16;
constexpr uint32_t VK_PASSTHRU_SENSE_SIZE = 32;
constexpr uint8_t VK_SCSI_TARGET_PD = 1;
struct _VK_SCSI_PASSTHRU_T {
    uint16_t target;   // drive device id or logical drive target id; the frame takes the low byte
    uint8_t targetType;  // 1 = physical drive, else logical drive
    uint8_t lun;
    uint8_t direction;
    uint8_t reserved5[3];
    uint16_t timeout;  // seconds; 0 = 180
    uint8_t scsiStatus;  // out
    uint8_t cdbLength;   // at most 16
    uint8_t cdb[VK_SCSI_MAX_CDB];
    uint8_t sense[VK_PASSTHRU_SENSE_SIZE];  // out
    uint32_t dataSize;  // in: data area length; out: bytes received when fewer
};
static_assert(sizeof(_VK_SCSI_PASSTHRU_T) == 64, "SCSI pass-through header is 64 bytes");
QVK_PIN(_VK_SCSI_PASSTHRU_T, direction, 4);
QVK_PIN(_VK_SCSI_PASSTHRU_T, timeout, 8);
QVK_PIN(_VK_SCSI_PASSTHRU_T, scsiStatus, 10);
QVK_PIN(_VK_SCSI_PASSTHRU_T, cdbLength, 11);
QVK_PIN(_VK_SCSI_PASSTHRU_T, cdb, 12);
QVK_PIN(_VK_SCSI_PASSTHRU_T, sense, 28);
QVK_PIN(_VK_SCSI_PASSTHRU_T, dataSize, 60);

// SMP pass-through (6/1), 24-byte header; response area, then the request.
struct _VK_SMP_PASSTHRU_T {
    uint64_t sasAddress;
    uint8_t direction;
    uint8_t connectionStatus;  // out
    uint16_t timeout;          // seconds; 0 = 180
    uint8_t reserved12[4];
    uint32_t responseLen;  // in: room for the response; out: bytes received when fewer
    uint32_t requestLen;
};
static_assert(sizeof(_VK_SMP_PASSTHRU_T) == 24, "SMP pass-through header is 24 bytes");
QVK_PIN(_VK_SMP_PASSTHRU_T, direction, 8);
QVK_PIN(_VK_SMP_PASSTHRU_T, connectionStatus, 9);
QVK_PIN(_VK_SMP_PASSTHRU_T, timeout, 10);
QVK_PIN(_VK_SMP_PASSTHRU_T, responseLen, 16);
QVK_PIN(_VK_SMP_PASSTHRU_T, requestLen, 20);

// STP pass-through (6/2), 40-byte header; response area, then the data area.
constexpr uint32_t VK_STP_FIS_SIZE = 20;
struct _VK_STP_PASSTHRU_T {
    uint8_t targetId;
    uint8_t direction;
    uint16_t timeout;  // seconds; 0 = 180
    uint32_t stpFlags;
    uint8_t fis[VK_STP_FIS_SIZE];
    uint8_t status;  // out: frame byte 3
    uint8_t reserved29[3];
    uint32_t responseLen;
    uint32_t dataLen;  // in: data length; out: bytes received when fewer
};
static_assert(sizeof(_VK_STP_PASSTHRU_T) == 40, "STP pass-through header is 40 bytes");
QVK_PIN(_VK_STP_PASSTHRU_T, stpFlags, 4);
QVK_PIN(_VK_STP_PASSTHRU_T, fis, 8);
QVK_PIN(_VK_STP_PASSTHRU_T, status, 28);
QVK_PIN(_VK_STP_PASSTHRU_T, responseLen, 32);
QVK_PIN(_VK_STP_PASSTHRU_T, dataLen, 36);

#pragma pack(pop)
