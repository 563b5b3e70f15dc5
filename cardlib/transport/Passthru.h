// Pass-through handlers (class 6): a SCSI command, an SMP request, an STP request or a raw
// firmware command, each in one firmware frame. They run under the controller's lock held by
// the entry point; each call uses its own request allocation.
#pragma once

#include <cstdint>

#include "cardlib/records/PassthruRecords.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

uint32_t SendSCSIPassthru(_VK_LIB_CMD_PARAM_T* packet);  // 6/0
uint32_t SendSMPPassthru(_VK_LIB_CMD_PARAM_T* packet);   // 6/1
uint32_t SendSTPPassthru(_VK_LIB_CMD_PARAM_T* packet);   // 6/2
uint32_t SendDirectCmd(_VK_LIB_CMD_PARAM_T* packet);     // 6/3

// Workers; the request's data areas must follow its header in one buffer of the declared size
// (the handlers check that). The library's enclosure page commands call SendDCDB too.
uint32_t SendDCDB(uint32_t ctrlId, _VK_SCSI_PASSTHRU_T* request);
uint32_t SendSMP(uint32_t ctrlId, _VK_SMP_PASSTHRU_T* request);
uint32_t SendSTP(uint32_t ctrlId, _VK_STP_PASSTHRU_T* request);

// SCSI operation codes of the enclosure diagnostic pages.
constexpr uint8_t SCSI_RECEIVE_DIAGNOSTIC = 0x1C;
constexpr uint8_t SCSI_SEND_DIAGNOSTIC = 0x1D;

}  // namespace __QVK_VELTOLIB__
