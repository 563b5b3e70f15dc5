#include "cardlib/records/Opcodes.h"
#include "cardlib/transport/VkTransport.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "cardlib/base/ConfigPass.h"
#include "cardlib/base/SimBinding.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/transport/OsPort.h"

const uint32_t qfiCmdOffset[QFI_CMD_OFFSET_COUNT] = {0, 40, 40, 48, 48, 40, 0, 32, 48};

namespace __QVK_VELTOLIB__ {

namespace {

constexpr char QFI_SIGNATURE[] = "MORVATH";

// Mailbox rewrites for controllers with the extended logical-drive layout, by opcode.
struct MboxRule {
    uint32_t opcode;
    uint8_t index;  // mailbox byte set to 1; 0xFF = the special four-byte rewrite
};
constexpr uint8_t MBOX_SPECIAL = 0xFF;
constexpr MboxRule MBOX_RULES[] = {
    {QV_DCMD_CTRL_GET_INFO, 0}, {QV_DCMD_PR_GET_PROP, 0}, {QV_DCMD_PR_SET_PROP, 0}, {QV_DCMD_CTRL_0114_02, 0}, {QV_DCMD_CTRL_0114_03, 0},
    {QV_DCMD_CTRL_0117_02, 0}, {QV_DCMD_LD_GET_LIST, 0}, {QV_DCMD_LD_GUID_LIST, 0}, {QV_DCMD_LD_ALL_ALLOWED_OPS, 0}, {QV_DCMD_LD_PINNED_LIST, 0},
    {QV_DCMD_LD_0315_02, 0}, {QV_DCMD_LD_0315_04, 0}, {QV_DCMD_CFG_READ, 0}, {QV_DCMD_CFG_ADD, 0}, {QV_DCMD_CFG_ALLOWED_OPS, 0},
    {QV_DCMD_LD_LIST_QUERY, 2}, {QV_DCMD_LD_PINNED_CLEAR, 2},
    {QV_DCMD_LD_ACCESS_POLICY_CLEAR, 4}, {QV_DCMD_LD_RECON_START, 4}, {QV_DCMD_LD_SSCD_GET_LDS, 4}, {QV_DCMD_LD_0310_03, 4},
    {QV_DCMD_LD_DELETE, 5},
    {QV_DCMD_CFG_CLEAR, 1}, {QV_DCMD_CFG_FOREIGN_READ, 1}, {QV_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT, 1}, {QV_DCMD_CFG_FOREIGN_IMPORT, 1}, {QV_DCMD_CFG_FOREIGN_CLEAR, 1},
    {QV_DCMD_CFG_0407_01, MBOX_SPECIAL},
};

// One zero-filled request of QFI_DATA_OFFSET + dataLength bytes, freed with its owner.
// The request's copy of the caller's data may hold secrets (lock keys, pass phrases): it is
// wiped before it is freed, through a volatile pointer so the stores are not dropped.
struct RequestBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    RequestBuffer() = default;
    RequestBuffer(RequestBuffer const&) = delete;
    RequestBuffer& operator=(RequestBuffer const&) = delete;
    ~RequestBuffer() {
        volatile uint8_t* p = bytes.get();
        for (uint32_t i = 0; p != nullptr && i < size; ++i) p[i] = 0;
    }
    _QFI_IOCTL* request() { return reinterpret_cast<_QFI_IOCTL*>(bytes.get()); }
};

bool allocateRequest(uint32_t dataLength, RequestBuffer& out) {
    if (dataLength > std::numeric_limits<uint32_t>::max() - QFI_DATA_OFFSET) return false;
    out.size = static_cast<uint32_t>(QFI_DATA_OFFSET + dataLength);
    out.bytes.reset(new (std::nothrow) uint8_t[out.size]());
    return out.bytes != nullptr;
}

}  // namespace

void InitializeQFIIoctlHeader(_QFI_IOCTL_HEADER* header, uint32_t /*dataLength*/) {
    header->reserved0 = 0;
    std::memset(header->signature, 0, sizeof(header->signature));
    std::memcpy(header->signature, QFI_SIGNATURE, sizeof(QFI_SIGNATURE));
    header->control = 0;
}

uint32_t Fill_mbox_for_ext_support(uint32_t ctrlId, _VK_DCMD_INPUT_T* dcmd) {
    const CVKCtrl* ctrl = gVKSystem.GetCtrl(ctrlId);
    if (ctrl == nullptr || ctrl->extLdSupport == 0) return VK_SUCCESS;
    for (const MboxRule& rule : MBOX_RULES) {
        if (rule.opcode != dcmd->opcode) continue;
        if (rule.index == MBOX_SPECIAL) {
            dcmd->mbox[0] = 2;
            dcmd->mbox[1] = 1;
            dcmd->mbox[2] = 0;
            dcmd->mbox[3] = 0;
        } else {
            dcmd->mbox[rule.index] = 1;
        }
        break;
    }
    return VK_SUCCESS;
}

void PrepareMbox(uint32_t ctrlId, _VK_DCMD_INPUT_T* dcmd) {
    if (AppsSupport240VDs.load() != 0) Fill_mbox_for_ext_support(ctrlId, dcmd);
}

uint32_t SendDCMD(uint32_t ctrlId, _VK_DCMD_INPUT_T* dcmd) {
    DebugLog("SendDCMD: Entry ctrlId %d, dcmd->opcode 0x%X", ctrlId, dcmd->opcode);
    const uint32_t length = dcmd->dataTransferlength;
    if (dcmd->flags != 0 && length == 0) {
        DebugLog("SendDCMD: Exit error 0x%X", VK_ERR_BUFFER_TOO_SMALL);
        return VK_ERR_BUFFER_TOO_SMALL;
    }
    if (length != 0 && dcmd->pData == nullptr) {
        DebugLog("SendDCMD: Exit error 0x%X", VK_ERR_NULL_POINTER);
        return VK_ERR_NULL_POINTER;
    }
    PrepareMbox(ctrlId, dcmd);
    // A record of the caller's pass that the firmware answered before.
    uint32_t kept = 0;
    if (ServeConfigRead(ctrlId, dcmd->opcode, dcmd->flags, dcmd->mbox, length, dcmd->pData, &kept)) {
        dcmd->dataTransferlength = kept;
        DebugLog("SendDCMD: Exit, record of this pass, %u bytes", kept);
        return VK_SUCCESS;
    }
    const uint64_t generation = ConfigGeneration(ctrlId);

    RequestBuffer buffer;
    if (!allocateRequest(length, buffer)) {
        DebugLog("SendDCMD: Memory alloc failed");
        return VK_ERR_OUT_OF_MEMORY;
    }
    _QFI_IOCTL* request = buffer.request();
    request->header.commandWord2 = dcmd->commandWord2;
    InitializeQFIIoctlHeader(&request->header, length);

    auto* frame = reinterpret_cast<_QFI_DCMD_FRAME*>(request->frame);
    frame->hdr.cmd = QFI_CMD_DCMD;
    frame->hdr.sgeCount = length != 0 ? 1 : 0;
    frame->hdr.flags = static_cast<uint16_t>(dcmd->flags << QFI_FRAME_DIR_SHIFT);
    frame->hdr.timeout = QFI_DCMD_TIMEOUT_SECONDS;
    frame->hdr.dataTransferlength = length;
    frame->opcode = dcmd->opcode;
    std::memcpy(frame->mbox, dcmd->mbox, sizeof(frame->mbox));
    if (length != 0) {
        const uint64_t address = reinterpret_cast<uintptr_t>(qfiData(request));
        frame->sge.addressLow = static_cast<uint32_t>(address);
        frame->sge.addressHigh = static_cast<uint32_t>(address >> 32);
        frame->sge.length = length;
    }
    if (dcmd->flags & VK_DIR_TO_DEVICE) std::memcpy(qfiData(request), dcmd->pData, length);

    const uint32_t status = SendQfiRequest(ctrlId, request, buffer.size);

    if (dcmd->flags & VK_DIR_FROM_DEVICE) {
        const uint32_t returned = frame->hdr.dataTransferlength;
        if (returned > length) {
            DebugLog("SendDCMD: DCMD datatransferlength is greater than specified length. "
                     "pDcmd->dataTransferlength %d, pdi->dataTransferlength %d",
                     length, returned);
        } else {
            dcmd->dataTransferlength = returned;
        }
        std::memcpy(dcmd->pData, qfiData(request), dcmd->dataTransferlength);
    }
    NoteFirmwareCommand(ctrlId, dcmd->opcode, dcmd->flags, dcmd->mbox, length, dcmd->pData, dcmd->dataTransferlength,
                        status, generation);
    DebugLog("SendDCMD: Exit cmdStatus 0x%X", status);
    return status;
}

uint32_t mapIOPacket(_QFI_IOCTL* request, qvsas_iocpacket* packet) {
    DebugLog("mapIOPacket: %d", request->header.hostNo);
    packet->hostNo = request->header.hostNo;
    const auto* hdr = reinterpret_cast<const _QFI_FRAME_HEADER*>(request->frame);
    const uint8_t cmd = hdr->cmd;
    switch (cmd) {
        case QFI_CMD_LD_SCSI_IO:
        case QFI_CMD_PD_SCSI_IO:
            packet->sglOffset = qfiCmdOffset[cmd];
            packet->sgeCount = hdr->sgeCount;
            packet->senseoff = 24;
            packet->senseLength = hdr->senseLength;
            DebugLog("mapIOPacket: pIoc->senseoff %d, sense Cnt %d", packet->senseoff, packet->senseLength);
            break;
        case QFI_CMD_DCMD:
        case QFI_CMD_SMP:
        case QFI_CMD_STP:
            packet->sglOffset = qfiCmdOffset[cmd];
            packet->sgeCount = hdr->sgeCount;
            break;
        default:
            DebugLog("mapIOPacket: default hit!! Invalid cmd 0x%x", cmd);
            return VK_ERR_INVALID_CMD;
    }
    // The entries must lie inside the frame and fit the packet's list.
    if (packet->sgeCount > QVSAS_MAX_SGE ||
        packet->sglOffset + sizeof(_QFI_SGE) * packet->sgeCount > QFI_FRAME_SIZE) {
        DebugLog("mapIOPacket: invalid sge count %d", packet->sgeCount);
        return VK_ERR_INVALID_PARAM;
    }
    for (uint32_t i = 0; i < packet->sgeCount; ++i) {
        _QFI_SGE sge;
        std::memcpy(&sge, request->frame + packet->sglOffset + sizeof(_QFI_SGE) * i, sizeof(sge));
        packet->sgl[i].base = (uint64_t(sge.addressHigh) << 32) | sge.addressLow;
        packet->sgl[i].length = sge.length;
        if (cmd == QFI_CMD_DCMD) {
            DebugLog("mapIOPacket: Address of data buffer = %p and address = %p",
                     reinterpret_cast<void*>(static_cast<uintptr_t>(packet->sgl[i].base)),
                     static_cast<void*>(&packet->sgl[i]));
        }
    }
    std::memcpy(packet->frame, request->frame, QFI_FRAME_SIZE);
    return VK_SUCCESS;
}

uint32_t SendIoctl(uint32_t ctrlId, _QFI_IOCTL* request, uint32_t /*requestSize*/) {
    qvsas_iocpacket packet;
    std::memset(&packet, 0, sizeof(packet));
    DebugLog("SendIoctl: Entry: ctrl %d, cmd %d", ctrlId, request->frame[0]);

    int* handle = &ghQuorDev;
    if (ctrlId != VK_INVALID_CTRL_ID) {
        const CVKCtrl* ctrl = gVKSystem.GetCtrl(ctrlId);
        if (ctrl == nullptr) return VK_ERR_INVALID_CTRL;
        request->header.hostNo = static_cast<uint16_t>(ctrl->hostNo);
        if (ctrl->group != nullptr && ctrl->group->handle != nullptr) handle = ctrl->group->handle;
    }
    uint32_t status = mapIOPacket(request, &packet);
    if (status != VK_SUCCESS) return status;

    if (osPort().ioctl(*handle, QVSAS_IOCTL_FIRMWARE, &packet) == -1) {
        const int err = errno;
        DebugLog("SendIoctl: Exit: retVal 0x%X, errno 0x%X", VK_ERR_OS_CALL_FAILED, err);
        return VK_ERR_OS_CALL_FAILED;
    }
    // The driver completes the frame in the packet: status, SCSI status and the lengths it
    // moved. Taking the frame back whole lets the callers see more than the status byte.
    std::memcpy(request->frame, packet.frame, QFI_FRAME_SIZE);
    status = packet.frame[2];
    request->frame[2] = static_cast<uint8_t>(status);
    DebugLog("SendIoctl: Exit: retVal 0x%X", status);
    return status;
}

uint32_t SendQfiRequest(uint32_t ctrlId, _QFI_IOCTL* request, uint32_t requestSize) {
    if (gVKSystem.isSimulation()) {
        if (ctrlId != VK_INVALID_CTRL_ID && gVKSystem.GetCtrl(ctrlId) == nullptr) return VK_ERR_INVALID_CTRL;
        if (SimSendIoctl == nullptr) return VK_ERR_SIM_ENTRY_MISSING;
        return SimSendIoctl(ctrlId, request, requestSize);
    }
    return SendIoctl(ctrlId, request, requestSize);
}

}  // namespace __QVK_VELTOLIB__
