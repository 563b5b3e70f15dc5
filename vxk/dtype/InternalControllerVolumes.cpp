// Volume maintenance: cache policies, disk cache, write atomicity, SSD-cache membership, locate,
// aborts, suspend and resume of background work, enclosures, and the base forms of the family
// operations on volumes and batteries. None of them changes the repository.

#include <string>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"

namespace vxk::dtype {

namespace {

// The library's "no such logical drive" status, and what the volume setters report for it.
constexpr uint32_t LD_NOT_FOUND = 12;

// Bit of the logical drive's allowed operations that lets its atomicity change.
constexpr uint32_t LD_OP_ATOMICITY = 1u << 31;

// Cache policy bits per argument value; an index past the table is invalid.
constexpr uint8_t READ_BITS[] = {0x00, 0x04, 0x0C};
constexpr uint8_t WRITE_BITS[] = {0x00, 0x01, 0x11};
constexpr uint8_t IO_BITS[] = {0x60, 0x40, 0x20, 0x00};

template <size_t N>
bool policyBits(uint8_t const (&table)[N], int value, uint8_t& bits) {
    if (value < 0 || static_cast<size_t>(value) >= N) return false;
    bits |= table[value];
    return true;
}

// Reads the logical drive, lets `change` edit its properties and writes them back.
template <typename Change>
uint32_t rewriteProperties(adap::VexKitFacade& facade, uint32_t controllerId, uint8_t targetId, uint32_t& readStatus,
                           Change&& change) {
    _QV_LD_INFO info{};
    readStatus = facade.getVirtualDiskInfo(controllerId, targetId, info);
    if (readStatus != 0) return readStatus;
    _QV_LD_PROPERTIES properties = info.ldConfig.properties;
    change(properties);
    return facade.setVirtualDiskProperties(controllerId, targetId, properties);
}

uint32_t reportedReadStatus(uint32_t status) { return status == LD_NOT_FOUND ? InternalController::STATUS_NO_SUCH_VOLUME : status; }

// The Controller object's flag under `key` for a caller that holds the repository read lock; a
// missing object fails the checks.
uint32_t heldControllerFlag(uint32_t controllerId, int key, char const* context) {
    // (sic) kept as the system writes it
    Controller* controller = ctrl::inventoryOf(controllerId, context, "Controler list is empty", "Controller Object is NULL");
    return ctrl::flagOf(*controller, key) ? 1 : 0;
}

// The same under a read lock of its own.
uint32_t controllerFlag(uint32_t controllerId, int key, char const* context) {
    fwk::rep::RepositoryReadLock lock;
    return heldControllerFlag(controllerId, key, context);
}

}  // namespace

uint32_t InternalController::setCachePolicy(uint8_t targetId, ReadPolicy read, WritePolicy write, IOPolicy io) {
    env::FunctionLogger fl("InternalController::setCachePolicy");
    uint8_t policy = 0;
    if (!policyBits(READ_BITS, read, policy) || !policyBits(WRITE_BITS, write, policy) ||
        !policyBits(IO_BITS, io, policy))
        return STATUS_INVALID_ARGUMENT;
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        uint32_t readStatus = 0;
        return rewriteProperties(facade, id, targetId, readStatus,
                                 [&](_QV_LD_PROPERTIES& p) { p.defaultCachePolicy = policy; });
    });
}

uint32_t InternalController::setDiskCachePolicy(int targetId, uint8_t policy) {
    env::FunctionLogger fl("InternalController::setDiskCachePolicy");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        uint32_t readStatus = 0;
        uint32_t const status = rewriteProperties(facade, id, static_cast<uint8_t>(targetId), readStatus,
                                                  [&](_QV_LD_PROPERTIES& p) { p.diskCachePolicy = policy; });
        if (readStatus == 0) return status;
        env::Trace::traceError("InternalController::setDiskCachePolicy getVirtualDiskInfo failed", "", env::INTERNAL);
        return reportedReadStatus(readStatus);
    });
}

uint32_t InternalController::enableOrDisableAtomicWrite(int targetId, _QV_ATOMICITY_TYPE type) {
    env::FunctionLogger fl("InternalController::enableOrDisableAtomicWrite");
    if (isAtomicitySupported() != 1) {
        env::Trace::traceErrorFormat("%s write atomicity feature not supported by controller", fl.name());
        return STATUS_NOT_SUPPORTED;
    }
    uint8_t const target = static_cast<uint8_t>(targetId);
    uint32_t operations = 0;
    uint32_t const opsStatus = getAllowedOperationsonLD(operations, target);
    if (opsStatus != 0) {
        env::Trace::traceErrorFormat("%s unable to retrieve LD allowed operations", fl.name());
        return opsStatus;
    }
    if ((operations & LD_OP_ATOMICITY) == 0) {
        env::Trace::traceErrorFormat("%s atomicity state change not supported on LD %d", fl.name(), targetId);
        return STATUS_NOT_SUPPORTED;
    }
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        uint32_t readStatus = 0;
        uint32_t const status = rewriteProperties(facade, id, target, readStatus, [&](_QV_LD_PROPERTIES& p) {
            p.atomicBits = static_cast<uint8_t>((p.atomicBits & ~0x03u) | (static_cast<uint8_t>(type) & 0x03u));
        });
        if (readStatus != 0) {
            env::Trace::traceError(std::string(fl.name()) + " getVirtualDiskInfo failed", fl.name(), env::INTERNAL);
            return reportedReadStatus(readStatus);
        }
        if (status != 0) env::Trace::traceErrorFormat("%s unable to set atomic write policy on LD", fl.name());
        return status;
    });
}

uint32_t InternalController::isAtomicitySupported() {
    env::FunctionLogger fl("InternalController::isAtomicitySupported");
    return controllerFlag(getControllerId(), ctrlattr::SUPPORT_ATOMICITY, fl.name());
}

uint32_t InternalController::isDLCEnabled() {
    env::FunctionLogger fl("InternalController::isDLCEnabled");
    // Asked by the drive providers while they fill an instance under the request's read lock: a
    // second hold by this thread would deadlock against a waiting writer.
    return heldControllerFlag(getControllerId(), ctrlattr::DLC_SUPPORTED, fl.name());
}

uint32_t InternalController::assignUnassigncacheRail(std::list<int> targetIds, int assign) {
    env::FunctionLogger fl("InternalController::assignUnassigncacheRail");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return assign != 0 ? facade.assignLD(id, targetIds, assign) : facade.getCacheRailLDs(id, targetIds);
    });
}

uint32_t InternalController::locateVolume(uint8_t targetId, uint8_t duration) {
    return ctrl::withFacade(*this, "InternalController::locateVolume", [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.startLocateLD(id, targetId, duration);
    });
}

uint32_t InternalController::stopLocateVolume(uint8_t targetId) {
    return ctrl::withFacade(*this, "InternalController::stopLocateVolume",
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.stopLocateLD(id, targetId); });
}

uint32_t InternalController::abortVolumeConsistencyCheck(uint8_t targetId) {
    return ctrl::withFacade(*this, "InternalController::abortVolumeConsistencyCheck",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.abortCheckConsistency(id, targetId);
                            });
}

uint32_t InternalController::startEnclosureLocate(uint16_t enclosureDeviceId) {
    return ctrl::withFacade(*this, "InternalController::startEnclosureLocate",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.locateEnclosure(id, enclosureDeviceId);
                            });
}

uint32_t InternalController::shutdownEnclosure(uint16_t enclosureDeviceId) {
    return ctrl::withFacade(*this, "InternalController::shutdownEnclosure",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.shutdownEnclosure(id, enclosureDeviceId);
                            });
}

// ---- suspend and resume: the requested state text goes to the facade as the job providers
// pass it ("3" suspend, "32770" resume) ----

uint32_t InternalController::suspendResumeVolumeConsistencyCheck(uint8_t targetId, std::string requestedState) {
    return ctrl::withFacade(*this, "InternalController::suspendResumeVolumeConsistencyCheck",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.suspendResumeCheckConsistency(id, targetId, requestedState);
                            });
}

uint32_t InternalController::suspendResumeBadBlockScanJob(uint8_t id8, std::string requestedState) {
    return ctrl::withFacade(*this, "InternalController::suspendResumeBadBlockScanJob",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.suspendResumeBadBlockScan(id, id8, requestedState);
                            });
}

uint32_t InternalController::suspendResumePdRebuildJob(uint8_t deviceId, std::string requestedState) {
    return ctrl::withFacade(*this, "InternalController::suspendResumePdRebuildJob",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.suspendResumePdRebuild(id, deviceId, requestedState);
                            });
}

uint32_t InternalController::suspendResumeLdReconstructionJob(uint8_t targetId, std::string requestedState) {
    return ctrl::withFacade(*this, "InternalController::suspendResumeLdReconstructionJob",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.suspendResumeLdReconstruction(id, targetId, requestedState);
                            });
}

uint32_t InternalController::suspendResumeCopybackJob(uint8_t deviceId, std::string requestedState) {
    return ctrl::withFacade(*this, "InternalController::suspendResumeCopybackJob",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.suspendResumeCopyback(id, deviceId, requestedState);
                            });
}

uint32_t InternalController::suspendResumeBackgroundInitializationJob(uint8_t targetId, std::string requestedState) {
    return ctrl::withFacade(*this, "InternalController::suspendResumeBackgroundInitializationJob",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.suspendResumeBackgroundInit(id, targetId, requestedState);
                            });
}

// ---- base forms of the family operations ----

uint32_t InternalController::checkConsistency(int, std::string&, std::string) {
    refuse("InternalController::checkConsistency", "checkConsistency", __LINE__, __FILE__);
}

uint32_t InternalController::abortBackgroundInitialization(uint32_t) {
    refuse("InternalController::abortBackgroundInitialization", "abortBackgroundInitialization", __LINE__, __FILE__);
}

uint32_t InternalController::abortVolumeInitialization(uint8_t) {
    refuse("InternalController::abortVolumeInitialization", "InternalController", __LINE__, __FILE__);
}

uint32_t InternalController::startBatteryLearning() {
    env::Trace::traceErrorFormat("%s", "InternalController::startBatteryLearning: Object not found. ");
    throw QVK_EXCEPTION("InternalController::startBatteryLearning", ctrl::OBJECT_NOT_FOUND, "Object not found: ",
                             "InternalController");
}

uint32_t InternalController::startBatterySleep() {
    refuse("InternalController::startBatterySleep", "InternalController", __LINE__, __FILE__);
}

uint32_t InternalController::setBatteryProperties(int, fwk::dtype::ValueAttribute*) {
    refuse("InternalController::setBatteryProperties", "InternalController", __LINE__, __FILE__);
}

}  // namespace vxk::dtype
