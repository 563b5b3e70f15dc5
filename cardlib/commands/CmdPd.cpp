// Physical drive commands (class 2).
#include <vector>
#include <memory>

#include "cardlib/commands/CmdPd.h"
#include "cardlib/commands/CmdUtil.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Opcodes.h"

namespace __QVK_VELTOLIB__ {

namespace {

// Mailbox of the commands that address a drive by device id and sequence number.
Mbox driveRef(const _VK_LIB_CMD_PARAM_T* p) {
    return Mbox().u16(0, p->devRef.pd.pdDeviceId).u16(2, p->devRef.pd.pdSeqNum);
}

uint32_t driveCmd(const _VK_LIB_CMD_PARAM_T* p, uint32_t opcode) {
    return SendFwCmd(p->ctrlId, opcode, DIR_NONE, nullptr, 0, driveRef(p));
}

uint32_t sendSpare(uint32_t ctrlId, uint8_t* record) {
    return SendFwCmd(ctrlId, QV_DCMD_CFG_MAKE_SPARE, DIR_WRITE, record, QV_CONFIG_SPARE_STRIDE);
}

bool isOfflineOrFailed(uint16_t s) { return s == QV_PD_STATE_OFFLINE || s == QV_PD_STATE_FAILED; }

}  // namespace

uint32_t GetPDInfoFunc(uint32_t ctrlId, uint16_t deviceId, _QV_PD_INFO* record) {
    if (record == nullptr) return VK_ERR_NULL_POINTER;
    uint8_t* info = reinterpret_cast<uint8_t*>(record);
    std::memset(info, 0, PD_INFO_SIZE);
    DebugLog("GetPDInfoFunc: mbox Device Id %d", deviceId);
    return SendFwCmd(ctrlId, QV_DCMD_PD_GET_INFO, DIR_READ, info, PD_INFO_SIZE, Mbox().u16(0, deviceId));
}

uint16_t GetArrayRefForPD(uint16_t deviceId, const ConfigView& cfg) {
    for (size_t a = 0; a < cfg.arrayCount(); ++a) {
        const uint8_t* arr = cfg.array(a);
        const size_t drives = ConfigView::arrayDriveCount(arr);
        for (size_t k = 0; k < drives; ++k) {
            if (ConfigView::slotDeviceId(arr, k) == deviceId) return ConfigView::arrayRef(arr);
        }
    }
    return 0xFFFF;
}

namespace {

// GetLDOfPDFunc's answer from a configuration already read.
uint32_t pdLdsOfDriveIn(const ConfigView& cfg, uint16_t deviceId, uint8_t* out) {
    const uint16_t ref = GetArrayRefForPD(deviceId, cfg);
    std::memset(out, 0, LD_OF_PD_SIZE);
    uint32_t count = 0;
    if (ref != 0xFFFF) {
        for (size_t i = 0; i < cfg.ldCount(); ++i) {
            const uint8_t* ld = cfg.ld(i);
            const size_t spans = ConfigView::ldSpanDepth(ld);
            for (size_t s = 0; s < spans && count < MAX_LDS; ++s) {
                if (ConfigView::spanArrayRef(ld, s) == ref) out[4 + count++] = ConfigView::ldTargetId(ld);
            }
        }
    }
    qvSetLe32(out, 0, count);
    return count == 0 ? VK_ERR_INVALID_PARAM : 0;
}

}  // namespace

uint32_t GetLDOfPDFunc(uint32_t ctrlId, uint16_t deviceId, uint8_t* out) {
    std::vector<uint8_t> config;
    const uint32_t status = ReadWholeConfig(ctrlId, config);
    if (status != 0) return status;
    return pdLdsOfDriveIn(ConfigView(config.data(), config.size()), deviceId, out);
}

uint32_t GetPDAllowedOpFunc(uint32_t ctrlId, uint16_t deviceId, uint32_t size, uint32_t* ops) {
    if (size < 4) return VK_ERR_BUFFER_TOO_SMALL;
    if (ops == nullptr) return VK_ERR_NULL_POINTER;
    *ops = 0;
    uint8_t info[PD_INFO_SIZE];
    uint32_t status = readPdInfo(ctrlId, deviceId, info);
    if (status != 0) return status;
    const uint16_t enclId = QV_LOAD_FIELD(info, _QV_PD_INFO, enclDeviceId);
    if (enclId == QV_LOAD_FIELD(info, _QV_PD_INFO, deviceId)) {
        DebugLog("GetPDAllowedOpFunc: Device is an Enclosure enclId %d", enclId);
        *ops = PD_OP_LOCATE;
        return 0;
    }

    // The configuration is read once for the drive's logical drives and the rules below (it was
    // read twice, each a copy of the whole configuration: at 240 drives most of a drive's
    // discovery), and within a pass it is the pass's own, not a copy; a failed read is tried
    // again where the rules need it, as before.
    std::shared_ptr<const std::vector<uint8_t>> config;
    const uint32_t configStatus = ReadWholeConfigShared(ctrlId, config);
    uint8_t ldOfPd[LD_OF_PD_SIZE] = {};
    uint8_t ldInfo[LD_INFO_SIZE] = {};
    status = configStatus != 0 ? configStatus
                               : pdLdsOfDriveIn(ConfigView(config->data(), config->size()), deviceId, ldOfPd);
    if (status != 0) DebugLog("GetPDAllowedOpFunc: GetLDOfPDFunc failed, rval 0x%X", status);
    const bool inLd = qvLe32(ldOfPd, 0) != 0;
    if (inLd) {
        status = readLdInfo(ctrlId, ldOfPd[4], ldInfo);
        if (status != 0) DebugLog("GetPDAllowedOpFunc: GetLDInfoFunc failed, rval 0x%X", status);
    }
    const uint16_t s = QV_LOAD_FIELD(info, _QV_PD_INFO, fwState);
    const uint8_t raid = ConfigView::ldRaidLevel(ldInfo);
    const uint8_t ldState = ConfigView::ldState(ldInfo);
    const uint64_t coerced = QV_LOAD_FIELD(info, _QV_PD_INFO, coercedSize);
    uint32_t bits = 0;
    if (isOfflineOrFailed(s)) bits |= PD_OP_MAKE_ONLINE;
    if (raid != 0 && (s == QV_PD_STATE_ONLINE || s == QV_PD_STATE_FAILED)) bits |= PD_OP_MAKE_OFFLINE;
    if (raid != 0 && (s == QV_PD_STATE_ONLINE || s == QV_PD_STATE_OFFLINE)) bits |= PD_OP_MAKE_FAILED;
    if (s == QV_PD_STATE_UNCONFIGURED_BAD) bits |= PD_OP_MAKE_UNCONF_GOOD;
    if (s == QV_PD_STATE_UNCONFIGURED_GOOD) bits |= PD_OP_MAKE_SPARE;
    if (s == QV_PD_STATE_HOT_SPARE) bits |= PD_OP_REMOVE_SPARE;
    *ops = bits;

    if (configStatus != 0) {
        status = ReadWholeConfigShared(ctrlId, config);
        if (status != 0) return status;
    }
    std::vector<uint8_t> ctrlInfo(CTRL_INFO_SIZE, 0);
    status = readCtrlInfo(ctrlId, ctrlInfo.data());
    if (status != 0) return status;
    const ConfigView cfg(config->data(), config->size());
    const uint32_t pdOps = QV_LOAD_FIELD(ctrlInfo.data(), _QV_CTRL_INFO, pdOperations);

    if ((pdOps & 0x20) == 0) {
        bits &= ~PD_OP_REPLACE_MISSING;
        if (s == QV_PD_STATE_UNCONFIGURED_GOOD) {
            for (size_t a = 0; a < cfg.arrayCount(); ++a) {
                const uint8_t* arr = cfg.array(a);
                const size_t drives = ConfigView::arrayDriveCount(arr);
                bool missing = false;
                for (size_t k = 0; k < drives && !missing; ++k) {
                    missing = ConfigView::slotDeviceId(arr, k) == 0xFFFF && ConfigView::slotSeqNum(arr, k) == 0;
                }
                if (drives != 0 && missing && coerced >= ConfigView::arrayUsableBlocks(arr)) {
                    bits |= PD_OP_REPLACE_MISSING;
                    break;
                }
            }
        }
        if (isOfflineOrFailed(s)) bits |= PD_OP_MARK_MISSING;
    }
    if ((pdOps & 0x10) == 0 && s == QV_PD_STATE_UNCONFIGURED_GOOD) bits |= PD_OP_MAKE_UNCONF_BAD;

    bits &= ~PD_OP_START_REBUILD;
    if (inLd && isOfflineOrFailed(s)) {
        const uint8_t* found = nullptr;
        for (size_t a = 0; a < cfg.arrayCount() && found == nullptr; ++a) {
            const uint8_t* arr = cfg.array(a);
            const size_t drives = ConfigView::arrayDriveCount(arr);
            for (size_t k = 0; k < drives; ++k) {
                if (ConfigView::slotDeviceId(arr, k) == deviceId) {
                    found = arr;
                    break;
                }
            }
        }
        if (found != nullptr) {
            const uint64_t arrayDriveSize = ConfigView::arrayUsableBlocks(found);
            DebugLog("GetPDAllowedOpFunc: arrayDriveSize %-llu, PD CoercedSize %-llu",
                     static_cast<unsigned long long>(arrayDriveSize), static_cast<unsigned long long>(coerced));
            if ((ldState == 1 || ldState == 2) && arrayDriveSize <= coerced) bits |= PD_OP_START_REBUILD;
        }
    }
    if (s == QV_PD_STATE_REBUILD) bits |= PD_OP_STOP_REBUILD;
    if (enclId != 0xFFFF) bits |= PD_OP_LOCATE;
    *ops = bits;
    return 0;
}

uint32_t GetPDInfo(_VK_LIB_CMD_PARAM_T* p) {
    return readPdInfo(p->ctrlId, p->devRef.pd.pdDeviceId, packetData(p));
}

uint32_t SetPDState(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_PD_SET_STATE, DIR_NONE, nullptr, 0, driveRef(p).u16(4, paramByte(p, 0)));
}

uint32_t ReplaceMissingPD(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_PD_REPLACE_MISSING, DIR_NONE, nullptr, 0,
                     driveRef(p).u16(4, paramU16(p)).u8(6, paramByte(p, 2)));
}

uint32_t MarkPDMissing(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_PD_MARK_MISSING); }
uint32_t StartRebuild(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_PD_REBUILD_START); }
uint32_t CancelRebuild(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_PD_REBUILD_STOP); }

uint32_t GetPDProgress(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_PD_GET_PROGRESS, DIR_READ, p->pData, p->dataSize,
                     Mbox().u16(0, p->devRef.pd.pdDeviceId));
}

uint32_t StartLocatePD(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_PD_LOCATE_START, DIR_NONE, nullptr, 0,
                     Mbox().u16(0, p->devRef.pd.pdDeviceId).u16(2, paramByte(p, 0)));
}

uint32_t StopLocatePD(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_PD_LOCATE_STOP, DIR_NONE, nullptr, 0,
                     Mbox().u16(0, p->devRef.pd.pdDeviceId));
}

uint32_t MakeGlobalHotspare(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t record[QV_CONFIG_SPARE_STRIDE] = {};
    QV_STORE_FIELD(record, _QV_SPARE, deviceId, p->devRef.pd.pdDeviceId);
    QV_STORE_FIELD(record, _QV_SPARE, seqNum, p->devRef.pd.pdSeqNum);
    return sendSpare(p->ctrlId, record);
}

uint32_t MakeDedicatedHotspare(_VK_LIB_CMD_PARAM_T* p) {
    const uint8_t* in = packetData(p);
    uint8_t record[QV_CONFIG_SPARE_STRIDE] = {};
    QV_STORE_FIELD(record, _QV_SPARE, deviceId, p->devRef.pd.pdDeviceId);
    QV_STORE_FIELD(record, _QV_SPARE, seqNum, p->devRef.pd.pdSeqNum);
    QV_STORE_FIELD(record, _QV_SPARE, spareType, 1);  // dedicated
    QV_STORE_FIELD(record, _QV_SPARE, arrayCount, in[0]);
    std::memcpy(record + offsetof(_QV_SPARE, arrayRef), in + 1, sizeof(_QV_SPARE::arrayRef));
    return sendSpare(p->ctrlId, record);
}

uint32_t MakeHotspare(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t* record = packetData(p);
    QV_STORE_FIELD(record, _QV_SPARE, deviceId, p->devRef.pd.pdDeviceId);
    QV_STORE_FIELD(record, _QV_SPARE, seqNum, p->devRef.pd.pdSeqNum);
    return sendSpare(p->ctrlId, record);
}

uint32_t GetDedicatedHotspareInfo(_VK_LIB_CMD_PARAM_T* p) {
    // The answer is one whole spare record: a shorter buffer is refused like every other
    // fixed-record command.
    std::vector<uint8_t> config;
    const uint32_t status = ReadWholeConfig(p->ctrlId, config);
    if (status != 0) return status;
    uint8_t* out = packetData(p);
    std::memset(out, 0, QV_CONFIG_SPARE_STRIDE);
    const ConfigView cfg(config.data(), config.size());
    if (QV_LOAD_FIELD(config.data(), _QV_CONFIG_DATA, size) == 0) return VK_ERR_INVALID_PARAM;
    for (size_t i = 0; i < cfg.spareCount(); ++i) {
        const uint8_t* spare = cfg.spare(i);
        if ((QV_LOAD_FIELD(spare, _QV_SPARE, spareType) & 0x01) != 0 &&
            QV_LOAD_FIELD(spare, _QV_SPARE, deviceId) == p->devRef.pd.pdDeviceId) {
            // Never more than the caller's 40 bytes, whatever record size the header names.
            const size_t n = cfg.spareRecordSize() < QV_CONFIG_SPARE_STRIDE ? cfg.spareRecordSize() : QV_CONFIG_SPARE_STRIDE;
            std::memcpy(out, spare, n);
            return 0;
        }
    }
    return VK_ERR_INVALID_PARAM;
}

uint32_t RemoveHotspare(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_CFG_REMOVE_SPARE); }
uint32_t PreparePDForRemoval(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_PD_PREPARE_REMOVAL); }
uint32_t UndoPreparePDForRemoval(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_PD_UNDO_REMOVAL); }
uint32_t FormatPD(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_PD_FORMAT); }
uint32_t AbortFormatPD(_VK_LIB_CMD_PARAM_T* p) { return driveCmd(p, QV_DCMD_PD_FORMAT_ABORT); }

uint32_t GetLDOfPD(_VK_LIB_CMD_PARAM_T* p) {
    return GetLDOfPDFunc(p->ctrlId, p->devRef.pd.pdDeviceId, packetData(p));
}

uint32_t GetPDAllowedOperation(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t* out = packetData(p);
    std::memset(out, 0, 4);
    const uint32_t status = SendFwCmd(p->ctrlId, QV_DCMD_PD_ALLOWED_OPS, DIR_READ, out, 4,
                                      Mbox().u16(0, p->devRef.pd.pdDeviceId));
    if (status == 0) {
        DebugLog("GetPDAllowedOperation: Exit, ctrlId = %d, PDAllowedOPFW = %X", p->ctrlId, qvLe32(out, 0));
        return 0;
    }
    if (status == FW_STATUS_NOT_SUPPORTED) return status;
    DebugLog("GetPDAllowedOperation: FWAllowedOP Failed. generating info from vexkit");
    uint32_t ops = 0;
    const uint32_t rval = GetPDAllowedOpFunc(p->ctrlId, p->devRef.pd.pdDeviceId, 4, &ops);
    qvSetLe32(out, 0, ops);
    return rval;
}

}  // namespace __QVK_VELTOLIB__
