// Core services used by the discovery, event and operating-system code.
#include "cardlib/core/CoreAccess.h"

#include <memory>
#include <new>

#include "cardlib/commands/CmdWorkers.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/PassthruRecords.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/transport/Passthru.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr uint16_t PD_INQUIRY_TIMEOUT_S = 6;

}  // namespace

bool LookupCtrlSimIndex(uint32_t ctrlId, int& simIndex)
{
    CVKCtrl* ctrl = gVKSystem.GetCtrl(ctrlId);
    if (ctrl == nullptr) {
        return false;
    }
    simIndex = static_cast<int>(ctrl->simIndex);
    return true;
}

uint32_t ReadCtrlInfo(uint32_t ctrlId, uint8_t* info)
{
    std::memset(info, 0, CTRL_INFO_SIZE);
    return GetCtrlInfoFunc(ctrlId, reinterpret_cast<_QV_CTRL_INFO*>(info));
}

uint32_t ReadLdList(uint32_t ctrlId, uint8_t* list)
{
    return GetLDListFunc(ctrlId, reinterpret_cast<_QV_LD_LIST*>(list));
}

uint32_t ReadLdInfo(uint32_t ctrlId, uint8_t targetId, uint8_t* info)
{
    return GetLDInfoFunc(ctrlId, targetId, reinterpret_cast<_QV_LD_INFO*>(info));
}

uint32_t ReadPdList(uint32_t ctrlId, uint8_t* list, uint32_t size)
{
    std::memset(list, 0, size);
    return GetPDListFunc(ctrlId, size, list);
}

uint32_t ReadPdInfo(uint32_t ctrlId, uint16_t deviceId, uint8_t* info)
{
    return GetPDInfoFunc(ctrlId, deviceId, reinterpret_cast<_QV_PD_INFO*>(info));
}

uint32_t ReadLdProgress(uint32_t ctrlId, uint8_t targetId, uint8_t* progress)
{
    std::memset(progress, 0, LD_PROGRESS_SIZE);
    return GetLDProgressFunc(ctrlId, targetId, progress);
}

uint32_t ReadEventLogInfo(uint32_t ctrlId, uint8_t* info)
{
    std::memset(info, 0, EVT_LOG_INFO_SIZE);
    return GetEventSequenceInfoFunc(ctrlId, info);
}

bool IsSscdLd(uint32_t ctrlId, uint8_t targetId) { return iSSCDCheck(targetId, ctrlId) != 0; }

uint32_t PdScsiInquiry(uint32_t ctrlId, uint16_t deviceId, const uint8_t* cdb, uint32_t cdbLength, uint8_t* out,
                       uint32_t outLength)
{
    size_t total = sizeof(_VK_SCSI_PASSTHRU_T) + outLength;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[total]());
    if (!buffer) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    auto* request = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(buffer.get());
    request->target = deviceId;
    request->targetType = VK_SCSI_TARGET_PD;
    request->lun = 0;
    request->direction = VK_DIR_FROM_DEVICE;
    request->timeout = PD_INQUIRY_TIMEOUT_S;
    request->cdbLength = static_cast<uint8_t>(cdbLength < VK_SCSI_MAX_CDB ? cdbLength : VK_SCSI_MAX_CDB);
    std::memcpy(request->cdb, cdb, request->cdbLength);
    request->dataSize = outLength;
    uint32_t status = SendDCDB(ctrlId, request);
    if (status == 0) {
        std::memcpy(out, buffer.get() + sizeof(_VK_SCSI_PASSTHRU_T), outLength);
    }
    return status;
}

}  // namespace __QVK_VELTOLIB__
