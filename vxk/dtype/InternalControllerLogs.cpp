// The controller's event log and the logical-drive and drive records of the configuration log.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// Copies a text into a fixed field, cut to leave room for the terminating zero.
template <size_t N>
void putText(char (&field)[N], char const* text) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

// Text of a value by a table; null for a value without a row (the field stays as it was).
struct TextRow {
    unsigned value;
    char const* text;
};
template <size_t N>
char const* textOf(TextRow const (&rows)[N], unsigned value) {
    for (TextRow const& row : rows)
        if (row.value == value) return row.text;
    return nullptr;
}

constexpr TextRow LD_STATES[] = {{0, "OFFLINE"}, {1, "PARTIALLY_DEGRADED"}, {2, "DEGRADED"}, {3, "OPTIMAL"}};
constexpr TextRow LINK_SPEEDS[] = {{0, "UNKNOWN"}, {1, "1.5GB/S"}, {2, "3.0GB/S"}, {3, "6.0GB/S"}, {4, "12.0GB/S"}};
constexpr TextRow INTERFACES[] = {{0, "UNKNOWN"}, {1, "SCSI"}, {2, "SAS"}, {3, "SATA"}, {4, "FC"}};

// Drive state text; a predictive-failure count turns the working states into FAILURE_PREDICTED.
char const* pdStateText(unsigned state, uint32_t predictiveFailures) {
    bool const predicted = predictiveFailures != 0;
    switch (state) {
    case 0:
        return "UNCONFIGURED";
    case 1:
    case 17:
        return "FAILED";
    case 2:
        return predicted ? "FAILURE_PREDICTED" : "HOT_SPARE";
    case 16:
        return "OFFLINE";
    case 20:
        return predicted ? "FAILURE_PREDICTED" : "REBUILDING";
    case 24:
        return predicted ? "FAILURE_PREDICTED" : "ONLINE";
    default:
        return nullptr;
    }
}

InternalController::_FW_EVT_LOG eventOf(_QV_EVT_DETAIL const& detail) {
    InternalController::_FW_EVT_LOG event;
    event.seqNum = detail.seqNum;
    event.timeStamp = detail.timeStamp;
    event.locale = qvEvtLocale(detail.classLocale);
    event.evtClass = qvEvtClass(detail.classLocale);
    event.code = detail.code;
    event.description = computl::Util::fieldText(detail.description, sizeof(detail.description));
    return event;
}

}  // namespace

uint32_t InternalController::clearLog() {
    return ctrl::withFacade(*this, "InternalController::clearLog",
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.clearEvents(id); });
}

uint32_t InternalController::getEventSequenceInformation(_FW_EVT_LOG_INFO& out) {
    _QV_EVT_LOG_INFO info{};
    uint32_t const status =
        ctrl::withFacade(*this, "InternalController::getEventSequenceInformation",
                         [&](adap::VexKitFacade& facade, uint32_t id) { return facade.getEventSequenceInfo(id, info); });
    static_assert(sizeof(out.bytes) == sizeof(info), "sequence record copied byte for byte");
    std::memcpy(out.bytes, &info, sizeof(info));
    return status;
}

uint32_t InternalController::getEventCount(uint32_t& count, _QV_EVT_LOG_INFO& out) {
    _QV_EVT_LOG_INFO info{};
    uint32_t number = 0;
    uint32_t const status =
        ctrl::withFacade(*this, "InternalController::getEventCount", [&](adap::VexKitFacade& facade, uint32_t id) {
            return facade.getEventCount(id, number, info);
        });
    count = number;
    out = info;
    return status;
}

uint32_t InternalController::getEventDetails(std::list<_FW_EVT_LOG>& out, uint32_t first, uint32_t count) {
    // The count sizes the buffer: it is bounded so that a caller's count cannot ask for an
    // allocation of gigabytes, and the answer is read only as far as the buffer reaches.
    uint32_t const wanted = count < MAX_EVENTS_PER_READ ? count : MAX_EVENTS_PER_READ;
    size_t const size = QV_EVT_LIST_HEADER_SIZE + 256 + size_t(256) * wanted;
    std::vector<uint8_t> buffer(size, 0);
    auto* list = reinterpret_cast<_QV_EVT_LIST*>(buffer.data());
    list->count = wanted;
    uint32_t const status =
        ctrl::withFacade(*this, "InternalController::getEventDetails", [&](adap::VexKitFacade& facade, uint32_t id) {
            return facade.getEventDetails(id, first, list);
        });
    if (status != 0) return status;
    size_t const room = (size - QV_EVT_LIST_HEADER_SIZE) / sizeof(_QV_EVT_DETAIL);
    size_t const answered = list->count < room ? list->count : room;
    for (size_t i = 0; i < answered; ++i) {
        _QV_EVT_DETAIL detail;
        std::memcpy(&detail, buffer.data() + QV_EVT_LIST_HEADER_SIZE + i * sizeof(_QV_EVT_DETAIL), sizeof(detail));
        out.push_back(eventOf(detail));
    }
    return status;
}

uint32_t InternalController::getEventInfo(_FW_EVT_LOG& out, uint32_t seqNum) {
    std::list<_FW_EVT_LOG> events;
    uint32_t const status = getEventDetails(events, seqNum, 1);
    if (status != 0) return status;
    if (events.empty()) return STATUS_REFUSED;
    out = events.front();
    return 0;
}

uint32_t InternalController::getConfigLogData(_FW_CONFIGLOG_DATA&) {
    env::Trace::traceDebug("InternalController::getConfigLogData - entering", "", env::INTERNAL);
    refuse("InternalController::getConfigLogData", "InternalController", __LINE__, __FILE__);
}

uint32_t InternalController::getConfigLogLdData(uint16_t targetId, _FW_CONFIGLOG_LD_DATA& data) {
    env::FunctionLogger fl("InternalController::getConfigLodLdData");
    uint32_t blockSize = 0;
    {
        fwk::rep::RepositoryReadLock lock;
        ctrl::ObjectList found =
            ctrl::objectsWithInt(this, targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
        auto* vd = found->empty() ? nullptr : dynamic_cast<VirtualDisk*>(found->front());
        QVK_VERIFY(vd != nullptr, fl.name(), "vd Object is NULL");
        std::string userBlockSize;
        std::string emulatedBlockSize;
        getBlockSizedata(vd, userBlockSize, emulatedBlockSize);
        blockSize = userBlockSize == "0" || userBlockSize == "512" ? 512 : (userBlockSize == "4096" ? 4096 : 0);
    }
    _QV_LD_INFO info{};
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getVirtualDiskInfo(id, static_cast<uint8_t>(targetId), info);
    });
    if (status != 0) {
        env::Trace::traceErrorFormat("InternalController::getConfigLogData - getVirtualDiskInfo failed with %d",
                                     static_cast<int>(status));
        return status;
    }
    _QV_LD_CONFIG const& config = info.ldConfig;
    std::memcpy(data.name, config.properties.name, sizeof(data.name));

    char const* level = nullptr;
    switch (config.primaryRaidLevel) {
    case 0:
        level = "0";
        break;
    case 1:
        if ((getControllerId() & 0xFF000000u) != 0)
            level = config.numDrives <= 2 ? "1" : "1E";
        else
            level = config.spanDepth <= 1 ? "1" : "10";
        break;
    case 5:
        level = config.spanDepth <= 1 ? "5" : "50";
        break;
    case 6:
        level = config.spanDepth <= 1 ? "6" : "60";
        break;
    default:
        env::Trace::traceDebugFormat("%s", "InternalController::getConfigLogData - raid level is unknown");
        break;
    }
    if (level != nullptr) {
        putText(data.raidLevel, level);
        if (config.primaryRaidLevel == 0)
            env::Trace::traceDebugFormat("InternalController::getConfigLogData - raid level = %s", data.raidLevel);
    }
    // 512 x 2^n bytes; the code is at most 31 so the shift cannot overflow.
    uint32_t const code = config.stripeSize < 23 ? config.stripeSize : 22;
    data.stripeSize = 512u << code;
    data.sizeMB = (info.size * blockSize) >> 20;
    if (char const* text = textOf(LD_STATES, config.state)) putText(data.state, text);

    uint8_t const policy = config.properties.currentCachePolicy;
    data.cachePolicyCount = 0;
    env::Trace::traceDebugFormat("InternalController::getConfigLogData - cache policy %x", policy);
    char const* const texts[] = {
        (policy & 0x08) ? "Adaptive Read Ahead" : ((policy & 0x04) ? "Read Ahead" : "No Read Ahead"),
        (policy & 0x11) == 0x11 ? "Write Caching Ok If Bad BBU"
                                : ((policy & 0x01) ? "Write Back" : ((policy & 0x02) ? "Adaptive Write" : "Write Through")),
        (policy & 0x60) ? "Cached IO" : "Direct IO",
    };
    for (char const* text : texts) putText(data.cachePolicy[data.cachePolicyCount++], text);
    env::Trace::traceDebug("InternalController::getConfigLogLdData - exiting", "", env::INTERNAL);
    return 0;
}

uint32_t InternalController::getConfigLogPdData(uint16_t deviceId, _FW_CONFIGLOG_PD_DATA& data) {
    env::Trace::traceDebug("InternalController::getConfigLogPdData - entering", "", env::INTERNAL);
    std::unique_ptr<_QV_PD_INFO> info(new _QV_PD_INFO());
    uint32_t const status = ctrl::withFacade(*this, "InternalController::getConfigLogPdData",
                                             [&](adap::VexKitFacade& facade, uint32_t id) {
                                                 return facade.getPhysicalDeviceInfo(id, deviceId, *info);
                                             });
    if (status != 0) {
        env::Trace::traceErrorFormat("InternalController::getConfigLogData - getPhysicalDeviceInfo failed with %d",
                                     static_cast<int>(status));
        return status;
    }
    // The controller's disk count is of disks only: the list's enclosures are no entries.
    if (info->scsiDevType != 0) return CONFIGLOG_NOT_A_DISK;
    std::memcpy(data.inquiryData, info->inquiryData, sizeof(data.inquiryData));
    std::memcpy(data.vpdPage83, info->vpdPage83, sizeof(data.vpdPage83));
    data.deviceId = info->deviceId;
    data.seqNum = info->seqNum;
    data.enclosureId = info->enclDeviceId;
    data.sasAddressCount = info->pathCount;
    env::Trace::traceDebugFormat("InternalController::getConfigLogData - pdData.sasCount = %d", data.sasAddressCount);
    uint32_t const paths = data.sasAddressCount < CONFIGLOG_SAS_ADDRESSES ? data.sasAddressCount
                                                                          : CONFIGLOG_SAS_ADDRESSES;
    uint32_t const slots = sizeof(info->pathSasAddr) / sizeof(info->pathSasAddr[0]);
    uint32_t const recorded = paths < slots ? paths : slots;
    for (uint32_t i = 0; i < recorded; ++i) {
        char text[17] = {};
        Controller::formatSASAddr(info->pathSasAddr[i], text);
        putText(data.sasAddress[i], text);
    }
    if (char const* text = textOf(LINK_SPEEDS, info->linkSpeed)) putText(data.linkSpeed, text);
    if (char const* text = textOf(INTERFACES, info->ddfState >> 12)) putText(data.interfaceType, text);
    if (char const* text = pdStateText(info->fwState, info->predFailCount)) putText(data.state, text);
    data.rawSize = info->rawSize;
    env::Trace::traceDebug("InternalController::getConfigLogPdData - exiting", "", env::INTERNAL);
    return 0;
}

uint32_t InternalController::runSelfCheckTest(std::string, std::string&) {
    refuse("InternalController::runSelfCheckTest", "InternalController", __LINE__, __FILE__);
}

}  // namespace vxk::dtype
