// Controller commands (class 1) and the system health command 0/5.
#include <new>
#include <memory>
#include <vector>

#include "cardlib/commands/CmdCtrl.h"
#include "cardlib/commands/CmdUtil.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/Opcodes.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr uint32_t FLASH_PIECE_SIZE = 32768;
constexpr uint32_t VK_MIN_DIAG_BUFFER_LENGTH = 204800;

// Drive-count limits per RAID level written when the firmware leaves the drive-limit block empty:
// {index into _QV_CTRL_INFO::raidLevelDriveLimits, value (bits 0-3 minimum, 4-15 maximum)}.
struct LimitRow {
    size_t level;
    uint16_t value;
};
constexpr LimitRow RAID_DRIVE_LIMIT_DEFAULTS[] = {
    {0, 0x0201},  // RAID 0: 1 to 32 drives
    {1, 0x0022},  // RAID 1: 2 to 2
    {2, 0x0203},  // RAID 5: 3 to 32
    {4, 0x0203},  // RAID 6: 3 to 32
    {5, 0x0104},  // RAID 10: 4 to 16
    {6, 0x1006},  // RAID 50: 6 to 256
    {7, 0x1006},  // RAID 60: 6 to 256
};
constexpr uint16_t DEFAULT_MAX_PDS = 256;
constexpr uint16_t DEFAULT_DRIVE_LIMITS2 = 85;
constexpr uint16_t DEFAULT_DDF_SIZE = 512;

// Runs a read of `dataSize` bytes into the caller's buffer after the size check.
uint32_t readIntoCaller(_VK_LIB_CMD_PARAM_T* p, uint32_t opcode, const Mbox& mbox = Mbox()) {
    return SendFwCmd(p->ctrlId, opcode, DIR_READ, p->pData, p->dataSize, mbox);
}

uint32_t writeFromCaller(_VK_LIB_CMD_PARAM_T* p, uint32_t opcode) {
    return SendFwCmd(p->ctrlId, opcode, DIR_WRITE, p->pData, p->dataSize);
}

uint32_t closeFlash(uint32_t ctrlId) {
    const uint32_t status = SendFwCmd(ctrlId, QV_DCMD_FLASH_CLOSE, DIR_NONE, nullptr, 0);
    if (status != 0) DebugLog("FlashCtrlFirmware: CloseFlash failed! ret val %X", status);
    return status;
}

uint32_t downloadFlash(uint32_t ctrlId, uint8_t* image, uint32_t size) {
    const uint32_t pieces = size / FLASH_PIECE_SIZE + (size % FLASH_PIECE_SIZE != 0 ? 1 : 0);
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint32_t offset = i * FLASH_PIECE_SIZE;
        const uint32_t left = size - offset;
        const uint32_t length = left < FLASH_PIECE_SIZE ? left : FLASH_PIECE_SIZE;
        DebugLog("DownloadFlash: FW piece %d of %d", static_cast<int>(i + 1), static_cast<int>(pieces));
        const uint32_t status = SendFwCmd(ctrlId, QV_DCMD_FLASH_DOWNLOAD, DIR_WRITE,
                                          image == nullptr ? nullptr : image + offset, length,
                                          Mbox().u32(0, offset));
        if (status != 0) return status;
    }
    return 0;
}

// Adds one SES element status code to a counter set (_VK_ENCL_ELEM_HEALTH_T at `counters`).
void FillEnclElemHealth(uint8_t* counters, uint32_t statusCode) {
    if (statusCode < 1 || statusCode > 7) return;  // unsupported and reserved codes are not counted
    // The counters run in status-code order from okCount (code 1).
    const size_t off = offsetof(_VK_ENCL_ELEM_HEALTH_T, okCount) + sizeof(uint16_t) * (statusCode - 1);
    qvSetLe16(counters, off, static_cast<uint16_t>(qvLe16(counters, off) + 1));
}

constexpr size_t ELEM_HEALTH_PS = offsetof(_VK_ENCL_HEALTH_T, powerSupply);
constexpr size_t ELEM_HEALTH_FAN = offsetof(_VK_ENCL_HEALTH_T, fan);
constexpr size_t ELEM_HEALTH_TEMP = offsetof(_VK_ENCL_HEALTH_T, tempSensor);
constexpr size_t ELEM_HEALTH_SIM = offsetof(_VK_ENCL_HEALTH_T, sim);

}  // namespace

uint32_t GetCtrlInfoFunc(uint32_t ctrlId, _QV_CTRL_INFO* record) {
    const uint32_t status = SendFwCmd(ctrlId, QV_DCMD_CTRL_GET_INFO, DIR_READ, record, CTRL_INFO_SIZE,
                                      Mbox().u8(0, 1));
    if (status != 0 || record == nullptr) return status;
    if (record->maxLdsPerArray == 0) {
        for (const LimitRow& row : RAID_DRIVE_LIMIT_DEFAULTS) record->raidLevelDriveLimits[row.level] = row.value;
        record->maxPds = DEFAULT_MAX_PDS;
        record->driveLimits2[0] = DEFAULT_DRIVE_LIMITS2;
        record->driveLimits2[1] = DEFAULT_DRIVE_LIMITS2;
        record->ddfSize = DEFAULT_DDF_SIZE;
        record->maxLdsPerArray = QV_DEFAULT_MAX_LDS_PER_ARRAY;
    }
    return 0;
}

uint32_t GetLDListFunc(uint32_t ctrlId, _QV_LD_LIST* record) {
    if (record == nullptr) return VK_ERR_NULL_POINTER;
    uint8_t* list = reinterpret_cast<uint8_t*>(record);
    std::memset(list, 0, QV_LD_LIST_SIZE);
    return SendFwCmd(ctrlId, QV_DCMD_LD_GET_LIST, DIR_READ, list, QV_LD_LIST_SIZE);
}

uint32_t GetPDListFunc(uint32_t ctrlId, uint32_t size, uint8_t* list) {
    return SendFwCmd(ctrlId, QV_DCMD_PD_LIST, DIR_READ, list, size);
}

uint32_t GetEnclListFunc(uint32_t ctrlId, uint8_t* list) {
    return SendFwCmd(ctrlId, QV_DCMD_ENCL_LIST, DIR_READ, list, QV_ENCL_LIST_SIZE);
}

uint32_t GetCtrlInfo(_VK_LIB_CMD_PARAM_T* p) {
    return readCtrlInfo(p->ctrlId, packetData(p));
}

uint32_t GetCtrlProp(_VK_LIB_CMD_PARAM_T* p) { return readIntoCaller(p, QV_DCMD_CTRL_GET_PROP); }
uint32_t SetCtrlProp(_VK_LIB_CMD_PARAM_T* p) { return writeFromCaller(p, QV_DCMD_CTRL_SET_PROP); }

uint32_t FlashCtrlFirmware(_VK_LIB_CMD_PARAM_T* p) {
    const uint32_t ctrlId = p->ctrlId;
    const uint32_t size = p->dataSize;
    const uint8_t option = p->cmdParamExt[0];
    // An image size without an image was refused by the dispatcher before a flash session is
    // touched; an empty image (size 0) opens and flashes without a download.
    closeFlash(ctrlId);
    uint32_t status = SendFwCmd(ctrlId, QV_DCMD_FLASH_OPEN, DIR_NONE, nullptr, 0, Mbox().u32(0, size));
    if (status != 0) {
        DebugLog("FlashCtrlFirmware: OpenFlash failed! ret val %X", status);
        return status;
    }
    status = downloadFlash(ctrlId, packetData(p), size);
    if (status != 0) {
        DebugLog("FlashCtrlFirmware: DownloadFlash failed! ret val %X", status);
        closeFlash(ctrlId);
        return status;
    }
    status = SendFwCmd(ctrlId, QV_DCMD_FLASH_FLASH, DIR_NONE, nullptr, 0, Mbox().u8(0, option));
    if (status != 0) {
        DebugLog("FlashCtrlFirmware: ActualFlash failed! ret val %X", status);
        closeFlash(ctrlId);
        return status;
    }
    return 0;
}

uint32_t GetPDList(_VK_LIB_CMD_PARAM_T* p) {
    return GetPDListFunc(p->ctrlId, p->dataSize, packetData(p));
}

uint32_t GetEnclList(_VK_LIB_CMD_PARAM_T* p) {
    return GetEnclListFunc(p->ctrlId, packetData(p));
}

uint32_t GetAlarm(_VK_LIB_CMD_PARAM_T* p) { return readIntoCaller(p, QV_DCMD_CTRL_ALARM_GET); }
uint32_t EnableAlarm(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_CTRL_ALARM_ENABLE, DIR_NONE, nullptr, 0);
}
uint32_t DisableAlarm(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_CTRL_ALARM_DISABLE, DIR_NONE, nullptr, 0);
}
uint32_t SilenceAlarm(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_CTRL_ALARM_SILENCE, DIR_NONE, nullptr, 0);
}

uint32_t GetLDList(_VK_LIB_CMD_PARAM_T* p) {
    return readLdList(p->ctrlId, packetData(p));
}

uint32_t GetPatrolReadStatusInfo(_VK_LIB_CMD_PARAM_T* p) { return readIntoCaller(p, QV_DCMD_PR_GET_STATUS); }
uint32_t GetPatrolReadProperties(_VK_LIB_CMD_PARAM_T* p) { return readIntoCaller(p, QV_DCMD_PR_GET_PROP); }
uint32_t SetPatrolReadProperties(_VK_LIB_CMD_PARAM_T* p) { return writeFromCaller(p, QV_DCMD_PR_SET_PROP); }
uint32_t StartPatrolReadOperation(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_PR_START, DIR_NONE, nullptr, 0);
}
uint32_t StopPatrolReadOperation(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_PR_STOP, DIR_NONE, nullptr, 0);
}

uint32_t GetCtrlHealth(uint32_t ctrlId, uint8_t* health) {
    std::memset(health, 0, CTRL_HEALTH_SIZE);
    std::vector<uint8_t> info(CTRL_INFO_SIZE, 0);
    uint32_t status = readCtrlInfo(ctrlId, info.data());
    if (status == 0) {
        const uint16_t ldPresent = QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, ldPresentCount);
        const uint16_t ldDegraded = QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, ldDegradedCount);
        const uint16_t ldOffline = QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, ldOfflineCount);
        const uint16_t pdPresent = QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, pdDiskPresentCount);
        const uint16_t pdPredFail = QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, pdDiskPredFailureCount);
        const uint16_t pdFailed = QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, pdDiskFailedCount);
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, ldDegraded, ldDegraded);
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, ldOffline, ldOffline);
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, ldOptimal, ldPresent - ldDegraded - ldOffline);
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, pdPredFail, pdPredFail);
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, pdFailed, pdFailed);
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, pdOptimal, pdPresent - pdPredFail - pdFailed);
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, memUncorrectableErrors,
                       QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, memUncorrectableErrorCount));
    } else {
        DebugLog("GetCtrlHealth: GetCtrlInfoFunc failed, rval 0x%x", status);
        std::fill(info.begin(), info.end(), 0);
    }

    const bool bbuPresent = (QV_LOAD_FIELD(info.data(), _QV_CTRL_INFO, hwPresent) & 0x01) != 0;
    QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, bbuPresent, bbuPresent ? 1 : 0);
    if (bbuPresent) {
        uint8_t bbu[BBU_STATUS_SIZE] = {};
        status = GetBBUStatusFunc(ctrlId, bbu);
        if (status == 0) {
            QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, bbuStatus, QV_LOAD_FIELD(bbu, _QV_BBU_STATUS, fwStatus) & 0x07);
        } else {
            DebugLog("GetCtrlHealth: GetBBUStatusFunc failed, rval 0x%x", status);
        }
    }

    std::vector<uint8_t> encStatus;
    std::vector<uint8_t> enclList;
    try {
        encStatus.assign(VK_ENCL_STATUS_SIZE, 0);
        enclList.assign(QV_ENCL_LIST_SIZE, 0);
    } catch (const std::bad_alloc&) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    status = GetEnclListFunc(ctrlId, enclList.data());
    if (status != 0) {
        DebugLog("GetCtrlHealth: GetEnclListFunc failed, rval 0x%x", status);
        return 0;
    }
    uint32_t enclCount = QV_LOAD_FIELD(enclList.data(), _QV_ENCL_LIST, enclCount);
    if (enclCount > QV_MAX_ENCLOSURES) enclCount = QV_MAX_ENCLOSURES;
    for (uint32_t e = 0; e < enclCount; ++e) {
        const uint8_t* entry = enclList.data() + offsetof(_QV_ENCL_LIST, entries) + QV_ENCL_INFO_SIZE * e;
        uint8_t* slot = health + offsetof(_VK_CTRL_HEALTH_T, encl) + sizeof(_VK_ENCL_HEALTH_T) * e;
        const uint16_t devId = QV_LOAD_FIELD(entry, _QV_ENCL_INFO, enclDeviceId);
        std::fill(encStatus.begin(), encStatus.end(), 0);
        status = GetEnclStatusFunc(ctrlId, devId, VK_ENCL_STATUS_SIZE, encStatus.data());
        if (status == 0) {
            const uint8_t* s = encStatus.data();
            const uint32_t counts[6] = {QV_LOAD_FIELD(s, _VK_ENCL_STATUS_T, slotCount),
                                        QV_LOAD_FIELD(s, _VK_ENCL_STATUS_T, psCount),
                                        QV_LOAD_FIELD(s, _VK_ENCL_STATUS_T, fanCount),
                                        QV_LOAD_FIELD(s, _VK_ENCL_STATUS_T, tempSensorCount),
                                        QV_LOAD_FIELD(s, _VK_ENCL_STATUS_T, alarmCount),
                                        QV_LOAD_FIELD(s, _VK_ENCL_STATUS_T, simCount)};
            // Entries: slots, power supplies, fans, temperature sensors, alarms, SES controllers.
            const size_t targets[6] = {SIZE_MAX, ELEM_HEALTH_PS, ELEM_HEALTH_FAN, ELEM_HEALTH_TEMP,
                                       SIZE_MAX, ELEM_HEALTH_SIM};
            const size_t capacity = (VK_ENCL_STATUS_SIZE - VK_ENCL_STATUS_HDR_SIZE) / 8;
            size_t index = 0;
            for (int type = 0; type < 6; ++type) {
                for (uint32_t i = 0; i < counts[type] && index < capacity; ++i, ++index) {
                    if (targets[type] == SIZE_MAX) continue;
                    FillEnclElemHealth(slot + targets[type],
                                       qvLe32(s, VK_ENCL_STATUS_HDR_SIZE + 8 * index + 4));
                }
            }
        } else {
            DebugLog("GetCtrlHealth: GetEnclStatusFunc failed. Encl deviceId %d may be turned off, rval 0x%x",
                     devId, status);
            // Every element the enclosure list counts is of unknown state.
            auto unknown = [slot](size_t kind, uint8_t count) {
                QV_STORE_FIELD(slot + kind, _VK_ENCL_ELEM_HEALTH_T, unknownCount, count);
            };
            unknown(ELEM_HEALTH_PS, QV_LOAD_FIELD(entry, _QV_ENCL_INFO, numPowerSupplies));
            unknown(ELEM_HEALTH_FAN, QV_LOAD_FIELD(entry, _QV_ENCL_INFO, numFans));
            unknown(ELEM_HEALTH_TEMP, QV_LOAD_FIELD(entry, _QV_ENCL_INFO, numTempSensors));
            unknown(ELEM_HEALTH_SIM, QV_LOAD_FIELD(entry, _QV_ENCL_INFO, numSIMs));
        }
        QV_STORE_FIELD(health, _VK_CTRL_HEALTH_T, enclCount, QV_LOAD_FIELD(health, _VK_CTRL_HEALTH_T, enclCount) + 1);
    }
    return 0;
}

uint32_t GetCtrlHealth(_VK_LIB_CMD_PARAM_T* p) {
    return GetCtrlHealth(p->ctrlId, packetData(p));
}

uint32_t GetSystemHealth(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t* out = packetData(p);
    std::memset(out, 0, SYSTEM_HEALTH_SIZE);
    uint32_t status = 0;
    for (uint32_t pos = 0; pos < SYSTEM_HEALTH_MAX_CTRLS; ++pos) {
        const uint16_t count = QV_LOAD_FIELD(out, _VK_SYSTEM_HEALTH_T, count);
        if (count >= gVKSystem.ctrlCountSnapshot()) break;
        const CVKCtrl* ctrl = gVKSystem.GetCtrlByPosition(static_cast<uint8_t>(pos));
        if (ctrl == nullptr) break;
        status = GetCtrlHealth(ctrl->ctrlId, out + offsetof(_VK_SYSTEM_HEALTH_T, ctrl) + CTRL_HEALTH_SIZE * pos);
        if (status != 0) DebugLog("GetSystemHealth: GetCtrlHealth failed, rval = %X", status);
        QV_STORE_FIELD(out, _VK_SYSTEM_HEALTH_T, count, count + 1);
    }
    return status;
}

uint32_t SelfCheckDiagnostic(_VK_LIB_CMD_PARAM_T* p) {
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(VK_MIN_DIAG_BUFFER_LENGTH, 0);
    } catch (const std::bad_alloc&) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    return SendFwCmd(p->ctrlId, QV_DCMD_CTRL_SELF_CHECK, DIR_NONE, buffer.data(), VK_MIN_DIAG_BUFFER_LENGTH,
                     Mbox().u32(0, paramU32(p)));
}

uint32_t GetAllLDsAllowedOpFunc(uint32_t ctrlId, uint32_t size, uint8_t* record) {
    if (size < ALL_LD_ALLOWED_OPS_SIZE) return VK_ERR_BUFFER_TOO_SMALL;
    if (record == nullptr) return VK_ERR_NULL_POINTER;
    std::memset(record, 0, ALL_LD_ALLOWED_OPS_SIZE);
    std::shared_ptr<const std::vector<uint8_t>> whole;
    uint32_t status = ReadWholeConfigShared(ctrlId, whole);
    if (status != 0) return status;
    const std::vector<uint8_t>& config = *whole;
    std::vector<uint8_t> list(QV_LD_LIST_SIZE, 0);
    status = readLdList(ctrlId, list.data());
    if (status != 0) return status;
    uint8_t rebuild[REBUILD_LIST_BYTES];
    status = GetPDRbldList(config.data(), config.size(), rebuild, sizeof rebuild);
    if (status != 0) return status;
    std::vector<uint8_t> info(CTRL_INFO_SIZE, 0);
    status = readCtrlInfo(ctrlId, info.data());
    if (status != 0) return status;

    const size_t count = ldListCount(list.data());
    LdSharedInputs shared{&config, rebuild, info.data()};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t target = list[8 + QV_LD_LIST_ENTRY * i];
        uint32_t ops = 0;
        qvSetLe32(record, 4 + 8 * i, target);
        status = GetLDAllowedOperFunc(ctrlId, target, &ops, &shared);
        if (status != 0) {
            DebugLog("GetAllLDsAllowedOperation: GetLDAllowedOperFunc failed rval 0x%x", status);
            return status;
        }
        qvSetLe32(record, 8 + 8 * i, ops);
    }
    qvSetLe32(record, 0, static_cast<uint32_t>(count));
    return 0;
}

uint32_t GetAllLDsAllowedOperation(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t* out = packetData(p);
    std::memset(out, 0, ALL_LD_ALLOWED_OPS_SIZE);
    std::vector<uint8_t> list(QV_LD_LIST_SIZE, 0);
    uint32_t status = readLdList(p->ctrlId, list.data());
    if (status != 0) return status;
    std::vector<uint8_t> reply(FW_ALL_LD_OPS_SIZE, 0);
    status = SendFwCmd(p->ctrlId, QV_DCMD_LD_ALL_ALLOWED_OPS, DIR_READ, reply.data(), FW_ALL_LD_OPS_SIZE);
    if (status == 0) {
        const size_t count = ldListCount(list.data());
        for (size_t i = 0; i < count; ++i) {
            const uint8_t target = list[8 + QV_LD_LIST_ENTRY * i];
            qvSetLe32(out, 4 + 8 * i, target);
            qvSetLe32(out, 8 + 8 * i, qvLe32(reply.data(), 8 + 4 * size_t{target}));
        }
        qvSetLe32(out, 0, static_cast<uint32_t>(count));
        DebugLog("GetAllLDsAllowedOperation: completed by FW ");
        return 0;
    }
    DebugLog("GetAllLDsAllowedOperation: VexKit is preparing allowed ops.");
    return GetAllLDsAllowedOpFunc(p->ctrlId, p->dataSize, out);
}

uint32_t GetUnconfigPds(uint32_t ctrlId, uint8_t* out) {
    std::memset(out, 0, VK_PD_LIST_SIZE);
    std::vector<uint8_t> list;
    try {
        list.assign(QV_PD_LIST_BUF_SIZE, 0);
    } catch (const std::bad_alloc&) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    uint32_t status = GetPDListFunc(ctrlId, QV_PD_LIST_BUF_SIZE, list.data());
    if (status != 0) return status;
    const size_t count = pdListCount(list.data(), static_cast<uint32_t>(list.size()));
    uint8_t info[PD_INFO_SIZE];
    uint32_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t devId = pdListDevice(list.data(), static_cast<uint32_t>(i));
        status = readPdInfo(ctrlId, devId, info);
        if (status == 0 && QV_LOAD_FIELD(info, _QV_PD_INFO, scsiDevType) == 0 &&
            QV_LOAD_FIELD(info, _QV_PD_INFO, fwState) == QV_PD_STATE_UNCONFIGURED_GOOD && found < 256) {
            qvSetLe16(out, 4 + 2 * found, devId);
            ++found;
        }
    }
    qvSetLe32(out, 0, found);
    return status;
}

}  // namespace __QVK_VELTOLIB__
