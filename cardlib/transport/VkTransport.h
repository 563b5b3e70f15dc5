// Firmware command transport: a raw firmware command becomes a direct-command frame in an
// ioctl request, which reaches the card's driver (or the simulator library in simulation mode).
//
// No lock of its own: each request has its own allocation. The dispatcher's controller lock
// makes requests for one controller one at a time.
#pragma once

#include <cstdint>

#include "cardlib/records/VkFirmware.h"

namespace __QVK_VELTOLIB__ {

// Sends one raw firmware command. Returns the firmware status byte (0 = success) or a library
// status: 0x800C direction without length, 0x800B length without buffer, 0x8015 allocation,
// 0x800A unknown controller, 0x8017 the driver refused. After a read the record's
// dataTransferlength holds the returned length (never more than asked) and that many bytes
// are copied to pData, whatever the status. May rewrite the record's mailbox (extended mode).
// The mailbox a direct command goes out with: the extended logical-drive rewrite applied when
// the caller handles 240 logical drives (as SendDCMD applies it).
void PrepareMbox(uint32_t ctrlId, _VK_DCMD_INPUT_T* dcmd);
uint32_t SendDCMD(uint32_t ctrlId, _VK_DCMD_INPUT_T* dcmd);

// Rewrites the mailbox for controllers with the extended logical-drive layout.
uint32_t Fill_mbox_for_ext_support(uint32_t ctrlId, _VK_DCMD_INPUT_T* dcmd);

// Writes reserved0, signature and control of a request header.
void InitializeQFIIoctlHeader(_QFI_IOCTL_HEADER* header, uint32_t dataLength);

// Hands a request to the driver through the OS port. The firmware status byte, or 0x8017 when
// the ioctl fails, 0x800E/0x8019 when the frame cannot be mapped, 0x800A for an unknown
// controller. requestSize is the whole allocation (188 + data).
uint32_t SendIoctl(uint32_t ctrlId, _QFI_IOCTL* request, uint32_t requestSize);

// Maps a request into the driver's packet; 0, 0x800E (frame kind not built by the library) or
// 0x8019 (more scatter-gather entries than the frame or the packet hold).
uint32_t mapIOPacket(_QFI_IOCTL* request, qvsas_iocpacket* packet);

// Sends a prepared request to the simulator in simulation mode, else through SendIoctl.
uint32_t SendQfiRequest(uint32_t ctrlId, _QFI_IOCTL* request, uint32_t requestSize);

}  // namespace __QVK_VELTOLIB__
