// Controller-line direct firmware commands: cache, manufacturing data, personality, firmware
// clock, TTY log, pinned cache, configuration and logical-drive clears, protection information,
// copyback abort, link speed, broken mirrors and hot spares. Each fills one _VK_DCMD_INPUT_T and
// sends it as library command 6/3.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/UtilDtype.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacades.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;

namespace {

// The TTY log read: u32 offset, u32 byte count, then at most TTY_DATA bytes.
constexpr uint32_t TTY_BUFFER = 32768;
constexpr uint32_t TTY_HEAD = 8;
constexpr uint32_t TTY_DATA = TTY_BUFFER - TTY_HEAD;

// Byte 1956 bit 0 of the controller information: protection information supported. Byte 371
// bit 2 of the logical-drive information: it may be switched off.
constexpr uint8_t CTRL_PI_SUPPORTED = 0x01;
constexpr uint8_t LD_PI_CHANGE_ALLOWED = 0x04;

// Spare record flags.
constexpr uint8_t SPARE_DEDICATED = 0x01;
constexpr uint8_t SPARE_REVERTIBLE = 0x02;
constexpr uint8_t SPARE_ENCLOSURE_AFFINITY = 0x04;
// Controller properties byte 32 bit 0: spares are not revertible.
constexpr uint8_t PROP_NO_REVERTIBLE_SPARES = 0x01;
constexpr uint32_t SPARE_NOT_COMMON_VD = 109;

constexpr uint32_t LINE_REFUSED = 0xFFFFFFFF;
constexpr uint32_t LINE_INVALID_PARAMETER = 3;
constexpr uint32_t LINE_PI_NOT_ALLOWED = 4;

// A zeroed direct command; with data, the direction and the buffer's length.
_VK_DCMD_INPUT_T lineCommand(uint32_t opcode, uint8_t direction = 0, void* data = nullptr, uint32_t length = 0) {
    _VK_DCMD_INPUT_T input;
    std::memset(&input, 0, sizeof input);
    input.opcode = opcode;
    input.flags = direction;
    input.dataTransferlength = length;
    input.pData = data;
    return input;
}

// Reads a record from the controller: the record zeroed, the command sent into it.
template <class Record>
uint32_t lineRead(VexKitFacadeQV& facade, uint32_t ctrlId, uint32_t opcode, Record& record) {
    std::memset(&record, 0, sizeof record);
    _VK_DCMD_INPUT_T input = lineCommand(opcode, VK_DIR_FROM_DEVICE, &record, sizeof record);
    return facade.fireDCMDPassthru(ctrlId, input);
}

// The logical-drive reference in mailbox bytes 0 to 3: target id, 0, sequence number.
void putLdReference(_VK_DCMD_INPUT_T& input, uint8_t targetId, uint16_t sequence) {
    input.mbox[0] = targetId;
    input.mbox[1] = 0;
    qvSetLe16(input.mbox, 2, sequence);
}

std::string lineFailedRead(char const* what, uint32_t status) {
    std::stringstream text;
    text << what << " failed : returnValue = 0x" << std::hex << status;
    return fwk::utl::UtilDtype::stringStreamToString(text);
}

// Traces of a failed mirror command, by firmware status: the rejoin's texts carry no logger name.
char const* mirrorText(uint32_t status, bool view) {
    switch (status) {
    case VK_ERR_INVALID_CTRL: return view ? "%s ViewMirror: Invalid controller\n" : "MirrorJoin: Invalid controller\n";
    case 3: return view ? "%s ViewMirror: Invalid Parameter \n" : "MirrorJoin: Invalid Parameter \n";
    case 12: return view ? "%s ViewMirror: targetId is invalid\n" : "MirrorJoin: targetId is invalid\n";
    case 4:
        return view ? "%s ViewMirror: sequence number is out of sync\n" : "MirrorJoin: sequence number is out of sync\n";
    case 30:
        return view ? "%s ViewMirror: LD raid level doesn't support break mirror\n"
                    : "MirrorJoin: LD raid level doesn't support break mirror\n";
    case 50: return view ? "%s ViewMirror: LD mirror is not broken\n" : "MirrorJoin: LD mirror is not broken\n";
    case 51: return view ? "%s ViewMirror: LD/array is offline\n" : "MirrorJoin: LD/array is offline\n";
    default: return nullptr;
    }
}

void traceMirror(char const* loggerName, uint32_t status, bool view) {
    if (status == 0) return;
    if (char const* text = mirrorText(status, view)) {
        if (view)
            env::Trace::traceErrorFormat(text, loggerName);
        else
            env::Trace::traceErrorFormat("%s", text);
    } else if (view) {
        env::Trace::traceErrorFormat("%s ViewMirror: ProcessLibCommandCall failed; rval = 0x%X\n", loggerName, status);
    } else {
        env::Trace::traceErrorFormat("MirrorJoin: ProcessLibCommandCall failed; returnValue = 0x%X\n", status);
    }
}

// Speed of a link in Gb/s -> the firmware's code; -1 for a speed it has none for.
int linkSpeedCode(uint32_t speed) {
    switch (speed) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    case 6: return 4;
    case 12: return 8;
    default: return -1;
    }
}

}  // namespace

uint32_t VexKitFacadeQV::fireDCMDPassthru(uint32_t ctrlId, _VK_DCMD_INPUT_T& input) {
    env::FunctionLogger fl("VexKitFacadeQV::fireDCMDPassthru");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PASSTHRU_DCMD, ctrlId, &input, sizeof input, false);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacadeQV::getFirmwareTimeSeconds(uint32_t ctrlId, uint32_t& seconds) {
    env::FunctionLogger fl("VexKitFacadeQV::getFirmwareTimeSeconds");
    return lineRead(*this, ctrlId, QV_DCMD_CTRL_FIRMWARE_TIME, seconds);
}

uint32_t VexKitFacadeQV::flushCache(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacadeQV::flushCache");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_CTRL_FLUSH_CACHE);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) {
    env::FunctionLogger fl("VexKitFacadeQV::getMFCDefaultsFunc");
    return lineRead(*this, ctrlId, QV_DCMD_CTRL_MFC_DEFAULTS, defaults);
}

uint32_t VexKitFacadeQV::getMFCManufacturingInfo(uint32_t ctrlId, _QV_MFC_MFG& info) {
    env::FunctionLogger fl("VexKitFacadeQV::getMFCManufacturingInfo");
    return lineRead(*this, ctrlId, QV_DCMD_CTRL_MFC_MFG, info);
}

uint32_t VexKitFacadeQV::getPersonalityMode(uint32_t ctrlId, _QV_CTRL_PERSONALITY_INFO& info) {
    env::FunctionLogger fl("VexKitFacadeQV::getPersonalityMode");
    return lineRead(*this, ctrlId, QV_DCMD_CTRL_PERSONALITY, info);
}

uint32_t VexKitFacadeQV::getTTYLog(uint32_t ctrlId, std::string& log) {
    env::FunctionLogger fl("VexKitFacadeQV::getTTYLog");
    log.clear();
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[TTY_BUFFER]());
    QVK_VERIFY(buffer != nullptr, fl.name(), "memory allocation failed for ttyLogData, bytes 32768");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_CTRL_TTY_READ, VK_DIR_FROM_DEVICE, buffer.get(), TTY_BUFFER);
    uint32_t offset = 0;
    uint16_t round = 0;
    uint32_t status = 0;
    uint32_t taken = 0;
    do {
        qvSetLe32(input.mbox, 0, offset);
        status = fireDCMDPassthru(ctrlId, input);
        if (status != 0) break;
        ++round;
        uint32_t const chunkOffset = qvLe32(buffer.get(), 0);
        uint32_t const count = qvLe32(buffer.get(), 4);
        env::Trace::traceDebugFormat("%s - loop: %u, dataTransferLength: %u, actualOffset: %u, actualByteCount: %u",
                                     fl.name(), static_cast<unsigned>(round), input.dataTransferlength, chunkOffset,
                                     count);
        // A count beyond the buffer's data area is taken as far as the buffer holds; the next
        // round reads on from there, so nothing is read past the buffer and nothing is lost.
        taken = count < TTY_DATA ? count : TTY_DATA;
        if (count > TTY_DATA)
            env::Trace::traceErrorFormat("%s - byte count %u beyond the %u bytes a read holds, taking %u", fl.name(),
                                         count, TTY_DATA, TTY_DATA);
        if (taken != 0) {
            char const* text = reinterpret_cast<char const*>(buffer.get() + TTY_HEAD);
            log.append(text, strnlen(text, taken));
            // The mailbox offset is 32 bits wide: a log that claims more cannot be addressed.
            if (offset > UINT32_MAX - taken) {
                env::Trace::traceErrorFormat("%s - TTY log longer than a 32-bit offset reaches", fl.name());
                break;
            }
            offset += taken;
        }
        input.dataTransferlength = TTY_BUFFER;
        std::memset(buffer.get(), 0, TTY_BUFFER);
    } while (taken >= TTY_DATA);
    return status;
}

uint32_t VexKitFacadeQV::clearTTYLog(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacadeQV::clearTTYLog");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_CTRL_TTY_CLEAR);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::getPinnedCacheList(uint32_t ctrlId, uint64_t& list) {
    env::FunctionLogger fl("VexKitFacadeQV::getPinnedCacheList");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_PINNED_LIST, VK_DIR_FROM_DEVICE, &list, sizeof list);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::clearPinnedCache(uint32_t ctrlId, uint32_t mode, uint32_t targetId) {
    env::FunctionLogger fl("VexKitFacadeQV::clearPinnedCache");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_PINNED_CLEAR);
    switch (mode) {
    case 0: input.mbox[0] = 0xFF; input.mbox[1] = 1; break;
    case 1: input.mbox[0] = 0xFF; input.mbox[1] = 0; break;
    case 2: input.mbox[0] = static_cast<uint8_t>(targetId); input.mbox[1] = 1; break;
    default: break;
    }
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::clearCurrentAccessPolicy(uint32_t ctrlId, uint32_t targetId) {
    env::FunctionLogger fl("VexKitFacadeQV::clearCurrentAccessPolicy");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_ACCESS_POLICY_CLEAR);
    input.mbox[0] = static_cast<uint8_t>(targetId);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::clearConfiguration(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacade::clearConfiguration");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_CFG_CLEAR);
    input.mbox[0] = 1;
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::sendWithLdReference(uint32_t ctrlId, uint8_t targetId, _VK_DCMD_INPUT_T& input,
                                             char const* loggerName, char const* readName) {
    uint16_t sequence = 0;
    uint32_t const status = getLDSequenceNumber(ctrlId, targetId, sequence);
    if (status != 0) {
        if (readName != nullptr)
            env::Trace::traceErrorFormat("%s - %s", loggerName, lineFailedRead(readName, status).c_str());
        else
            env::Trace::traceErrorFormat("%s GetLDSequenceNumber failed or Invalid LD : rval = 0x%X\n", loggerName,
                                         status);
        return status;
    }
    putLdReference(input, targetId, sequence);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::deleteLD(uint32_t ctrlId, uint8_t targetId) {
    env::FunctionLogger fl("VexKitFacade::deleteLD");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_DELETE);
    return sendWithLdReference(ctrlId, targetId, input, fl.name(), "GetLDSequenceNumber");
}

uint32_t VexKitFacadeQV::clearBadBlocks(uint32_t ctrlId, uint32_t targetId) {
    env::FunctionLogger fl("VexKitFacadeQV::clearBadBlocks ");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_CLEAR_BAD_BLOCKS);
    return sendWithLdReference(ctrlId, static_cast<uint8_t>(targetId), input, fl.name(), "getLDSequenceNumber");
}

uint32_t VexKitFacadeQV::rejoinMirrorDCMD(uint32_t ctrlId, uint8_t targetId, uint32_t copyData) {
    env::FunctionLogger fl("VexKitFacadeQV::rejoinMirrorDCMD");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_MIRROR_JOIN);
    input.mbox[4] = copyData != 0 ? 1 : 0;
    uint32_t const status = sendWithLdReference(ctrlId, targetId, input, fl.name(), "GetLDSequenceNumber");
    traceMirror(fl.name(), status, false);
    return status;
}

uint32_t VexKitFacadeQV::viewMirrorBreak(uint32_t ctrlId, uint32_t targetId, _QV_CONFIG_DATA*& view) {
    env::FunctionLogger fl("VexKitFacadeQV::viewMirrorBreak");
    _QV_CONFIG_DATA* config = nullptr;
    uint32_t status = getConfigurationData(ctrlId, config, true, 0);
    std::unique_ptr<uint8_t[]> configOwner(reinterpret_cast<uint8_t*>(config));
    if (status != 0 || config == nullptr) return status;
    uint32_t const size = config->size;
    configOwner.reset();
    view = static_cast<_QV_CONFIG_DATA*>(std::calloc(1, size));
    QVK_VERIFY(view != nullptr, fl.name(), "memory allocation failed for the mirror view");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_MIRROR_VIEW, VK_DIR_FROM_DEVICE, view, size);
    status = sendWithLdReference(ctrlId, static_cast<uint8_t>(targetId), input, fl.name(), nullptr);
    traceMirror(fl.name(), status, true);
    return status;
}

uint32_t VexKitFacadeQV::disableLdPIState(uint32_t ctrlId, uint32_t targetId) {
    env::FunctionLogger fl("VexKitFacadeQV::disableLdPIState ");
    auto info = std::make_unique<_QV_CTRL_INFO>();
    uint32_t status = getControllerInfo(ctrlId, *info);
    if (status != 0) {
        env::Trace::traceError("VexKitFacadeQV::getControllerInfo failed ", "", env::INTERNAL);
        return status;
    }
    if ((info->adapterOperations5 & CTRL_PI_SUPPORTED) == 0) return 0;
    auto ld = std::make_unique<_QV_LD_INFO>();
    status = getVirtualDiskInfo(ctrlId, static_cast<uint8_t>(targetId), *ld);
    if (status != 0) {
        env::Trace::traceError("VexKitFacadeQV::getVirtualDiskInfo failed ", "", env::INTERNAL);
        return status;
    }
    if ((ld->ldFeatureBits & LD_PI_CHANGE_ALLOWED) == 0) {
        env::Trace::traceError("Disable PI is not allowed for this Controller! ", "", env::INTERNAL);
        return LINE_PI_NOT_ALLOWED;
    }
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_LD_DISABLE_PI);
    input.mbox[0] = static_cast<uint8_t>(targetId);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::abortCopyback(uint32_t ctrlId, uint32_t driveRef) {
    env::FunctionLogger fl("VexKitFacadeQV::abortCopyback");
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_PD_COPYBACK_ABORT);
    qvSetLe32(input.mbox, 0, driveRef);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::setLinkSpeed(uint32_t ctrlId, uint32_t phy, uint32_t speed) {
    env::FunctionLogger fl("VexKitFacadeQV::setLinkSpeed");
    int const code = linkSpeedCode(speed);
    if (code < 0) return LINE_INVALID_PARAMETER;
    _VK_DCMD_INPUT_T input = lineCommand(QV_DCMD_SAS_LINK_SPEED);
    input.mbox[0] = static_cast<uint8_t>(phy);
    input.mbox[1] = static_cast<uint8_t>(code);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacadeQV::createGlobalHotspare(uint32_t ctrlId, uint16_t deviceId) {
    env::FunctionLogger fl("VexKitFacadeQV::createGlobalHotspare");
    return createSpare(ctrlId, deviceId, std::vector<int>(), fl.name());
}

uint32_t VexKitFacadeQV::createDedicatedHotspare(uint32_t ctrlId, uint16_t deviceId, std::vector<int> arrayRefs) {
    env::FunctionLogger fl("VexKitFacadeQV::createDedicatedHotspare");
    return createSpare(ctrlId, deviceId, arrayRefs, fl.name());
}

uint32_t VexKitFacadeQV::createSpare(uint32_t ctrlId, uint16_t deviceId, std::vector<int> const& arrayRefs,
                                     char const* loggerName) {
    // The record names at most 16 arrays: a longer list is refused, never cut.
    if (arrayRefs.size() > QV_MAX_SPARE_ARRAYS) {
        env::Trace::traceErrorFormat("%s - a spare serves at most %u arrays, %u asked", loggerName,
                                     static_cast<unsigned>(QV_MAX_SPARE_ARRAYS),
                                     static_cast<unsigned>(arrayRefs.size()));
        return LINE_REFUSED;
    }
    _QV_SPARE spare;
    std::memset(&spare, 0, sizeof spare);
    _VK_DCMD_INPUT_T input =
        lineCommand(QV_DCMD_CFG_MAKE_SPARE, VK_DIR_TO_DEVICE | VK_DIR_FROM_DEVICE, &spare, sizeof spare);
    if (!arrayRefs.empty()) {
        for (size_t i = 0; i < arrayRefs.size(); ++i) spare.arrayRef[i] = static_cast<uint16_t>(arrayRefs[i]);
        spare.arrayCount = static_cast<uint8_t>(arrayRefs.size());
        spare.spareType |= SPARE_DEDICATED;
    }
    spare.deviceId = deviceId;
    uint16_t sequence = 0;
    uint32_t status = getPDSequenceNumber(ctrlId, deviceId, sequence);
    spare.seqNum = sequence;
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - GetPDSequenceNumber failed : returnValue: %d", loggerName,
                                     static_cast<int>(status));
        return status;
    }
    _QV_CTRL_PROP properties;
    std::memset(&properties, 0, sizeof properties);
    status = getControllerProperties(ctrlId, properties);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - getControllerProperties failed : returnValue: %d", loggerName,
                                     static_cast<int>(status));
        return status;
    }
    if ((properties.propFlags & PROP_NO_REVERTIBLE_SPARES) == 0) spare.spareType |= SPARE_REVERTIBLE;
    spare.spareType |= SPARE_ENCLOSURE_AFFINITY;
    status = fireDCMDPassthru(ctrlId, input);
    if (status == SPARE_NOT_COMMON_VD)
        env::Trace::traceErrorFormat("%s - A Dedicated Hot Spare can only be assigned to drive groups that possess a "
                                     "common VD: returnValue: %d",
                                     loggerName, static_cast<int>(status));
    else
        env::Trace::traceDebugFormat("%s - CreateSpare: returnValue: %d", loggerName, static_cast<int>(status));
    return status;
}

}  // namespace vxk::adap
