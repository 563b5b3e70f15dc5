#include "cardlib/commands/CmdUtil.h"

#include <new>

#include "cardlib/base/ConfigPass.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/transport/VkTransport.h"

namespace __QVK_VELTOLIB__ {

uint32_t SendFwCmd(uint32_t ctrlId, uint32_t opcode, uint8_t flags, void* data, uint32_t length,
                   const Mbox& mbox, uint32_t* outLen) {
    _VK_DCMD_INPUT_T dcmd;
    std::memset(&dcmd, 0, sizeof dcmd);
    dcmd.dataTransferlength = length;
    dcmd.opcode = opcode;
    dcmd.flags = flags;
    std::memcpy(dcmd.mbox, mbox.b, sizeof mbox.b);
    dcmd.pData = data;
    const uint32_t status = SendDCMD(ctrlId, &dcmd);
    if (outLen != nullptr) *outLen = dcmd.dataTransferlength;
    return status;
}

ConfigView::ConfigView(const uint8_t* data, size_t length) : m_data(data) {
    if (data == nullptr || length < QV_CONFIG_HEADER_SIZE) return;
    const size_t arrays = QV_LOAD_FIELD(data, _QV_CONFIG_DATA, arrayCount);
    const size_t lds = QV_LOAD_FIELD(data, _QV_CONFIG_DATA, ldCount);
    const size_t spares = QV_LOAD_FIELD(data, _QV_CONFIG_DATA, spareCount);
    const size_t arraySize = QV_LOAD_FIELD(data, _QV_CONFIG_DATA, arraySize);
    const size_t ldSize = QV_LOAD_FIELD(data, _QV_CONFIG_DATA, ldSize);
    m_spareStride = QV_LOAD_FIELD(data, _QV_CONFIG_DATA, spareSize);

    const size_t room = length - QV_CONFIG_HEADER_SIZE;
    m_arrayCount = arrays < room / QV_CONFIG_ARRAY_STRIDE ? arrays : room / QV_CONFIG_ARRAY_STRIDE;
    // The logical-drive records follow every array the header announces; when those do not all
    // fit, neither does any logical-drive record.
    m_ldStart = QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * arrays;
    if (m_ldStart <= length) {
        const size_t fit = (length - m_ldStart) / QV_CONFIG_LD_STRIDE;
        m_ldCount = lds < fit ? lds : fit;
    }
    // Spare records are found with the header's record sizes; each must hold a whole 40-byte
    // spare record inside the buffer.
    m_spareStart = QV_CONFIG_HEADER_SIZE + arraySize * arrays + ldSize * lds;
    for (size_t i = 0; i < spares; ++i) {
        const size_t start = m_spareStart + m_spareStride * i;
        if (start > length || length - start < QV_CONFIG_SPARE_STRIDE) break;
        m_spareCount = i + 1;
        if (m_spareStride == 0) {  // every record at the same place: one is enough
            break;
        }
    }
}

namespace {

// Bytes a whole read of a configuration of `size` bytes asks for: a header-only configuration is
// 32 bytes, and the read needs at least 16.
uint32_t wholeReadLength(uint32_t size) { return size < QV_CONFIG_HEADER_SIZE ? QV_CONFIG_HEADER_SIZE : size; }

}  // namespace

uint32_t ReadWholeConfigShared(uint32_t ctrlId, std::shared_ptr<const std::vector<uint8_t>>& config) {
    config.reset();
    _VK_DCMD_INPUT_T probe{};
    probe.opcode = QV_DCMD_CFG_READ;
    PrepareMbox(ctrlId, &probe);
    std::shared_ptr<const std::vector<uint8_t>> kept = SharePassConfig(ctrlId, probe.mbox, &wholeReadLength);
    if (kept && kept->size() <= CFG_MAX_SIZE) {
        config = std::move(kept);
        return VK_SUCCESS;
    }
    try {
        auto own = std::make_shared<std::vector<uint8_t>>();
        const uint32_t status = ReadWholeConfig(ctrlId, *own);
        if (status == 0) config = std::move(own);
        return status;
    } catch (const std::bad_alloc&) {
        return VK_ERR_OUT_OF_MEMORY;
    }
}

uint32_t ReadWholeConfig(uint32_t ctrlId, std::vector<uint8_t>& config) {
    config.clear();
    // The configuration the caller's pass has read already, as the two reads below would give it.
    _VK_DCMD_INPUT_T probe{};
    probe.opcode = QV_DCMD_CFG_READ;
    PrepareMbox(ctrlId, &probe);
    if (CopyPassConfig(ctrlId, probe.mbox, config, &wholeReadLength)) {
        if (config.size() <= CFG_MAX_SIZE) return VK_SUCCESS;
        config.clear();
    }
    uint32_t size = 0;
    uint32_t status = GetConfigSize(ctrlId, &size);
    if (status != 0) return status;
    if (size > CFG_MAX_SIZE) {
        DebugLog("ReadWholeConfig: configuration size %u refused", size);
        return VK_ERR_OUT_OF_MEMORY;
    }
    const uint32_t length = wholeReadLength(size);
    try {
        config.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    status = GetConfig(ctrlId, length, config.data());
    if (status != 0) config.clear();
    return status;
}

}  // namespace __QVK_VELTOLIB__
