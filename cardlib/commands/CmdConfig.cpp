// Configuration commands (class 4): reading, adding and clearing the configuration, foreign
// configurations, array resizing, the computed array information with its free segments and
// the allowed configuration operations.
#include <algorithm>
#include <new>
#include <memory>
#include <vector>

#include "cardlib/commands/CmdConfig.h"
#include "cardlib/commands/CmdUtil.h"
#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Opcodes.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr int EXPOSE_OP_ADD = 1;
constexpr int EXPOSE_OP_REMOVE_ALL = 2;

constexpr uint64_t MIN_FREE_SEGMENT_BLOCKS = 2048;

struct SpanEntry {
    uint8_t targetId;
    uint8_t raidLevel;
    uint64_t start;
    uint64_t blocks;
};

uint32_t foreignRead(_VK_LIB_CMD_PARAM_T* p, uint32_t opcode) {
    return SendFwCmd(p->ctrlId, opcode, DIR_READ, p->pData, p->dataSize,
                     Mbox().u8(0, p->devRef.foreign.configGuidIndex));
}

}  // namespace

uint32_t GetConfigSize(uint32_t ctrlId, uint32_t* size) {
    uint8_t probe[QV_CONFIG_PROBE_SIZE] = {};
    const uint32_t status = SendFwCmd(ctrlId, QV_DCMD_CFG_READ, DIR_READ, probe, sizeof probe);
    if (size != nullptr) *size = QV_LOAD_FIELD(probe, _QV_CONFIG_DATA, size);
    return status;
}

uint32_t GetConfig(uint32_t ctrlId, uint32_t size, uint8_t* buffer) {
    return SendFwCmd(ctrlId, QV_DCMD_CFG_READ, DIR_READ, buffer, size);
}

uint32_t GetPDRbldList(const uint8_t* config, size_t configLength, uint8_t* list, size_t listBytes) {
    if (config == nullptr || list == nullptr) return VK_ERR_NULL_POINTER;
    std::memset(list, 0xFF, listBytes);
    const ConfigView cfg(config, configLength);
    size_t n = 0;
    for (size_t a = 0; a < cfg.arrayCount(); ++a) {
        const uint8_t* arr = cfg.array(a);
        const size_t drives = ConfigView::arrayDriveCount(arr);
        for (size_t k = 0; k < drives; ++k) {
            if (ConfigView::slotState(arr, k) != QV_PD_STATE_REBUILD) continue;
            const uint16_t dev = ConfigView::slotDeviceId(arr, k);
            DebugLog("GetPDRbldList: pd %d rebuilding", dev);
            // One entry stays the 0xFFFF end marker.
            if (2 * (n + 1) < listBytes) qvSetLe16(list, 2 * n++, dev);
        }
    }
    return 0;
}

void ComputeArrayInfo(const uint8_t* config, size_t length, uint16_t arrayRef, uint8_t maxLdsPerArray, uint8_t* info) {
    const ConfigView cfg(config, length);

    const uint8_t* array = nullptr;
    for (size_t a = 0; a < cfg.arrayCount(); ++a) {
        if (ConfigView::arrayRef(cfg.array(a)) == arrayRef) {
            array = cfg.array(a);
            std::memcpy(info, array, QV_CONFIG_ARRAY_STRIDE);
            break;
        }
    }
    const uint64_t drives = array != nullptr ? ConfigView::arrayDriveCount(array) : 0;
    const uint64_t usable = array != nullptr ? ConfigView::arrayUsableBlocks(array) : 0;
    const uint64_t total = drives * usable;
    qvSetLe64(info, AI_TOTAL_BLOCKS, total);

    std::vector<SpanEntry> spans;
    uint64_t used = 0;
    uint64_t stripe = 0;
    for (size_t i = 0; i < cfg.ldCount(); ++i) {
        const uint8_t* ld = cfg.ld(i);
        const size_t depth = ConfigView::ldSpanDepth(ld);
        for (size_t s = 0; s < depth; ++s) {
            if (ConfigView::spanArrayRef(ld, s) != arrayRef) continue;
            used += drives * ConfigView::spanBlocks(ld, s);
            // The span table holds 256 entries; spans beyond it are counted but not listed.
            if (spans.size() < AI_SPAN_MAX) {
                spans.push_back({ConfigView::ldTargetId(ld), ConfigView::ldRaidLevel(ld),
                                 ConfigView::spanStart(ld, s), ConfigView::spanBlocks(ld, s)});
            }
            const uint8_t code = ConfigView::ldStripeCode(ld);
            stripe = code < 64 ? (uint64_t{1} << code) : 0;
            break;  // later spans of the same logical drive on this array are not looked at
        }
    }
    qvSetLe64(info, AI_USED_BLOCKS, used);

    const uint8_t maxLds = maxLdsPerArray;
    auto writeSpans = [&]() {
        qvSetLe32(info, AI_SPAN_COUNT, static_cast<uint32_t>(spans.size()));
        for (size_t i = 0; i < spans.size(); ++i) {
            uint8_t* e = info + AI_SPANS + sizeof(_VK_ARRAY_SPAN_T) * i;
            QV_STORE_FIELD(e, _VK_ARRAY_SPAN_T, targetId, spans[i].targetId);
            QV_STORE_FIELD(e, _VK_ARRAY_SPAN_T, raidLevel, spans[i].raidLevel);
            QV_STORE_FIELD(e, _VK_ARRAY_SPAN_T, startBlock, spans[i].start);
            QV_STORE_FIELD(e, _VK_ARRAY_SPAN_T, numBlocks, spans[i].blocks);
        }
    };
    if (total <= used || spans.size() >= maxLds) {
        writeSpans();
        return;
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const SpanEntry& a, const SpanEntry& b) { return a.start < b.start; });
    writeSpans();

    uint32_t freeCount = 0;
    auto record = [&](uint64_t start, uint64_t blocks) {
        uint8_t* e = info + AI_FREE_INFO + sizeof(_VK_FREE_SEGMENT_T) * freeCount;
        QV_STORE_FIELD(e, _VK_FREE_SEGMENT_T, startBlock, start);
        QV_STORE_FIELD(e, _VK_FREE_SEGMENT_T, numBlocks, blocks);
        ++freeCount;
    };
    uint64_t position = 0;
    for (const SpanEntry& span : spans) {
        if (freeCount >= AI_FREE_MAX) break;
        if (span.start > position) {
            uint64_t gap = span.start - position;
            if (stripe != 0 && gap % stripe != 0) gap -= gap % stripe;
            if (gap >= MIN_FREE_SEGMENT_BLOCKS) record(position, gap);
        }
        position = span.start + span.blocks;
    }
    if (usable > position && freeCount < AI_FREE_MAX) record(position, usable - position);
    qvSetLe32(info, AI_FREE_COUNT, freeCount);
}

uint32_t GetArrayInfoFunc(uint32_t ctrlId, uint16_t arrayRef, uint8_t* info) {
    std::shared_ptr<const std::vector<uint8_t>> shared;
    const uint32_t status = ReadWholeConfigShared(ctrlId, shared);
    if (status != 0) return status;
    const std::vector<uint8_t>& config = *shared;
    std::vector<uint8_t> ctrlInfo(CTRL_INFO_SIZE, 0);
    const uint8_t maxLds = readCtrlInfo(ctrlId, ctrlInfo.data()) == 0
                               ? QV_LOAD_FIELD(ctrlInfo.data(), _QV_CTRL_INFO, maxLdsPerArray)
                               : QV_DEFAULT_MAX_LDS_PER_ARRAY;
    ComputeArrayInfo(config.data(), config.size(), arrayRef, maxLds, info);
    return 0;
}

uint32_t IsSpaceAvailableInArrays(uint32_t ctrlId, int* found) {
    *found = 0;
    std::shared_ptr<const std::vector<uint8_t>> config;
    uint32_t status = ReadWholeConfigShared(ctrlId, config);
    if (status != 0) return status;
    const ConfigView cfg(config->data(), config->size());
    std::vector<uint8_t> info(ARRAY_INFO_SIZE, 0);
    for (size_t a = 0; a < cfg.arrayCount(); ++a) {
        const uint16_t ref = ConfigView::arrayRef(cfg.array(a));
        std::fill(info.begin(), info.end(), 0);
        status = GetArrayInfoFunc(ctrlId, ref, info.data());
        if (status == 0 && qvLe32(info.data(), AI_FREE_COUNT) != 0) {
            *found = 1;
            DebugLog("IsSpaceAvailableInArrays: free space found on array %d, *pRet %d", ref, *found);
            break;
        }
    }
    return status;
}

uint32_t ReadConfig(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_CFG_READ, DIR_READ, p->pData, p->dataSize);
}

uint32_t AddConfig(_VK_LIB_CMD_PARAM_T* p) {
    const uint32_t status = SendFwCmd(p->ctrlId, QV_DCMD_CFG_ADD, DIR_WRITE, p->pData, p->dataSize);
    if (status != 0) return status;
    return ExposeLdsToOs(p->ctrlId, 0, EXPOSE_OP_ADD);
}

uint32_t ClearConfig(_VK_LIB_CMD_PARAM_T* p) {
    // As for a single delete: disks withdrawn for a clear the firmware refuses are given back.
    WithdrawnLds withdrawn;
    WithdrawLdsFromOs(p->ctrlId, 0, EXPOSE_OP_REMOVE_ALL, &withdrawn);
    const uint32_t status = SendFwCmd(p->ctrlId, QV_DCMD_CFG_CLEAR, DIR_NONE, nullptr, 0);
    if (status != 0) RestoreWithdrawnLds(withdrawn);
    return status;
}

uint32_t ScanForeignConfig(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_CFG_FOREIGN_SCAN, DIR_READ, p->pData, p->dataSize);
}

uint32_t ReadForeignConfig(_VK_LIB_CMD_PARAM_T* p) { return foreignRead(p, QV_DCMD_CFG_FOREIGN_READ); }
uint32_t ReadConfigAfterImport(_VK_LIB_CMD_PARAM_T* p) { return foreignRead(p, QV_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT); }

uint32_t ImportForeignConfig(_VK_LIB_CMD_PARAM_T* p) {
    uint32_t status = SendFwCmd(p->ctrlId, QV_DCMD_CFG_FOREIGN_IMPORT, DIR_NONE, nullptr, 0,
                                Mbox().u8(0, p->devRef.foreign.configGuidIndex));
    if (status != 0) return status;
    std::vector<uint8_t> list(QV_LD_LIST_SIZE, 0);
    status = readLdList(p->ctrlId, list.data());
    if (status != 0) {
        DebugLog("ImportForeignConfig: GetLDListFunc failed!! rval 0x%X", status);
        return status;
    }
    if (QV_LOAD_FIELD(list.data(), _QV_LD_LIST, count) == 0) {
        DebugLog("ImportForeignConfig: No config exists!!");
        return 0;
    }
    return ExposeLdsToOs(p->ctrlId, 0, EXPOSE_OP_ADD);
}

uint32_t ClearForeignConfig(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_CFG_FOREIGN_CLEAR, DIR_NONE, nullptr, 0,
                     Mbox().u8(0, p->devRef.foreign.configGuidIndex));
}

uint32_t GetArrayInfo(_VK_LIB_CMD_PARAM_T* p) {
    std::memset(p->pData, 0, ARRAY_INFO_SIZE);
    return GetArrayInfoFunc(p->ctrlId, p->devRef.array.arrayRef, packetData(p));
}

uint32_t GetConfigAllowedOperation(_VK_LIB_CMD_PARAM_T* p) {
    uint8_t* out = packetData(p);
    std::memset(out, 0, 4);
    uint32_t status = SendFwCmd(p->ctrlId, QV_DCMD_CFG_ALLOWED_OPS, DIR_READ, out, p->dataSize);
    if (status == 0) {
        DebugLog("GetConfigAllowedOperation: ConfigAllowedOps : %X", qvLe32(out, 0));
        return 0;
    }
    DebugLog("GetConfigAllowedOperation: Not supported in FW, VexKit generating ConfigAllowedOps ");
    uint32_t ops = 0;
    qvSetLe32(out, 0, ops);
    std::vector<uint8_t> list(QV_LD_LIST_SIZE, 0);
    status = readLdList(p->ctrlId, list.data());
    if (status != 0) return status;
    const bool reconActive = IsReconActiveInCtrl(p->ctrlId, nullptr);
    const uint32_t count = QV_LOAD_FIELD(list.data(), _QV_LD_LIST, count);
    if (count != 0) ops |= CFG_OP_HAS_LD;
    if (count < MAX_LDS && !reconActive) {
        uint8_t unconfigured[VK_PD_LIST_SIZE];
        status = GetUnconfigPds(p->ctrlId, unconfigured);
        if (status != 0) {
            qvSetLe32(out, 0, ops);
            return status;
        }
        if (qvLe32(unconfigured, 0) != 0) {
            ops |= CFG_OP_ADD_CONFIG;
        } else {
            int found = 0;
            status = IsSpaceAvailableInArrays(p->ctrlId, &found);
            if (status != 0) {
                qvSetLe32(out, 0, ops);
                return status;
            }
            if (found != 0) ops |= CFG_OP_ADD_CONFIG;
        }
    }
    qvSetLe32(out, 0, ops);
    DebugLog("GetConfigAllowedOperation: pAllowedOp->addConfig %d", (ops & CFG_OP_ADD_CONFIG) != 0 ? 1 : 0);
    return 0;
}

uint32_t ResizeArray(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_CFG_ARRAY_RESIZE, DIR_WRITE, p->pData, p->dataSize);
}

}  // namespace __QVK_VELTOLIB__
