// The configuration log of a controller: one snapshot of its identity, firmware images, patrol
// read, rebuild and battery state, every logical drive and every drive, written into the caller's
// record. The controller line fills every part; the integrated-RAID and initiator-target families
// fill what their controllers have. Only the fields named here are written: the record is never
// cleared, so a field whose read failed keeps what the caller put there.
//
// Every count taken from a firmware record (images, distribution entries, logical drives, drives,
// spans, spare arrays) is bounded by the record that carries it and by the log's own room, so a
// count the firmware gets wrong never reads or writes past either.

#include <cstdio>
#include <cstring>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/RombController.h"

namespace vxk::dtype {

namespace {

using Log = InternalController::_FW_CONFIGLOG_DATA;
using LdEntry = InternalController::_FW_CONFIGLOG_LD_DATA;
using PdEntry = InternalController::_FW_CONFIGLOG_PD_DATA;

// Bounded copy into a fixed text field; a text that fills the field keeps no terminating zero,
// as the log provider reads the fields by their size.
template <size_t N>
void putText(char (&field)[N], char const* text) {
    size_t const length = ::strnlen(text, N);
    std::memcpy(field, text, length);
    std::memset(field + length, 0, N - length);
}

template <typename T>
T smaller(T a, T b) {
    return a < b ? a : b;
}

// The parts of the controller information both families copy.
void copyCommonHead(Log& log, _QV_CTRL_INFO const& info) {
    static_assert(sizeof(log.productName) == sizeof(info.productName), "product name copied whole");
    static_assert(sizeof(log.serialNumber) == sizeof(info.serialNo), "serial number copied whole");
    static_assert(sizeof(log.images) == sizeof(info.imageComponent), "image entries copied as they stand");
    std::memcpy(log.productName, info.productName, sizeof(log.productName));
    std::memcpy(log.serialNumber, info.serialNo, sizeof(log.serialNumber));
    log.nvramSize = info.nvramSize;
    log.imageCount = smaller<uint32_t>(info.imageComponentCount, InternalController::CONFIGLOG_IMAGES);
    std::memcpy(log.images, info.imageComponent, sizeof(log.images));
    log.pdCount = info.pdDiskPresentCount;
    log.pdFailed = info.pdDiskFailedCount;
    log.pdPredictedFailure = info.pdDiskPredFailureCount;
    log.ldCount = info.ldPresentCount;
    log.ldDegraded = info.ldDegradedCount;
    log.ldOffline = info.ldOfflineCount;
}

char const* patrolStateText(uint8_t state) {
    switch (state) {
    case 0: return "STOPPED";
    case 1: return "READY";
    case 2: return "ACTIVE";
    case 0xFF: return "ABORTED";
    default: return nullptr;
    }
}

char const* patrolModeText(uint8_t mode) {
    switch (mode) {
    case 0: return "AUTO";
    case 1: return "MANUAL";
    case 2: return "DISABLED";
    default: return nullptr;
    }
}

// The first status bit set, in the firmware's order of importance.
char const* batteryStatusText(_QV_BBU_STATUS const& status) {
    uint8_t const* bytes = reinterpret_cast<uint8_t const*>(&status);
    struct Bit {
        size_t byte;
        uint8_t mask;
        char const* text;
    };
    static Bit const BITS[] = {
        {32, 0x10, "DISCHARGED"}, {32, 0x20, "READY"},          {32, 0x40, "DISCHARGING"},
        {33, 0x10, "OVERTEMP"},   {33, 0x80, "OVERCHARGE"},     {33, 0x08, "DISCHARGE_WARNING"},
        {33, 0x40, "CHARGE_WARNING"},
    };
    for (Bit const& bit : BITS)
        if ((bytes[bit.byte] & bit.mask) != 0) return bit.text;
    return "UNKNOWN";
}

// Array reference of span m of a logical drive.
uint16_t spanArray(_QV_LD_CONFIG const& ld, uint32_t m) { return ld.span[m].arrayRef; }

uint32_t spanCount(_QV_LD_CONFIG const& ld) { return smaller<uint32_t>(ld.spanDepth, QV_MAX_SPANS); }

// "NONE" without spares, "DEDICATED" when a dedicated spare serves an array of the logical
// drive, else "GLOBAL".
void writeHotSpare(LdEntry& entry, _QV_LD_CONFIG const& ld, ctrl::ConfigView const& view) {
    putText(entry.hotSpare, "NONE");
    if (spanCount(ld) == 0 || view.spareCount() == 0) return;
    for (uint32_t m = 0; m < spanCount(ld); ++m) {
        for (uint32_t s = 0; s < view.spareCount(); ++s) {
            _QV_SPARE const* spare = view.spare(s);
            if (spare == nullptr) break;
            putText(entry.hotSpare, "GLOBAL");
            if ((spare->spareType & 0x01) == 0) continue;
            uint32_t const arrays = smaller<uint32_t>(spare->arrayCount, QV_MAX_SPARE_ARRAYS);
            for (uint32_t a = 0; a < arrays; ++a) {
                if (spare->arrayRef[a] == spanArray(ld, m)) {
                    putText(entry.hotSpare, "DEDICATED");
                    return;
                }
            }
        }
    }
}

// Drives of every array that one of the logical drive's spans uses (an array counted once per
// span that names it).
uint16_t diskCountOf(_QV_LD_CONFIG const& ld, ctrl::ConfigView const& view) {
    uint32_t count = 0;
    for (uint32_t m = 0; m < spanCount(ld); ++m) {
        for (uint32_t a = 0; a < view.arrayCount(); ++a) {
            _QV_ARRAY const* array = view.array(a);
            if (array == nullptr) break;
            if (array->arrayRef == spanArray(ld, m)) count += array->numDrives;
        }
    }
    return static_cast<uint16_t>(count);
}

// The logical unit number of the target id from the distribution; false when no entry names it.
bool lunOf(_VK_DRIVE_DISTRIBUTION_T const& distribution, uint32_t targetId, uint32_t& lun) {
    uint32_t const entries = smaller<uint32_t>(distribution.count, VK_MAX_OS_DRIVES);
    for (uint32_t k = 0; k < entries; ++k) {
        if (distribution.drives[k].number == targetId) {
            lun = distribution.drives[k].osDriveNumber;
            return true;
        }
    }
    return false;
}

// Writes the reference of the first array holding the drive; leaves the field when none does.
void writeArrayOfDrive(PdEntry& entry, uint16_t deviceId, ctrl::ConfigView const& view) {
    for (uint32_t a = 0; a < view.arrayCount(); ++a) {
        _QV_ARRAY const* array = view.array(a);
        if (array == nullptr) return;
        uint32_t const drives = smaller<uint32_t>(array->numDrives, QV_MAX_ARRAY_DRIVES);
        for (uint32_t d = 0; d < drives; ++d) {
            if (array->drives[d].deviceId == deviceId) {
                char text[16];
                std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(array->arrayRef));
                putText(entry.arrayText, text);
                return;
            }
        }
    }
}

struct ListDeleter {
    void operator()(_QV_PD_LIST* list) const { delete[] reinterpret_cast<uint8_t*>(list); }
};

// The trace texts of the steps whose wording differs between the families.
struct FamilyTexts {
    char const* ldEntryFailed;
    char const* driveListFailed;
};

// Steps common to both families once the head is written: the logical-drive entries (when
// `withLogicalDrives`) and the drive entries. Returns the status the collection ends with.
uint32_t collectEntries(InternalController& controller, adap::VexKitFacade& facade, uint32_t controllerId, Log& log,
                        bool withLogicalDrives, FamilyTexts const& texts, char const* name) {
    ctrl::OwnedConfig config;
    if (withLogicalDrives) {
        std::unique_ptr<_VK_DRIVE_DISTRIBUTION_T> distribution(new _VK_DRIVE_DISTRIBUTION_T());
        uint32_t status = facade.getLogicalDriveDistribution(controllerId, *distribution);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - getLogicalDriveDistribution failed with %u", name, status);
            return status;
        }
        _QV_CONFIG_DATA* raw = nullptr;
        status = facade.getConfigurationData(controllerId, raw, true, 0);
        config.reset(raw);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - getConfigurationData failed with %u", name, status);
            return status;
        }
        ctrl::ConfigView const view(config.get(), config ? config->size : 0);
        uint32_t const lds = smaller<uint32_t>(view.ldCount(), InternalController::CONFIGLOG_MAX_LDS);
        for (uint32_t i = 0; i < lds; ++i) {
            _QV_LD_CONFIG const* ld = view.ld(i);
            if (ld == nullptr) break;
            LdEntry& entry = log.ldData[i];
            uint8_t const targetId = ld->properties.targetId;
            uint32_t lun = 0;
            if (lunOf(*distribution, targetId, lun)) entry.lun = lun;
            entry.diskCount = diskCountOf(*ld, view);
            writeHotSpare(entry, *ld, view);
            status = controller.getConfigLogLdData(targetId, entry);
            if (status != 0) {
                env::Trace::traceErrorFormat(texts.ldEntryFailed, name);
                return status;
            }
        }
    }
    _QV_PD_LIST* rawList = nullptr;
    uint32_t status = facade.getPhysicalDevicesList(controllerId, rawList);
    std::unique_ptr<_QV_PD_LIST, ListDeleter> list(rawList);
    if (status != 0) {
        env::Trace::traceErrorFormat(texts.driveListFailed, name);
        return status;
    }
    ctrl::ConfigView const view(config.get(), config ? config->size : 0);
    // The list holds the enclosures too, the disk count of the head only the disks: an entry per
    // disk, in the list's order.
    uint32_t const listed = smaller<uint32_t>(list->header.count, 256);
    uint32_t written = 0;
    for (uint32_t j = 0; j < listed && written < InternalController::CONFIGLOG_MAX_PDS; ++j) {
        uint16_t const deviceId = list->entries[j].deviceId;
        PdEntry& entry = log.pdData[written];
        status = controller.getConfigLogPdData(deviceId, entry);
        if (status == InternalController::CONFIGLOG_NOT_A_DISK) {
            status = 0;
            continue;
        }
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - getConfigLogPdData failed", name);
            break;
        }
        writeArrayOfDrive(entry, deviceId, view);
        ++written;
    }
    return status;
}

}  // namespace

uint32_t QuorvanHba::getConfigLogData(_FW_CONFIGLOG_DATA& log) {
    env::FunctionLogger fl("QuorvanHba::getConfigLogData");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) -> uint32_t {
        log.reserved = id;
        std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
        uint32_t status = facade.getControllerInfo(id, *info);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - getControllerInfo failed with %u", fl.name(), status);
        } else {
            copyCommonHead(log, *info);
            log.flashSize = info->flashSize;
            log.memorySize = info->memorySize;
        }

        _QV_PR_STATUS patrol{};
        status = facade.getPatrolReadStatusInfo(id, patrol);
        if (status != 0)
            env::Trace::traceErrorFormat("%s - getPatrolReadStatusInfo failed with %u", fl.name(), status);
        else if (char const* text = patrolStateText(patrol.state))
            putText(log.patrolReadState, text);

        _QV_PR_PROPERTIES patrolProperties{};
        status = facade.getPatrolReadProperties(id, patrolProperties);
        if (status != 0)
            env::Trace::traceErrorFormat("%s - getPatrolReadProperties failed with %u", fl.name(), status);
        else if (char const* text = patrolModeText(patrolProperties.opMode))
            putText(log.patrolReadConfig, text);

        _QV_CTRL_PROP properties{};
        status = facade.getControllerProperties(id, properties);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - getControllerProperties failed with %u", fl.name(), status);
        } else {
            log.patrolReadRate = properties.patrolReadRate;
            log.reconstructionRate = properties.reconRate;
        }

        putText(log.reconstructionState, "ENABLED");
        log.ctrlState = 0;

        _QV_BBU_STATUS battery{};
        status = facade.getBBUStatus(id, battery);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - getBBUStatus failed with %u", fl.name(), status);
        } else {
            log.batteryTemp = battery.temperature;
            putText(log.batteryStatus, batteryStatusText(battery));
        }

        static FamilyTexts const TEXTS = {"%s - getConfigLogLdData failed.", "%s - getPhysicalDevicesList failed."};
        return collectEntries(*this, facade, id, log, true, TEXTS, fl.name());
    });
}

uint32_t RombController::getConfigLogData(_FW_CONFIGLOG_DATA& log) {
    env::FunctionLogger fl("RombController::getConfigLogData");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) -> uint32_t {
        log.reserved = id;
        // The facade zeroes the record before it reads, so a failed read leaves a maximum of 0:
        // such a controller is taken as one without logical drives.
        std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
        uint32_t const status = facade.getControllerInfo(id, *info);
        if (status != 0)
            env::Trace::traceErrorFormat("%s - getControllerInfo failed with %u", fl.name(), status);
        else
            copyCommonHead(log, *info);
        log.ctrlState = 0;
        static FamilyTexts const TEXTS = {"%s - getConfigLogLdData failed", "%s - getPhysicalDevicesList failed"};
        return collectEntries(*this, facade, id, log, info->maxLDs != 0, TEXTS, fl.name());
    });
}

}  // namespace vxk::dtype
