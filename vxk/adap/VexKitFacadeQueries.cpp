// Controller, drive and logical-drive queries: one library command each, the status returned
// unchanged.

#include "vxk/adap/VexKitFacade.h"

#include <cstring>
#include <memory>
#include <sstream>

#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/UtilDtype.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/FacadeSend.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_PARAM;

namespace {

// The configuration's header may not claim less than the header itself, nor more than the first
// read's room and what the library can describe: 64 arrays, 256 logical drives and 256 spares of
// their record sizes.
constexpr uint32_t QV_CONFIG_MAX_SIZE =
    QV_CONFIG_PROBE_SIZE + 64 * QV_CONFIG_ARRAY_STRIDE + 256 * QV_CONFIG_LD_STRIDE + 256 * QV_CONFIG_SPARE_STRIDE;

}  // namespace

// One wrapper of the common shape: the command, the caller's record zeroed and sent.
#define QVK_QUERY(op, cmd, record)                                                              \
    env::FunctionLogger fl("VexKitFacade::" op);                                                   \
    _VK_LIB_CMD_PARAM_T p = facade::packet(cmd, ctrlId, &(record), sizeof(record));               \
    return fireVexkitCommand(p, fl.name())

uint32_t VexKitFacade::getControllerInfo(uint32_t ctrlId, _QV_CTRL_INFO& info) {
    QVK_QUERY("getControllerInfo", VK_CTRL_GET_INFO, info);
}
uint32_t VexKitFacade::getControllerProperties(uint32_t ctrlId, _QV_CTRL_PROP& properties) {
    QVK_QUERY("getControllerProperties", VK_CTRL_GET_PROP, properties);
}
uint32_t VexKitFacade::getEnclosureList(uint32_t ctrlId, _QV_ENCL_LIST& list) {
    QVK_QUERY("getEnclosureList", VK_CTRL_GET_ENCL_LIST, list);
}
uint32_t VexKitFacade::getPCIInfo(uint32_t ctrlId, _QV_DRV_PCI_INFORMATION& info) {
    QVK_QUERY("getPCIInfo", VK_CTRL_GET_PCI_INFO, info);
}
uint32_t VexKitFacade::getLogicalDriveDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T& distribution) {
    QVK_QUERY("getLogicalDriveDistribution", VK_CTRL_GET_LD_DISTRIBUTION, distribution);
}
uint32_t VexKitFacade::getDriverVersion(uint32_t ctrlId, _QV_DRV_DRIVER_VERSION& version) {
    QVK_QUERY("getDriverVersion", VK_CTRL_GET_DRIVER_VERSION, version);
}
uint32_t VexKitFacade::getPDDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T& distribution) {
    QVK_QUERY("getPDDistribution", VK_CTRL_GET_PD_DISTRIBUTION, distribution);
}
uint32_t VexKitFacade::getExLogicalDriveDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_EX_T& distribution) {
    QVK_QUERY("getExLogicalDriveDistribution", VK_CTRL_GET_EXT_LD_DISTRIBUTION, distribution);
}
uint32_t VexKitFacade::getExPDDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_EX_T& distribution) {
    QVK_QUERY("getExPDDistribution", VK_CTRL_GET_EXT_PD_DISTRIBUTION, distribution);
}
uint32_t VexKitFacade::getZHDDInfo(uint32_t ctrlId, _VK_ZH_DD_INFO_T& info) {
    QVK_QUERY("getZHDDInfo", VK_FLASH_GET_DD_INFO, info);
}
uint32_t VexKitFacade::getEventSequenceInfo(uint32_t ctrlId, _QV_EVT_LOG_INFO& info) {
    QVK_QUERY("getEventSequenceInfo", VK_EVENT_GET_SEQUENCE_INFO, info);
}

#undef QVK_QUERY

// Drive commands carry the device id at packet byte 8.
#define QVK_PD_QUERY(op, cmd, record)                                                           \
    env::FunctionLogger fl("VexKitFacade::" op);                                                   \
    _VK_LIB_CMD_PARAM_T p = facade::packet(cmd, ctrlId, &(record), sizeof(record));               \
    p.devRef.pd.pdDeviceId = deviceId;                                                            \
    return fireVexkitCommand(p, fl.name())

uint32_t VexKitFacade::getPhysicalDeviceInfo(uint32_t ctrlId, uint16_t deviceId, _QV_PD_INFO& info) {
    QVK_PD_QUERY("getPhysicalDeviceInfo", VK_PD_GET_INFO, info);
}
uint32_t VexKitFacade::getLDofPD(uint32_t ctrlId, uint16_t deviceId, _VK_LD_OF_PD_T& lds) {
    QVK_PD_QUERY("getLDofPD", VK_PD_GET_LD_OF_PD, lds);
}
uint32_t VexKitFacade::getAssociatedVirtualDisks(uint32_t ctrlId, uint16_t deviceId, _VK_LD_OF_PD_T& lds) {
    QVK_PD_QUERY("getAssociatedVirtualDisks", VK_PD_GET_LD_OF_PD, lds);
}
uint32_t VexKitFacade::getPDAllowedOperations(uint32_t ctrlId, uint16_t deviceId, uint32_t& operations) {
    QVK_PD_QUERY("getPDAllowedOperations", VK_PD_GET_ALLOWED_OPS, operations);
}

#undef QVK_PD_QUERY

// Logical-drive commands carry the target id at packet byte 10.
#define QVK_LD_QUERY(op, cmd, record)                                                           \
    env::FunctionLogger fl("VexKitFacade::" op);                                                   \
    _VK_LIB_CMD_PARAM_T p = facade::packet(cmd, ctrlId, &(record), sizeof(record));               \
    p.devRef.ld.ldTargetId = targetId;                                                            \
    return fireVexkitCommand(p, fl.name())

uint32_t VexKitFacade::getVirtualDiskInfo(uint32_t ctrlId, uint8_t targetId, _QV_LD_INFO& info) {
    QVK_LD_QUERY("getVirtualDiskInfo", VK_LD_GET_INFO, info);
}
uint32_t VexKitFacade::getAssociatedPhysicalDrives(uint32_t ctrlId, uint8_t targetId, _VK_PD_IN_LD_T& pds) {
    QVK_LD_QUERY("getAssociatedPhysicalDrives", VK_LD_GET_PD_IN_LD, pds);
}
uint32_t VexKitFacade::getLDAllowedOperations(uint32_t ctrlId, uint8_t targetId, uint32_t& operations) {
    QVK_LD_QUERY("getLDAllowedOperations", VK_LD_GET_ALLOWED_OPS, operations);
}

#undef QVK_LD_QUERY

uint32_t VexKitFacade::getPhysicalDevicesList(uint32_t ctrlId, _QV_PD_LIST*& list) {
    env::FunctionLogger fl("VexKitFacade::getPhysicalDevicesList");
    list = reinterpret_cast<_QV_PD_LIST*>(new uint8_t[sizeof(_QV_PD_LIST)]);
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CTRL_GET_PD_LIST, ctrlId, list, sizeof(_QV_PD_LIST), false);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::getConfigurationData(uint32_t ctrlId, _QV_CONFIG_DATA*& config, bool sizeFirst, int size) {
    env::FunctionLogger fl("VexKitFacade::getConfigurationData");
    env::Trace::traceDebugFormat(sizeFirst ? "%s - called to get sizeInfo." : "%s - called to get configInfo.",
                                 fl.name());
    uint8_t header[QV_CONFIG_PROBE_SIZE];
    void* data = sizeFirst ? static_cast<void*>(header) : static_cast<void*>(config);
    uint32_t const dataSize = sizeFirst ? QV_CONFIG_PROBE_SIZE : static_cast<uint32_t>(size);
    if (!sizeFirst)
        QVK_VERIFY(config != nullptr && size > 0, fl.name(), "configData assert failed");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_READ, ctrlId, data, dataSize);
    uint32_t const status = callLibrary(m_commandEntry, p, fl.name());
    // Whether the whole configuration was read, for the event handler: a report it could not
    // read for is taken up again once it reads (AENHandler::noteConfigurationRead).
    auto noted = [ctrlId](uint32_t result) {
        AENHandler::noteConfigurationRead(ctrlId, result == 0);
        return result;
    };
    if (status != 0) {
        std::stringstream text;
        text << fl.name() << " ProcessLibCommandCall failed; returnValue = 0x" << std::hex << status;
        env::Trace::traceErrorFormat("%s - %s", fl.name(), fwk::utl::UtilDtype::stringStreamToString(text).c_str());
        return sizeFirst ? noted(status) : status;
    }
    if (!sizeFirst)
        return status;
    // The header gives the size of the whole; a size the header cannot hold, or beyond what the
    // library can describe, is refused rather than allocated.
    uint32_t const total = qvLe32(header);
    if (total < sizeof(_QV_CONFIG_DATA) || total > QV_CONFIG_MAX_SIZE) {
        env::Trace::traceErrorFormat("%s - configuration size %u out of range", fl.name(), total);
        return noted(VK_ERR_INVALID_PARAM);
    }
    // At least the first read's room, so that a reader of the header fields stays inside.
    uint32_t const allocated = total < QV_CONFIG_PROBE_SIZE ? QV_CONFIG_PROBE_SIZE : total;
    config = reinterpret_cast<_QV_CONFIG_DATA*>(new uint8_t[allocated]());
    QVK_VERIFY(config != nullptr, fl.name(), "configData assert failed");
    uint32_t const read = getConfigurationData(ctrlId, config, false, static_cast<int>(total));
    // The configuration may have grown since its size was read: its header then claims more than
    // the buffer holds. It is made to claim what was read, so that every reader bounded by the
    // header's size stays inside the buffer.
    if (config->size > total)
        config->size = total;
    return noted(read);
}

uint32_t VexKitFacade::getArrayInformation(uint32_t ctrlId, uint16_t arrayRef, _VK_ARRAY_INFO_T& info) {
    env::FunctionLogger fl("VexKitFacade::getArrayInformation");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_GET_ARRAY_INFO, ctrlId, &info, sizeof info);
    p.devRef.array.arrayRef = arrayRef;
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::getConfigAllowedOperations(uint32_t ctrlId, _QV_CONFIG_ALLOWED_OPS& operations) {
    env::FunctionLogger fl("VexKitFacade::getConfigAllowedOperations");
    std::memset(&operations, 0, sizeof operations);
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_GET_ALLOWED_OPS, ctrlId, &operations, sizeof operations.ops, false);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::getPartitionInfo(uint32_t ctrlId, uint8_t osDevice, uint8_t targetId, uint8_t*& buffer) {
    env::FunctionLogger fl("VexKitFacade::getPartitionInfo");
    QVK_VERIFY(buffer != nullptr, fl.name(), "Partition info is NULL");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_SYSTEM_GET_PARTITION_INFO, ctrlId, buffer, VK_PARTITION_INFO_SIZE, false);
    p.cmdParam = static_cast<uint64_t>(osDevice) | (static_cast<uint64_t>(targetId) << 8);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::getLibraryVersion(int, _VK_LIB_VER_T& version) {
    env::FunctionLogger fl("VexKitFacade::GetLibraryVersion");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_SYSTEM_GET_LIB_VERSION, 0, &version, sizeof version);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::getZHSSDInfo(uint32_t ctrlId, uint8_t moduleIndex, _VK_ZH_SSD_INFO_T& info) {
    env::FunctionLogger fl("VexKitFacade::getZHSSDInfo");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_FLASH_GET_SSD_INFO, ctrlId, &info, sizeof info);
    p.devRef.pd.pdDeviceId = moduleIndex;
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::getPDSequenceNumber(uint32_t ctrlId, uint16_t deviceId, uint16_t& sequence) {
    env::FunctionLogger fl("VexKitFacade::getPDSequenceNumber");
    auto info = std::make_unique<_QV_PD_INFO>();
    uint32_t const status = getPhysicalDeviceInfo(ctrlId, deviceId, *info);
    if (status == 0)
        sequence = info->seqNum;
    return status;
}

uint32_t VexKitFacade::getLDSequenceNumber(uint32_t ctrlId, uint8_t targetId, uint16_t& sequence) {
    env::FunctionLogger fl("VexKitFacade::getLDSequenceNumber");
    auto info = std::make_unique<_QV_LD_INFO>();
    uint32_t const status = getVirtualDiskInfo(ctrlId, targetId, *info);
    if (status == 0)
        sequence = info->ldConfig.properties.seqNum;
    return status;
}

void VexKitFacade::initializeRepository() {
    env::FunctionLogger fl("VexKitFacade::initializeRepository");
    populateRepository();
    createDefaultSelfCheckSettings();
}

}  // namespace vxk::adap
