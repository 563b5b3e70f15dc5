// Firmware request layouts: the raw firmware command record, the ioctl request the library
// builds around one firmware frame, the frame kinds, and the driver's ioctl packet.
//
// These bytes travel to the card's driver and to the simulator library: the layouts must not
// change. All integers are little-endian; every layout is pinned by static_asserts. Plain data.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Direction bits of a firmware command record and of the pass-through requests.
constexpr uint8_t VK_DIR_TO_DEVICE = 0x01;
constexpr uint8_t VK_DIR_FROM_DEVICE = 0x02;

// A raw firmware command, 36 bytes, packed (the pointer is not aligned).
struct _VK_DCMD_INPUT_T {
    uint32_t dataTransferlength;  // bytes to send or receive; updated after a read
    uint32_t opcode;              // firmware command code, passed on unchanged
    uint32_t commandWord2;        // copied into the request header
    uint8_t flags;                // VK_DIR_TO_DEVICE | VK_DIR_FROM_DEVICE
    uint8_t reserved[3];
    uint8_t mbox[12];             // the command's mailbox
    union {                       // pointer kept 8 bytes wide in every build
        void* pData;
        uint64_t pDataStorage;
    };
};
static_assert(sizeof(_VK_DCMD_INPUT_T) == 36, "firmware command record is 36 bytes");
static_assert(offsetof(_VK_DCMD_INPUT_T, opcode) == 4, "firmware command layout");
static_assert(offsetof(_VK_DCMD_INPUT_T, commandWord2) == 8, "firmware command layout");
static_assert(offsetof(_VK_DCMD_INPUT_T, flags) == 12, "firmware command layout");
static_assert(offsetof(_VK_DCMD_INPUT_T, mbox) == 16, "firmware command layout");
static_assert(offsetof(_VK_DCMD_INPUT_T, pData) == 28, "firmware command layout");

// Header of one ioctl request, 28 bytes.
struct _QFI_IOCTL_HEADER {
    uint16_t reserved0;
    uint16_t hostNo;        // the controller's SCSI host number
    char signature[8];      // "MORVATH" with its NUL
    uint32_t control;
    uint32_t commandWord2;  // from a direct command; 0 for other frames
    uint8_t reserved1[8];
};
static_assert(sizeof(_QFI_IOCTL_HEADER) == 28, "request header is 28 bytes");
static_assert(offsetof(_QFI_IOCTL_HEADER, hostNo) == 2, "request header layout");
static_assert(offsetof(_QFI_IOCTL_HEADER, signature) == 4, "request header layout");
static_assert(offsetof(_QFI_IOCTL_HEADER, control) == 12, "request header layout");
static_assert(offsetof(_QFI_IOCTL_HEADER, commandWord2) == 16, "request header layout");

constexpr size_t QFI_FRAME_SIZE = 128;
constexpr size_t QFI_SENSE_SIZE = 32;

// One firmware request: header, frame, sense area, then the data area (QFI_DATA_OFFSET on),
// allocated together as QFI_DATA_OFFSET + data length bytes.
struct _QFI_IOCTL {
    _QFI_IOCTL_HEADER header;
    uint8_t frame[QFI_FRAME_SIZE];
    uint8_t sense[QFI_SENSE_SIZE];
};
constexpr size_t QFI_DATA_OFFSET = 188;
static_assert(sizeof(_QFI_IOCTL) == QFI_DATA_OFFSET, "request data area starts at byte 188");
static_assert(offsetof(_QFI_IOCTL, frame) == 28, "request layout");
static_assert(offsetof(_QFI_IOCTL, sense) == 156, "request layout");

inline uint8_t* qfiData(_QFI_IOCTL* request) {
    return reinterpret_cast<uint8_t*>(request) + QFI_DATA_OFFSET;
}

// Frame command codes.
constexpr uint8_t QFI_CMD_LD_SCSI_IO = 3;
constexpr uint8_t QFI_CMD_PD_SCSI_IO = 4;
constexpr uint8_t QFI_CMD_DCMD = 5;
constexpr uint8_t QFI_CMD_ABORT = 6;
constexpr uint8_t QFI_CMD_SMP = 7;
constexpr uint8_t QFI_CMD_STP = 8;

// Offset of the scatter-gather list inside the frame, by frame command 0..8; 0 = never built.
constexpr uint32_t QFI_CMD_OFFSET_COUNT = 9;
extern const uint32_t qfiCmdOffset[QFI_CMD_OFFSET_COUNT];

// Frame flags: the direction byte shifted left by 3.
constexpr uint16_t QFI_FRAME_DIR_SHIFT = 3;
constexpr uint16_t QFI_DCMD_TIMEOUT_SECONDS = 180;

// One scatter-gather entry of a frame, 12 bytes.
struct _QFI_SGE {
    uint32_t addressLow;
    uint32_t addressHigh;
    uint32_t length;
};
static_assert(sizeof(_QFI_SGE) == 12, "frame scatter-gather entry is 12 bytes");

// The first 24 bytes every frame kind shares.
struct _QFI_FRAME_HEADER {
    uint8_t cmd;
    uint8_t senseLength;
    uint8_t cmdStatus;    // the firmware's status after the call
    uint8_t scsiStatus;   // SCSI or connection status of pass-through frames
    uint8_t targetId;
    uint8_t lun;
    uint8_t cdbLength;
    uint8_t sgeCount;
    uint32_t context;
    uint32_t reserved;
    uint16_t flags;       // direction << 3: 0x08 to the device, 0x10 from the device
    uint16_t timeout;     // seconds
    uint32_t dataTransferlength;
};
static_assert(sizeof(_QFI_FRAME_HEADER) == 24, "frame header is 24 bytes");
static_assert(offsetof(_QFI_FRAME_HEADER, sgeCount) == 7, "frame header layout");
static_assert(offsetof(_QFI_FRAME_HEADER, flags) == 16, "frame header layout");
static_assert(offsetof(_QFI_FRAME_HEADER, dataTransferlength) == 20, "frame header layout");

// Direct-command frame (command 5).
struct _QFI_DCMD_FRAME {
    _QFI_FRAME_HEADER hdr;  // bytes 3..6 stay 0
    uint32_t opcode;
    uint8_t mbox[12];
    _QFI_SGE sge;
    uint8_t unused[QFI_FRAME_SIZE - 52];
};
static_assert(sizeof(_QFI_DCMD_FRAME) == QFI_FRAME_SIZE, "frame is 128 bytes");
static_assert(offsetof(_QFI_DCMD_FRAME, opcode) == 24, "direct-command frame layout");
static_assert(offsetof(_QFI_DCMD_FRAME, mbox) == 28, "direct-command frame layout");
static_assert(offsetof(_QFI_DCMD_FRAME, sge) == 40, "direct-command frame layout");

// SCSI I/O frame (commands 3 and 4).
struct _QFI_SCSI_FRAME {
    _QFI_FRAME_HEADER hdr;
    uint64_t senseBufferAddress;  // where the driver copies sense data
    uint8_t cdb[16];
    _QFI_SGE sge;
    uint8_t unused[QFI_FRAME_SIZE - 60];
};
static_assert(sizeof(_QFI_SCSI_FRAME) == QFI_FRAME_SIZE, "frame is 128 bytes");
static_assert(offsetof(_QFI_SCSI_FRAME, senseBufferAddress) == 24, "SCSI frame layout");
static_assert(offsetof(_QFI_SCSI_FRAME, cdb) == 32, "SCSI frame layout");
static_assert(offsetof(_QFI_SCSI_FRAME, sge) == 48, "SCSI frame layout");

// SMP frame (command 7): first entry the response space, second the request.
struct _QFI_SMP_FRAME {
    _QFI_FRAME_HEADER hdr;
    uint64_t sasAddress;
    _QFI_SGE sge[2];
    uint8_t unused[QFI_FRAME_SIZE - 56];
};
static_assert(sizeof(_QFI_SMP_FRAME) == QFI_FRAME_SIZE, "frame is 128 bytes");
static_assert(offsetof(_QFI_SMP_FRAME, sasAddress) == 24, "SMP frame layout");
static_assert(offsetof(_QFI_SMP_FRAME, sge) == 32, "SMP frame layout");

// STP frame (command 8): first entry the response space, second the data.
struct _QFI_STP_FRAME {
    _QFI_FRAME_HEADER hdr;
    uint8_t fis[20];
    uint32_t stpFlags;
    _QFI_SGE sge[2];
    uint8_t unused[QFI_FRAME_SIZE - 72];
};
static_assert(sizeof(_QFI_STP_FRAME) == QFI_FRAME_SIZE, "frame is 128 bytes");
static_assert(offsetof(_QFI_STP_FRAME, fis) == 24, "STP frame layout");
static_assert(offsetof(_QFI_STP_FRAME, stpFlags) == 44, "STP frame layout");
static_assert(offsetof(_QFI_STP_FRAME, sge) == 48, "STP frame layout");

// The driver's ioctl argument, 404 bytes.
constexpr uint32_t QVSAS_MAX_SGE = 16;
struct qvsas_sge64 {
    uint64_t base;
    uint64_t length;
};
struct qvsas_iocpacket {
    uint16_t hostNo;
    uint16_t reserved;
    uint32_t sglOffset;    // offset of the scatter-gather list inside the frame
    uint32_t sgeCount;
    uint32_t senseoff;     // 24 for SCSI I/O frames, else 0
    uint32_t senseLength;  // frame byte 1 for SCSI I/O frames, else 0
    uint8_t frame[QFI_FRAME_SIZE];
    qvsas_sge64 sgl[QVSAS_MAX_SGE];
};
static_assert(sizeof(qvsas_sge64) == 16, "driver scatter-gather entry is 16 bytes");
static_assert(sizeof(qvsas_iocpacket) == 404, "ioctl packet is 404 bytes");
static_assert(offsetof(qvsas_iocpacket, sglOffset) == 4, "ioctl packet layout");
static_assert(offsetof(qvsas_iocpacket, sgeCount) == 8, "ioctl packet layout");
static_assert(offsetof(qvsas_iocpacket, senseoff) == 12, "ioctl packet layout");
static_assert(offsetof(qvsas_iocpacket, senseLength) == 16, "ioctl packet layout");
static_assert(offsetof(qvsas_iocpacket, frame) == 20, "ioctl packet layout");
static_assert(offsetof(qvsas_iocpacket, sgl) == 148, "ioctl packet layout");

#pragma pack(pop)

// The driver's firmware request: read-write, type 'M', number 1, argument size 404.
constexpr unsigned long QVSAS_IOCTL_FIRMWARE = 0xC1944D01UL;
