#include "cardlib/transport/Passthru.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/transport/VkTransport.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr uint16_t DEFAULT_TIMEOUT_SECONDS = 180;
constexpr uint32_t SCSI_DUMP_BYTES = 65;

// One zero-filled ioctl request with room for dataLength bytes of data.
class Request {
public:
    // False when the size does not fit a request or memory is short.
    bool allocate(uint64_t dataLength) {
        if (dataLength > std::numeric_limits<uint32_t>::max() - QFI_DATA_OFFSET) return false;
        m_size = static_cast<uint32_t>(QFI_DATA_OFFSET + dataLength);
        m_bytes.reset(new (std::nothrow) uint8_t[m_size]());
        if (m_bytes == nullptr) return false;
        InitializeQFIIoctlHeader(&request()->header, static_cast<uint32_t>(dataLength));
        return true;
    }
    _QFI_IOCTL* request() { return reinterpret_cast<_QFI_IOCTL*>(m_bytes.get()); }
    uint8_t* data() { return qfiData(request()); }
    uint32_t size() const { return m_size; }
    template <typename Frame>
    Frame* frame() {
        return reinterpret_cast<Frame*>(request()->frame);
    }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    uint32_t m_size = 0;
};

void setSge(_QFI_SGE& sge, const void* address, uint32_t length) {
    const uint64_t a = reinterpret_cast<uintptr_t>(address);
    sge.addressLow = static_cast<uint32_t>(a);
    sge.addressHigh = static_cast<uint32_t>(a >> 32);
    sge.length = length;
}

uint16_t timeoutOrDefault(uint16_t timeout) { return timeout != 0 ? timeout : DEFAULT_TIMEOUT_SECONDS; }

uint8_t* after(void* header, uint64_t offset) { return static_cast<uint8_t*>(header) + offset; }

}  // namespace

uint32_t SendDCDB(uint32_t ctrlId, _VK_SCSI_PASSTHRU_T* psp) {
    const uint32_t dataSize = psp->dataSize;
    DebugLog("SendDCDB: QFI IOCTL LEN : %d, psp->datasize : %d",
             static_cast<uint32_t>(QFI_DATA_OFFSET + dataSize), dataSize);
    // The request holds the 64-byte header and its data area: never dump past them.
    const uint64_t available = sizeof(_VK_SCSI_PASSTHRU_T) + uint64_t(dataSize);
    DebugHexDump("psp Dump", reinterpret_cast<const char*>(psp),
                 static_cast<int>(available < SCSI_DUMP_BYTES ? available : SCSI_DUMP_BYTES));
    if (psp->cdbLength > VK_SCSI_MAX_CDB) return VK_ERR_INVALID_PARAM;

    Request req;
    if (!req.allocate(dataSize)) {
        DebugLog("SendDCDB: Memory alloc failed\n");
        return VK_ERR_OUT_OF_MEMORY;
    }
    auto* frame = req.frame<_QFI_SCSI_FRAME>();
    frame->hdr.cmd = psp->targetType == VK_SCSI_TARGET_PD ? QFI_CMD_PD_SCSI_IO : QFI_CMD_LD_SCSI_IO;
    frame->hdr.senseLength = QFI_SENSE_SIZE;
    frame->hdr.flags |= static_cast<uint16_t>(psp->direction << QFI_FRAME_DIR_SHIFT);
    frame->hdr.timeout = timeoutOrDefault(psp->timeout);
    frame->hdr.dataTransferlength = dataSize;
    frame->hdr.targetId = static_cast<uint8_t>(psp->target & 0xFF);
    frame->hdr.lun = psp->lun;
    frame->hdr.cdbLength = psp->cdbLength;
    std::memcpy(frame->cdb, psp->cdb, psp->cdbLength);
    if (dataSize != 0) {
        frame->hdr.sgeCount = 1;
        setSge(frame->sge, req.data(), dataSize);
    }
    frame->senseBufferAddress = reinterpret_cast<uintptr_t>(req.request()->sense);

    uint8_t* area = after(psp, sizeof(_VK_SCSI_PASSTHRU_T));
    if (psp->direction & VK_DIR_TO_DEVICE) {
        std::memcpy(req.data(), area, dataSize);
        if (psp->cdb[0] == SCSI_SEND_DIAGNOSTIC)
            DebugHexDump("Threshold Out", reinterpret_cast<const char*>(req.data()), static_cast<int>(dataSize));
    }

    const uint32_t status = SendQfiRequest(ctrlId, req.request(), req.size());

    if (psp->direction & VK_DIR_FROM_DEVICE) {
        const uint32_t returned = frame->hdr.dataTransferlength;
        if (returned == 0) {
            DebugLog("SendDCDB: DCDB data transfer length was returned as zero!!! length returned "
                     "pScsi->length %d, length sent psp->dataSize %d",
                     returned, dataSize);
        } else if (returned > dataSize) {
            DebugLog("SendDCDB: DCDB datatransferlength is greater than specified length. "
                     "pScsi->length %d, psp->dataSize %d",
                     returned, dataSize);
        } else {
            psp->dataSize = returned;
        }
        std::memcpy(area, req.data(), psp->dataSize);
    }
    std::memcpy(psp->sense, req.request()->sense, sizeof(psp->sense));
    psp->scsiStatus = frame->hdr.scsiStatus;
    if (psp->scsiStatus != 0 && frame->hdr.senseLength != 0)
        DebugHexDump("Request Sense", reinterpret_cast<const char*>(psp->sense), static_cast<int>(sizeof(psp->sense)));
    return status;
}

uint32_t SendSMP(uint32_t ctrlId, _VK_SMP_PASSTHRU_T* psmp) {
    const uint32_t responseLen = psmp->responseLen;
    const uint32_t requestLen = psmp->requestLen;
    Request req;
    if (!req.allocate(uint64_t(responseLen) + requestLen)) {
        DebugLog("SendSMP: Memory alloc failed\n");
        return VK_ERR_OUT_OF_MEMORY;
    }
    auto* frame = req.frame<_QFI_SMP_FRAME>();
    frame->hdr.cmd = QFI_CMD_SMP;
    frame->hdr.flags |= static_cast<uint16_t>(psmp->direction << QFI_FRAME_DIR_SHIFT);
    frame->hdr.timeout = timeoutOrDefault(psmp->timeout);
    frame->hdr.dataTransferlength = responseLen;
    frame->sasAddress = psmp->sasAddress;
    uint8_t* response = after(psmp, sizeof(_VK_SMP_PASSTHRU_T));
    std::memcpy(req.data() + responseLen, response + responseLen, requestLen);
    if (responseLen != 0 && requestLen != 0) {
        frame->hdr.sgeCount = 2;
        setSge(frame->sge[0], req.data(), responseLen);
        setSge(frame->sge[1], req.data() + responseLen, requestLen);
    }

    const uint32_t status = SendQfiRequest(ctrlId, req.request(), req.size());

    if (psmp->direction & VK_DIR_FROM_DEVICE) {
        const uint32_t returned = frame->hdr.dataTransferlength;
        if (returned == 0) {
            DebugLog("SendSMP: SMP data transfer length was returned as zero!!! length returned "
                     "pSMP->dataTransferlength %d, length sent psmp->responseLen %d",
                     returned, responseLen);
        } else if (returned > responseLen) {
            DebugLog("SendSMP: SMP datatransferlength is greater than specified length. "
                     "pSMP->dataTransferlength %d, psmp->responseLen %d",
                     returned, responseLen);
        } else {
            psmp->responseLen = returned;
        }
        std::memcpy(response, req.data(), psmp->responseLen);
    }
    psmp->connectionStatus = frame->hdr.scsiStatus;
    return status;
}

uint32_t SendSTP(uint32_t ctrlId, _VK_STP_PASSTHRU_T* pstp) {
    const uint32_t responseLen = pstp->responseLen;
    const uint32_t dataLen = pstp->dataLen;
    Request req;
    if (!req.allocate(uint64_t(responseLen) + dataLen)) {
        DebugLog("SendSTP: Memory alloc failed\n");
        return VK_ERR_OUT_OF_MEMORY;
    }
    auto* frame = req.frame<_QFI_STP_FRAME>();
    frame->hdr.cmd = QFI_CMD_STP;
    frame->hdr.targetId = pstp->targetId;
    frame->hdr.flags |= static_cast<uint16_t>(pstp->direction << QFI_FRAME_DIR_SHIFT);
    frame->hdr.timeout = timeoutOrDefault(pstp->timeout);
    frame->hdr.dataTransferlength = dataLen;
    frame->stpFlags = pstp->stpFlags;
    std::memcpy(frame->fis, pstp->fis, sizeof(frame->fis));
    uint8_t* response = after(pstp, sizeof(_VK_STP_PASSTHRU_T));
    uint8_t* area = response + responseLen;
    if (pstp->direction & VK_DIR_TO_DEVICE) std::memcpy(req.data() + responseLen, area, dataLen);
    if (responseLen != 0 && dataLen != 0) {
        frame->hdr.sgeCount = 2;
        setSge(frame->sge[0], req.data(), responseLen);
        setSge(frame->sge[1], req.data() + responseLen, dataLen);
    }

    const uint32_t status = SendQfiRequest(ctrlId, req.request(), req.size());

    if (pstp->direction & VK_DIR_FROM_DEVICE) {
        const uint32_t returned = frame->hdr.dataTransferlength;
        if (returned == 0) {
            DebugLog("SendSMP: STP data transfer length was returned as zero!!! length returned "
                     "pSTP->dataTransferlength %d, length sent pstp->dataLen %d",
                     returned, dataLen);
        } else if (returned > dataLen) {
            DebugLog("SendSMP: STP datatransferlength is greater than specified length. "
                     "pSTP->dataTransferlength %d, pstp->dataLen %d",
                     returned, dataLen);
        } else {
            pstp->dataLen = returned;
        }
        std::memcpy(area, req.data() + responseLen, pstp->dataLen);
    }
    if (responseLen != 0) std::memcpy(response, req.data(), responseLen);
    pstp->status = frame->hdr.scsiStatus;
    return status;
}

uint32_t SendSCSIPassthru(_VK_LIB_CMD_PARAM_T* packet) {
    auto* psp = static_cast<_VK_SCSI_PASSTHRU_T*>(packet->pData);
    if (sizeof(_VK_SCSI_PASSTHRU_T) + uint64_t(psp->dataSize) > packet->dataSize) return VK_ERR_BUFFER_TOO_SMALL;
    return SendDCDB(packet->ctrlId, psp);
}

uint32_t SendSMPPassthru(_VK_LIB_CMD_PARAM_T* packet) {
    auto* psmp = static_cast<_VK_SMP_PASSTHRU_T*>(packet->pData);
    if (sizeof(_VK_SMP_PASSTHRU_T) + uint64_t(psmp->responseLen) + psmp->requestLen > packet->dataSize)
        return VK_ERR_BUFFER_TOO_SMALL;
    return SendSMP(packet->ctrlId, psmp);
}

uint32_t SendSTPPassthru(_VK_LIB_CMD_PARAM_T* packet) {
    auto* pstp = static_cast<_VK_STP_PASSTHRU_T*>(packet->pData);
    if (sizeof(_VK_STP_PASSTHRU_T) + uint64_t(pstp->responseLen) + pstp->dataLen > packet->dataSize)
        return VK_ERR_BUFFER_TOO_SMALL;
    return SendSTP(packet->ctrlId, pstp);
}

uint32_t SendDirectCmd(_VK_LIB_CMD_PARAM_T* packet) {
    return SendDCMD(packet->ctrlId, static_cast<_VK_DCMD_INPUT_T*>(packet->pData));
}

}  // namespace __QVK_VELTOLIB__
