// Firmware image, reset and the raw command pass-through of the controller object.
//
// Raw commands come from CIM clients, so nothing a client sends may reach the library as a
// pointer, a system command or another controller: the system class (0) carries callbacks and
// pointers, sets the library's debug directory and closes the library; a direct firmware command
// carries its data pointer inside its record, which is rebuilt here from the caller's buffer or
// from the stored request's data.

#include <cstring>
#include <memory>
#include <vector>

#include "cardlib/records/LibCommands.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/dtype/CommandParameters.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/RawCommandBuffer.h"

namespace vxk::dtype {

namespace {

// The packet's bytes in a raw command buffer: everything but the data pointer.
constexpr uint32_t RAW_PACKET_SIZE = offsetof(_VK_LIB_CMD_PARAM_T, pData);
static_assert(RAW_PACKET_SIZE == 32, "raw command buffer keeps the packet's first 32 bytes");
// The direct firmware command record behind it: everything but its data pointer.
constexpr uint32_t RAW_DCMD_SIZE = offsetof(_VK_DCMD_INPUT_T, pData);
static_assert(RAW_DCMD_SIZE == 28, "raw command buffer keeps the firmware record's first 28 bytes");
constexpr uint32_t RAW_DCMD_DATA = RAW_PACKET_SIZE + RAW_DCMD_SIZE;


// True for the commands a stored request may send: not the system class.
bool storedCommandAllowed(uint8_t type) { return type != VK_SYSTEM_CMD_TYPE; }

long long intOr0(fwk::dtype::RepositoryObject& object, int key) {
    fwk::dtype::ValueAttribute* value = dynamic_cast<fwk::dtype::ValueAttribute*>(object.getAttribute(key));
    return value == nullptr ? 0 : value->getIntValue();
}

// The device reference of a raw-command object, by its discriminant.
void setDeviceReference(fwk::dtype::RepositoryObject& params, _VK_DEVICE_REF_T& ref, char const* context) {
    switch (intOr0(params, cmdattr::DEVICE_DISCRIMINANT)) {
    case 1:
        ref.pd.pdDeviceId = static_cast<uint16_t>(intOr0(params, cmdattr::PD_DEVICE_ID));
        ref.pd.pdSeqNum = static_cast<uint16_t>(intOr0(params, cmdattr::PD_SEQ_NUM));
        break;
    case 2:
        ref.encl.enclDeviceId = static_cast<uint16_t>(intOr0(params, cmdattr::ENCL_DEVICE_ID));
        ref.encl.enclElementIndex = static_cast<uint8_t>(intOr0(params, cmdattr::ENCL_ELEMENT_INDEX));
        break;
    case 3:
        ref.array.arraySeqNum = static_cast<uint16_t>(intOr0(params, cmdattr::ARRAY_SEQ_NUM));
        ref.array.arrayRef = static_cast<uint16_t>(intOr0(params, CommandParameters::KEY_ARRAY_REF));
        break;
    case 4:
        ref.ld.ldSeqNum = static_cast<uint16_t>(intOr0(params, cmdattr::LD_SEQ_NUM));
        ref.ld.ldTargetId = static_cast<uint8_t>(intOr0(params, cmdattr::LD_TARGET_ID));
        break;
    case 5:
        ref.event.eventSeqNum = static_cast<uint32_t>(intOr0(params, cmdattr::EVENT_SEQ_NUM));
        break;
    case 6:
        ref.foreign.configGuidIndex = static_cast<uint8_t>(intOr0(params, cmdattr::CONFIG_GUID_INDEX));
        break;
    case 7:
        ref.genericRef = static_cast<uint64_t>(intOr0(params, cmdattr::GENERIC_REF));
        break;
    default:
        env::Trace::traceDebugFormat("%s Unknown device descriminant", context);
        break;
    }
}

// What invokeRawCmd needs of the request, copied out under the read lock.
struct RawRequest {
    bool found = false;
    fwk::dtype::OID oid;
    fwk::dtype::TopLevelSystem* system = nullptr;
    _VK_LIB_CMD_PARAM_T packet;
    long long dataSize = 0;
    std::vector<long long> data;
};

}  // namespace

// Base forms of the family operations: the families classify their own images; only the
// controller line has support data, the others answer 4106.
int InternalController::getImageType(uint32_t, uint8_t*&) {
    refuse("InternalController::getImageType()", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::getTTYLog(std::string&) {
    env::FunctionLogger fl("InternalController::getTTYLog");
    return STATUS_SUPPORT_DATA_UNAVAILABLE;
}
uint32_t InternalController::clearTTYLog() {
    env::FunctionLogger fl("InternalController::clearTTYLog");
    return STATUS_SUPPORT_DATA_UNAVAILABLE;
}
uint32_t InternalController::clearPinnedCache(uint32_t, uint32_t) {
    env::FunctionLogger fl("InternalController::clearPinnedCache");
    return STATUS_SUPPORT_DATA_UNAVAILABLE;
}

uint32_t InternalController::flashControllerImage(uint32_t size, uint8_t*& image, bool flag) {
    env::FunctionLogger fl("InternalController::flashControllerImage");
    int const kind = getImageType(size, image);
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t controllerId) {
        return facade.flashControllerImage(controllerId, static_cast<uint32_t>(kind), size, image, flag);
    });
}

uint32_t InternalController::ResetController() {
    env::FunctionLogger fl("InternalController::ResetController");
    return ctrl::withFacade(*this, fl.name(), [](adap::VexKitFacade& facade, uint32_t controllerId) {
        return facade.ResetController(controllerId);
    });
}

uint32_t InternalController::invokeRawCmd(fwk::dtype::OID commandParametersOid) {
    env::FunctionLogger fl("InternalController::invokeRawCmd");
    uint32_t const controllerId = getControllerId();
    std::string const oidText = computl::Util::makeOidBuf(commandParametersOid);

    RawRequest request;
    {
        fwk::rep::RepositoryReadLock lock;
        ctrl::ObjectList found = CommandParameters::withInstanceId(oidText);
        if (!found->empty()) {
            auto* params = dynamic_cast<CommandParameters*>(found->front());
            QVK_VERIFY(params != nullptr, fl.name(), "Dynamic cast of CommandParameters failed");
            request.found = true;
            request.oid = params->getOID();
            request.system = params->getTopLevelSystem();
            std::memset(&request.packet, 0, sizeof request.packet);
            request.packet.cmdType = static_cast<uint8_t>(intOr0(*params, CommandParameters::KEY_CMD_TYPE));
            request.packet.cmd = static_cast<uint8_t>(intOr0(*params, CommandParameters::KEY_CMD));
            request.packet.ctrlId = controllerId;
            setDeviceReference(*params, request.packet.devRef, fl.name());
            request.packet.cmdParam = static_cast<uint64_t>(intOr0(*params, cmdattr::CMD_PARAM));
            request.dataSize = intOr0(*params, CommandParameters::KEY_DATA_SIZE);
            if (auto* data = dynamic_cast<fwk::dtype::CollectionAttribute*>(params->getAttribute(CommandParameters::KEY_DATA))) {
                fwk::dtype::CollectionIterator it = data->iterator();
                while (it.hasNext()) {
                    fwk::dtype::ValueAttribute* byte = it.nextValue();
                    request.data.push_back(byte == nullptr ? 0 : byte->getIntValue());
                }
            }
        }
    }
    if (!request.found) {
        env::Trace::traceErrorFormat("%s command PARAMETERS object not found", fl.name());
        return 1;
    }
    if (!storedCommandAllowed(request.packet.cmdType)) {
        env::Trace::traceErrorFormat("%s refused command %u/%u", fl.name(), request.packet.cmdType, request.packet.cmd);
        return 1;
    }
    // The buffer is allocated here, before the command goes out: no larger than the largest one the
    // library itself sends (which also keeps the size inside the packet's 32-bit field).
    if (request.dataSize <= 0 || request.dataSize > static_cast<long long>(RAW_COMMAND_MAX_DATA_SIZE)) {
        env::Trace::traceDebugFormat("%s Invalid size of command buffer", fl.name());
        return 1;
    }
    if (static_cast<long long>(request.data.size()) > request.dataSize) {
        env::Trace::traceDebugFormat("%s Buffer size of command buffer is inadequate", fl.name());
        return 1;
    }
    // The request's data behind the packet's first 32 bytes: the layout of a raw command buffer,
    // read by its one reader. A direct firmware command's data is then its record's first 28
    // bytes and the firmware data; the record is rebuilt from them, its pointer made here.
    request.packet.dataSize = static_cast<uint32_t>(request.dataSize);
    std::vector<uint8_t> raw(RAW_PACKET_SIZE + static_cast<size_t>(request.dataSize), 0);
    std::memcpy(raw.data(), &request.packet, RAW_PACKET_SIZE);
    for (size_t i = 0; i < request.data.size(); ++i) raw[RAW_PACKET_SIZE + i] = static_cast<uint8_t>(request.data[i]);
    RawCommandLayout layout;
    if (readRawCommand(raw.data(), static_cast<uint32_t>(raw.size()), layout) != RawCommandCheck::ACCEPTED) {
        env::Trace::traceDebugFormat("%s inconsistent DCMD command, data size: %lld", fl.name(),
                                     request.dataSize);
        return 1;
    }
    _VK_DCMD_INPUT_T record = layout.record;
    if (layout.directCommand) {
        record.pData = layout.dataLength != 0 ? raw.data() + layout.dataOffset : nullptr;
        // The library reads exactly one firmware record from the packet's data.
        request.packet.dataSize = sizeof record;
        request.packet.pData = &record;
    } else {
        request.packet.pData = raw.data() + RAW_PACKET_SIZE;
    }

    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return 1;
    uint32_t const status = facade->fireVexkitCommand(request.packet, fl.name());
    // The record as the command left it (its length updated after a read) goes back before the
    // data, without its pointer.
    if (layout.directCommand) std::memcpy(raw.data() + RAW_PACKET_SIZE, &record, RAW_DCMD_SIZE);
    std::vector<uint8_t> const buffer(raw.begin() + RAW_PACKET_SIZE, raw.end());

    // The answer carries the request's system: the repository refuses an object without one, and
    // the answer would be lost with the whole transaction.
    auto result = std::make_unique<CommandParameters>(request.oid, request.system);
    result->addAttribute(CommandParameters::KEY_DATA_SIZE, new fwk::dtype::IntegralValue(request.dataSize));
    result->addAttribute(CommandParameters::KEY_RETURN_CODE, new fwk::dtype::IntegralValue(status));
    auto* bytes = new fwk::dtype::CollectionAttribute();
    result->addAttribute(CommandParameters::KEY_DATA, bytes);
    for (uint8_t byte : buffer) bytes->addElement(new fwk::dtype::IntegralValue(byte));
    // A request deleted while the command ran refuses the delivery; the answer is then freed here.
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), result.get());
    result.release();
    transaction.end();
    return 0;
}

uint32_t InternalController::invokeRawCmdEx(uint8_t*& buffer, uint32_t length, uint32_t& libraryStatus) {
    env::FunctionLogger fl("InternalController::invokeRawCmdEx");
    RawCommandLayout layout;
    RawCommandCheck const check = readRawCommand(buffer, length, layout);
    if (check == RawCommandCheck::SHORT_PACKET) {
        env::Trace::traceDebugFormat("%s - invalid command size: %u, actual CMD_PARAM size: %u", fl.name(), length,
                                     RAW_PACKET_SIZE);
        return STATUS_REFUSED;
    }
    _VK_LIB_CMD_PARAM_T packet = layout.packet;
    env::Trace::traceDebugFormat("%s - cmdType: %u, cmd: %u", fl.name(), packet.cmdType, packet.cmd);
    switch (check) {
    case RawCommandCheck::SYSTEM_COMMAND:
        env::Trace::traceErrorFormat("%s - refused command %u/%u", fl.name(), packet.cmdType, packet.cmd);
        return STATUS_REFUSED;
    case RawCommandCheck::SHORT_DIRECT_RECORD:
        env::Trace::traceDebugFormat(
            "%s - inconsistent command size for DCMD command,  command size: %u, actual CMD_PARAM size: %u", fl.name(),
            length, RAW_DCMD_DATA);
        return STATUS_REFUSED;
    case RawCommandCheck::SHORT_DIRECT_DATA:
        env::Trace::traceDebugFormat(
            "%s - inconsistent DCMD dataTransferLength command size: %u, actual CMD_PARAM size: %llu", fl.name(), length,
            static_cast<unsigned long long>(RAW_DCMD_DATA) + layout.record.dataTransferlength);
        return STATUS_REFUSED;
    case RawCommandCheck::SHORT_DATA:
        env::Trace::traceDebugFormat("%s - data size %u exceeds the %u bytes behind the packet", fl.name(),
                                     packet.dataSize, length - RAW_PACKET_SIZE);
        return STATUS_REFUSED;
    default:
        break;
    }
    // Whatever controller the client names, the command goes to this one; every pointer is built
    // here, inside the buffer the layout was read from.
    packet.ctrlId = getControllerId();
    uint32_t const callerDataSize = packet.dataSize;
    bool const dcmd = layout.directCommand;
    bool const unknownPassthru = packet.cmdType == VK_PASSTHRU_CMD_TYPE && packet.cmd > VK_PASSTHRU_DCMD;
    _VK_DCMD_INPUT_T record = layout.record;
    uint8_t* const data = layout.dataLength != 0 ? buffer + layout.dataOffset : nullptr;
    if (dcmd) {
        record.pData = data;
        // The library reads exactly one firmware record from the packet's data.
        packet.dataSize = sizeof record;
        packet.pData = &record;
    } else {
        packet.pData = data;
        if (unknownPassthru) env::Trace::traceDebugFormat("%s Unknown passthru command: %u", fl.name(), packet.cmd);
    }

    adap::VexKitFacade* facade = ctrl::facadeOf(packet.ctrlId, fl.name());
    if (facade == nullptr) return STATUS_REFUSED;
    libraryStatus = facade->fireVexkitCommand(packet, fl.name());
    env::Trace::traceDebugFormat("%s fireVexkitCommand returned: 0x%x", fl.name(), libraryStatus);

    if (dcmd) packet.dataSize = callerDataSize;
    std::memcpy(buffer, &packet, RAW_PACKET_SIZE);
    if (dcmd) std::memcpy(buffer + RAW_PACKET_SIZE, &record, RAW_DCMD_SIZE);
    return 0;
}

}  // namespace vxk::dtype
