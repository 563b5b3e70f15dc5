// Logical drive commands (class 3) and the logical-drive predicates other commands share.
#include <vector>
#include <memory>

#include "cardlib/commands/CmdLd.h"
#include "cardlib/commands/CmdUtil.h"
#include "cardlib/base/ConfigPass.h"
#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Opcodes.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr int EXPOSE_OP_REMOVE_ONE = 3;

constexpr uint8_t ACTIVE_CC = 0x01;
constexpr uint8_t ACTIVE_BGI = 0x02;
constexpr uint8_t ACTIVE_FGI = 0x04;
constexpr uint8_t ACTIVE_RECON = 0x08;
constexpr uint8_t CTRL_LD_OP_RECON = 0x20;  // _QV_CTRL_INFO::ldOperations: reconstruction supported

uint8_t target(const _VK_LIB_CMD_PARAM_T* p) { return p->devRef.ld.ldTargetId; }

// Mailbox of the commands that address a logical drive by target id and sequence number.
Mbox ldRef(const _VK_LIB_CMD_PARAM_T* p) {
    return Mbox().u8(0, target(p)).u16(2, p->devRef.ld.ldSeqNum);
}

uint32_t ldCmd(const _VK_LIB_CMD_PARAM_T* p, uint32_t opcode, const Mbox& mbox) {
    return SendFwCmd(p->ctrlId, opcode, DIR_NONE, nullptr, 0, mbox);
}

// Calls `fn(array record)` for every array with a non-zero drive count that a span of the
// logical drive `targetId` (span depth not 0) names, in span order.
template <typename Fn>
void forEachArrayOfLd(const ConfigView& cfg, uint8_t targetId, Fn fn) {
    for (size_t i = 0; i < cfg.ldCount(); ++i) {
        const uint8_t* ld = cfg.ld(i);
        if (ConfigView::ldTargetId(ld) != targetId) continue;
        const size_t spans = ConfigView::ldSpanDepth(ld);
        for (size_t s = 0; s < spans; ++s) {
            const uint16_t ref = ConfigView::spanArrayRef(ld, s);
            for (size_t a = 0; a < cfg.arrayCount(); ++a) {
                const uint8_t* arr = cfg.array(a);
                if (ConfigView::arrayRef(arr) == ref && ConfigView::arrayDriveCount(arr) != 0) fn(arr);
            }
        }
    }
}

}  // namespace

uint32_t GetLDInfoFunc(uint32_t ctrlId, uint8_t targetId, _QV_LD_INFO* record) {
    if (record == nullptr) return VK_ERR_NULL_POINTER;
    uint8_t* info = reinterpret_cast<uint8_t*>(record);
    std::memset(info, 0, LD_INFO_SIZE);
    return SendFwCmd(ctrlId, QV_DCMD_LD_GET_INFO, DIR_READ, info, LD_INFO_SIZE, Mbox().u8(0, targetId));
}

uint32_t GetLDProgressFunc(uint32_t ctrlId, uint8_t targetId, uint8_t* progress) {
    return SendFwCmd(ctrlId, QV_DCMD_LD_GET_PROGRESS, DIR_READ, progress, LD_PROGRESS_SIZE, Mbox().u8(0, targetId));
}

uint32_t GetPDInLDFunc(uint32_t ctrlId, uint8_t targetId, uint8_t* out) {
    std::memset(out, 0, PD_IN_LD_SIZE);
    std::vector<uint8_t> config;
    const uint32_t status = ReadWholeConfig(ctrlId, config);
    if (status != 0) return status;
    const ConfigView cfg(config.data(), config.size());
    uint32_t count = 0;
    forEachArrayOfLd(cfg, targetId, [&](const uint8_t* arr) {
        const size_t drives = ConfigView::arrayDriveCount(arr);
        for (size_t k = 0; k < drives && count < MAX_LDS; ++k) {
            qvSetLe16(out, 4 + 2 * count++, ConfigView::slotDeviceId(arr, k));
        }
    });
    qvSetLe32(out, 0, count);
    return count == 0 ? VK_ERR_INVALID_PARAM : 0;
}

bool IsLdRebuildActive(uint8_t targetId, const std::vector<uint8_t>* config, const uint8_t* rebuildList) {
    if (config == nullptr || rebuildList == nullptr || config->empty()) return false;
    if (qvLe16(rebuildList, 0) == 0xFFFF) return false;
    const ConfigView cfg(config->data(), config->size());
    if (cfg.ldCount() == 0) return false;
    bool active = false;
    forEachArrayOfLd(cfg, targetId, [&](const uint8_t* arr) {
        const size_t drives = ConfigView::arrayDriveCount(arr);
        for (size_t k = 0; k < drives && !active; ++k) {
            const uint16_t dev = ConfigView::slotDeviceId(arr, k);
            for (size_t r = 0; r < REBUILD_LIST_BYTES / 2; ++r) {
                const uint16_t id = qvLe16(rebuildList, 2 * r);
                if (id == 0xFFFF) break;
                if (id == dev) {
                    DebugLog("IsLdRebuildActive: array %d, pd deviceId %d", ConfigView::arrayRef(arr), dev);
                    active = true;
                    break;
                }
            }
        }
    });
    return active;
}

bool IsReconPossible(uint32_t ctrlId, uint8_t targetId, const std::vector<uint8_t>* config) {
    std::shared_ptr<const std::vector<uint8_t>> own;
    if (config == nullptr) {
        if (ReadWholeConfigShared(ctrlId, own) != 0) return false;
        config = own.get();
    }
    if (config->size() < QV_CONFIG_HEADER_SIZE) return false;
    if (QV_LOAD_FIELD(config->data(), _QV_CONFIG_DATA, ldCount) >= MAX_LDS) return false;
    const ConfigView cfg(config->data(), config->size());
    bool found = false;
    uint16_t ref = 0;
    for (size_t i = 0; i < cfg.ldCount() && !found; ++i) {
        const uint8_t* ld = cfg.ld(i);
        if (ConfigView::ldTargetId(ld) != targetId || ConfigView::ldSpanDepth(ld) == 0) continue;
        const size_t spans = ConfigView::ldSpanDepth(ld);
        for (size_t s = 0; s < spans && !found; ++s) {
            const uint16_t spanRef = ConfigView::spanArrayRef(ld, s);
            for (size_t a = 0; a < cfg.arrayCount(); ++a) {
                if (ConfigView::arrayRef(cfg.array(a)) == spanRef) {
                    found = true;
                    ref = spanRef;
                    break;
                }
            }
        }
        if (!found) break;  // only the logical drive's own record is looked at
    }
    if (!found) {
        DebugLog("No matching array found");
        return false;
    }
    int numLd = 0;
    for (size_t i = 0; i < cfg.ldCount(); ++i) {
        const uint8_t* ld = cfg.ld(i);
        const size_t spans = ConfigView::ldSpanDepth(ld);
        for (size_t s = 0; s < spans; ++s) {
            if (ConfigView::spanArrayRef(ld, s) == ref) ++numLd;
        }
    }
    DebugLog("GetNumLdInArray: NumLD %d", numLd);
    const bool possible = numLd == 1;
    DebugLog("IsReconPossible: rval %d", possible ? 1 : 0);
    return possible;
}

bool IsReconActiveInCtrl(uint32_t ctrlId, const uint8_t* ldList) {
    // Asked by the allowed-operation computation of every logical drive, and answered from every
    // logical drive's information: within a pass the answer is remembered (as the records it comes
    // from are) until a command may have changed the controller.
    constexpr uint32_t QUESTION_RECON_ACTIVE = 1;
    uint32_t remembered = 0;
    if (ldList == nullptr && PassAnswer(ctrlId, QUESTION_RECON_ACTIVE, remembered)) return remembered != 0;
    const uint64_t generation = ConfigGeneration(ctrlId);
    const bool ownList = ldList == nullptr;
    std::vector<uint8_t> own;
    if (ownList) {
        own.assign(QV_LD_LIST_SIZE, 0);
        if (readLdList(ctrlId, own.data()) != 0) return false;
        ldList = own.data();
    }
    const size_t count = ldListCount(ldList);
    uint8_t info[LD_INFO_SIZE];
    bool active = false;
    for (size_t i = 0; i < count && !active; ++i) {
        if (readLdInfo(ctrlId, ldListTarget(ldList, static_cast<uint32_t>(i)), info) != 0) return false;
        active = (QV_LOAD_FIELD(info, _QV_LD_INFO, activeBits) & ACTIVE_RECON) != 0;
    }
    if (ownList) KeepPassAnswer(ctrlId, QUESTION_RECON_ACTIVE, active ? 1 : 0, generation);
    return active;
}

int iSSCDCheck(uint32_t targetId, uint32_t ctrlId) {
    if (targetId > 0xFF) return 0;  // target ids are one byte
    std::vector<uint8_t> config;
    if (ReadWholeConfig(ctrlId, config) != 0) return 0;
    const ConfigView cfg(config.data(), config.size());
    for (size_t i = 0; i < cfg.ldCount(); ++i) {
        const uint8_t* ld = cfg.ld(i);
        if (ConfigView::ldTargetId(ld) == targetId) return QV_LOAD_FIELD(ld, _QV_LD_CONFIG, sscdType) != 0 ? 1 : 0;
    }
    return 0;
}

uint32_t GetLDAllowedOperFunc(uint32_t ctrlId, uint8_t targetId, uint32_t* ops,
                              const LdSharedInputs* shared) {
    if (ops == nullptr) return VK_ERR_NULL_POINTER;
    const std::vector<uint8_t>* config = shared != nullptr ? shared->config : nullptr;
    const uint8_t* rebuild = shared != nullptr ? shared->rebuildList : nullptr;
    const uint8_t* ctrlInfo = shared != nullptr ? shared->ctrlInfo : nullptr;
    std::shared_ptr<const std::vector<uint8_t>> ownConfig;
    uint8_t ownRebuild[REBUILD_LIST_BYTES];
    std::vector<uint8_t> ownInfo;
    if (config == nullptr) {
        const uint32_t status = ReadWholeConfigShared(ctrlId, ownConfig);
        if (status != 0) return status;
        config = ownConfig.get();
    }
    if (rebuild == nullptr) {
        GetPDRbldList(config->data(), config->size(), ownRebuild, sizeof ownRebuild);
        rebuild = ownRebuild;
    }
    if (ctrlInfo == nullptr) {
        ownInfo.assign(CTRL_INFO_SIZE, 0);
        const uint32_t status = readCtrlInfo(ctrlId, ownInfo.data());
        if (status != 0) return status;
        ctrlInfo = ownInfo.data();
    }
    const bool rebuildActive = IsLdRebuildActive(targetId, config, rebuild);

    uint8_t info[LD_INFO_SIZE];
    const uint32_t status = readLdInfo(ctrlId, targetId, info);
    if (status != 0) return status;
    const uint8_t active = QV_LOAD_FIELD(info, _QV_LD_INFO, activeBits);
    const uint8_t state = ConfigView::ldState(info);
    const bool none = (active & (ACTIVE_CC | ACTIVE_BGI | ACTIVE_FGI | ACTIVE_RECON)) == 0;
    auto assign = [](uint32_t& set, uint32_t bit, bool on) { set = on ? (set | bit) : (set & ~bit); };
    uint32_t bits = *ops;
    assign(bits, LD_OP_CANCEL_CC, (active & (ACTIVE_CC | ACTIVE_BGI)) != 0);
    assign(bits, LD_OP_CANCEL_INIT, (active & ACTIVE_FGI) != 0);
    assign(bits, LD_OP_START_INIT, none && state == QV_LD_STATE_OPTIMAL);
    assign(bits, LD_OP_START_CC,
           none && (state == QV_LD_STATE_OPTIMAL || state == QV_LD_STATE_PARTIALLY_DEGRADED) &&
               ConfigView::ldRaidLevel(info) != 0);
    assign(bits, LD_OP_DELETE, (active & ACTIVE_FGI) == 0);
    if ((QV_LOAD_FIELD(ctrlInfo, _QV_CTRL_INFO, ldOperations) & CTRL_LD_OP_RECON) != 0) {
        assign(bits, LD_OP_START_RECON,
               none && state != QV_LD_STATE_OFFLINE && ConfigView::ldSpanDepth(info) <= 1 && !rebuildActive &&
                   !IsReconActiveInCtrl(ctrlId, nullptr) && IsReconPossible(ctrlId, targetId, nullptr));
    }
    *ops = bits;
    return 0;
}

uint32_t GetLDInfo(_VK_LIB_CMD_PARAM_T* p) {
    return readLdInfo(p->ctrlId, target(p), packetData(p));
}

uint32_t GetLDProperties(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_LD_GET_PROPERTIES, DIR_READ, p->pData, p->dataSize, Mbox().u8(0, target(p)));
}

uint32_t SetLDProperties(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_LD_SET_PROPERTIES, DIR_WRITE, p->pData, p->dataSize, ldRef(p));
}

uint32_t DeleteLD(_VK_LIB_CMD_PARAM_T* p) {
    // The operating system lets go of the disk first; when the firmware then refuses the
    // delete, the disk is given back so that it does not vanish from a host still using it.
    WithdrawnLds withdrawn;
    WithdrawLdsFromOs(p->ctrlId, target(p), EXPOSE_OP_REMOVE_ONE, &withdrawn);
    const uint32_t status = ldCmd(p, QV_DCMD_LD_DELETE, ldRef(p));
    if (status != 0) RestoreWithdrawnLds(withdrawn);
    return status;
}

uint32_t StartLocateLD(_VK_LIB_CMD_PARAM_T* p) {
    return ldCmd(p, QV_DCMD_LD_LOCATE_START, Mbox().u8(0, target(p)).u16(2, paramByte(p, 0)));
}
uint32_t StopLocateLD(_VK_LIB_CMD_PARAM_T* p) { return ldCmd(p, QV_DCMD_LD_LOCATE_STOP, Mbox().u8(0, target(p))); }
uint32_t StartCC(_VK_LIB_CMD_PARAM_T* p) { return ldCmd(p, QV_DCMD_LD_CC_START, ldRef(p)); }
uint32_t CancelCC(_VK_LIB_CMD_PARAM_T* p) { return ldCmd(p, QV_DCMD_LD_CC_STOP, ldRef(p)); }

uint32_t GetLDProgress(_VK_LIB_CMD_PARAM_T* p) {
    return GetLDProgressFunc(p->ctrlId, target(p), packetData(p));
}

uint32_t StartInit(_VK_LIB_CMD_PARAM_T* p) {
    return ldCmd(p, QV_DCMD_LD_INIT_START, ldRef(p).u8(4, paramByte(p, 0)));
}
uint32_t CancelInit(_VK_LIB_CMD_PARAM_T* p) { return ldCmd(p, QV_DCMD_LD_INIT_STOP, ldRef(p)); }

uint32_t GetPDInLD(_VK_LIB_CMD_PARAM_T* p) {
    return GetPDInLDFunc(p->ctrlId, target(p), packetData(p));
}

uint32_t StartRecon(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_LD_RECON_START, DIR_WRITE, p->pData, p->dataSize, ldRef(p));
}

uint32_t GetReconInfo(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_LD_RECON_INFO, DIR_READ, p->pData, p->dataSize, Mbox().u8(0, target(p)));
}

uint32_t GetLDAllowedOperation(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t* out = packetData(p);
    std::memset(out, 0, 4);
    const uint32_t status = SendFwCmd(p->ctrlId, QV_DCMD_LD_ALLOWED_OPS, DIR_READ, out, 4, Mbox().u8(0, target(p)));
    if (status == 0) {
        DebugLog("GetLDAllowedOperation: Exit (LDAllowedOpsFW), ctrlId = %d, AllowedOpsFWValue = %X",
                 p->ctrlId, qvLe32(out, 0));
        return 0;
    }
    if (status == FW_STATUS_NOT_SUPPORTED) return status;
    DebugLog("GetLDAllowedOperation: LDAllowedOpsFW Failed. VexKit generating allowed Ops.");
    uint32_t ops = qvLe32(out, 0);
    const uint32_t rval = GetLDAllowedOperFunc(p->ctrlId, target(p), &ops, nullptr);
    qvSetLe32(out, 0, ops);
    return rval;
}

}  // namespace __QVK_VELTOLIB__
