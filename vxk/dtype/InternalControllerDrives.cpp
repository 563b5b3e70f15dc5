// Drive operations: drive actions and states, missing drives, locate, copyback, the drive
// diagnostic and the drive data reads.
//
// An action that changes the controller runs as a command first, outside any transaction; the
// repository refresh that follows reads the changed objects back and delivers them in one
// guarded transaction.

#include <memory>
#include <string>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// Allowed-operation bit each drive action needs; -1: always allowed.
constexpr int ACTION_BITS[] = {0, 1, 8, 9, 10, -1, -1, 12, -1};
constexpr int ACTION_COUNT = sizeof(ACTION_BITS) / sizeof(ACTION_BITS[0]);

// Wanted drive states setDriveState accepts, with the allowed-operation bit each needs.
struct StateRow {
    InternalController::PDState state;
    int bit;
};
constexpr StateRow STATE_ROWS[] = {
    {InternalController::PD_STATE_UNCONFIGURED_GOOD, 4},
    {InternalController::PD_STATE_UNCONFIGURED_BAD, 3},
    {InternalController::PD_STATE_FAILED, 2},
    {InternalController::PD_STATE_SYSTEM, 18},
};

bool bitSet(uint32_t operations, int bit) { return bit < 0 || ((operations >> bit) & 1u) != 0; }

InternalController::DriveJobFactory g_DriveJobFactory = nullptr;

}  // namespace

void InternalController::setDriveJobFactory(DriveJobFactory factory) { g_DriveJobFactory = factory; }

uint32_t InternalController::initiateDriveAction(uint16_t deviceId, DriveAction action, std::string& jobId) {
    env::FunctionLogger fl("InternalController::initiateDriveAction");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;

    uint32_t operations = 0;
    uint32_t status = facade->getPDAllowedOperations(controllerId, deviceId, operations);
    if (status != 0) return status;
    int const index = static_cast<int>(action);
    if (index < 0 || index >= ACTION_COUNT || !bitSet(operations, ACTION_BITS[index])) {
        env::Trace::traceDebugFormat("%s: Action %u not supported", fl.name(), static_cast<unsigned>(action));
        return 1;
    }

    status = facade->initiatePDAction(controllerId, deviceId, action);
    if (status != 0) return status;

    // The target ids of the logical drives on a drive whose rebuild started; read before the
    // transaction opens. A failed read leaves them unknown: nothing but the job is recorded then.
    _VK_LD_OF_PD_T lds{};
    bool ldsKnown = false;
    if (action == DRIVE_START_REBUILD) {
        env::Trace::traceDebugFormat("%s: updating logical drives", fl.name());
        ldsKnown = facade->getLDofPD(controllerId, deviceId, lds) == 0;
    }

    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        if (action == DRIVE_FORMAT || action == DRIVE_START_REBUILD) {
            if (g_DriveJobFactory != nullptr) {
                unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
                std::string const text = std::to_string(number);
                std::unique_ptr<fwk::dtype::JobComponent> job(g_DriveJobFactory(
                    action == DRIVE_FORMAT ? DriveJobKind::FORMAT : DriveJobKind::REBUILD,
                    computl::Util::makeOid("", text.c_str()), static_cast<uint32_t>(number), deviceId, this));
                if (job) {
                    jobId = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
                    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, job.release());
                }
            } else {
                env::Trace::traceErrorFormat("%s: no job class for drive action %u", fl.name(),
                                             static_cast<unsigned>(action));
            }
        }
        if (action == DRIVE_START_REBUILD) {
            if (!ldsKnown) return status;
            uint32_t const count = lds.count < sizeof(lds.targetIds) ? lds.count : sizeof(lds.targetIds);
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t const targetId = lds.targetIds[i];
                ctrl::ObjectList found =
                    ctrl::objectsWithInt(this, targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
                if (found->empty()) return status;
                auto* stored = dynamic_cast<VirtualDisk*>(found->front());
                QVK_VERIFY(stored != nullptr, fl.name(), "dynamic_cast on VirtualDisk is failed");
                std::unique_ptr<VirtualDisk> fresh(new VirtualDisk(stored->getOID(), this));
                ctrl::OwnedObjects changes(refreshVirtualDiskData(targetId, fresh.get()));
                if (!changes) continue;
                // The list now holds the refreshed virtual disk; it is delivered with the others.
                fresh.release();
                ctrl::deliverModifications(transaction, *changes);
            }
        }
        env::Trace::traceDebugFormat("%s: updating drive", fl.name());
        ctrl::ObjectList drives =
            ctrl::objectsWithInt(this, deviceId, PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
        if (drives->empty()) return status;
        auto* drive = dynamic_cast<PhysicalDrive*>(drives->front());
        QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
        std::unique_ptr<PhysicalDrive> fresh = ctrl::refreshedDrive(*facade, controllerId, *drive, fl.name());
        if (fresh) fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, fresh.release());
        return status;
    });
}

uint32_t InternalController::setDriveState(uint16_t deviceId, PDState state) {
    env::FunctionLogger fl("InternalController::setDriveState");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    uint32_t operations = 0;
    uint32_t const status = facade->getPDAllowedOperations(controllerId, deviceId, operations);
    if (status != 0) return status;
    for (StateRow const& row : STATE_ROWS)
        if (row.state == state && bitSet(operations, row.bit)) return facade->setPDState(controllerId, deviceId, state);
    env::Trace::traceDebugFormat("%s: Action %u not supported", fl.name(), static_cast<unsigned>(state));
    return STATUS_REFUSED;
}

uint32_t InternalController::replaceMissingDrive(uint16_t deviceId, uint8_t arrayRef, uint8_t row) {
    return ctrl::withFacade(*this, "InternalController::replaceMissingDrive",
                            [&](adap::VexKitFacade& facade, uint32_t id) {
                                return facade.replaceMissingPD(id, deviceId, arrayRef, row);
                            });
}

uint32_t InternalController::locateDrive(uint16_t deviceId, uint8_t duration) {
    return ctrl::withFacade(*this, "InternalController::locateDrive", [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.startLocatePD(id, deviceId, duration);
    });
}

uint32_t InternalController::stopDriveLocate(uint16_t deviceId) {
    return ctrl::withFacade(*this, "InternalController::stopDriveLocate",
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.stopLocatePD(id, deviceId); });
}

uint32_t InternalController::startCopyback(uint32_t source, uint32_t destination, std::string& jobId) {
    env::FunctionLogger fl("InternalController::startCopyback");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.startCopyback(id, source, destination, jobId);
    });
}

uint32_t InternalController::abortCopyback(uint32_t drive) {
    env::FunctionLogger fl("InternalController::abortCopyback");
    return ctrl::withFacade(*this, fl.name(),
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.abortCopyback(id, drive); });
}

uint32_t InternalController::runDiagnosticOnDrive(uint32_t controllerId, uint16_t deviceId, std::string& jobId) {
    env::FunctionLogger fl("InternalController::runDiagnosticOnDrive");
    // The facade is this controller's; the controller id of the call is the caller's.
    adap::VexKitFacade* facade = ctrl::facadeOf(getControllerId(), fl.name());
    return facade == nullptr ? ctrl::NO_FACADE_STATUS : facade->runDriveSelfCheck(controllerId, deviceId, jobId);
}

uint32_t InternalController::getDriveManufactureDate(uint16_t deviceId, std::string& date) {
    env::FunctionLogger fl("InternalController::getDriveManufactureDate");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getDriveManufactureDate(id, deviceId, date);
    });
}

uint32_t InternalController::getDriveSku(uint16_t deviceId, std::string& sku) {
    env::FunctionLogger fl("InternalController::driveSku");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getDriveSku(id, deviceId, sku);
    });
}

}  // namespace vxk::dtype
