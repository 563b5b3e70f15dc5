// Controller-line operations on logical drives and spares: dedicated spares, reconstruction and
// expansion, initialization and its aborts, protection information. The operations that change
// the repository send their command inside the update transaction (runGuarded), so the objects
// they deliver are committed with the command's effect and no other change comes between.

#include <memory>
#include <string>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// Library status 12 (no such logical drive) as the providers report it.
uint32_t volumeStatus(uint32_t status) { return status == 12 ? ctrl::RESULT_LIBRARY_12 : status; }

}  // namespace

uint32_t QuorvanHba::createDedicatedHotspare(fwk::dtype::RepositoryObject* drive, std::vector<int> arrays) {
    env::FunctionLogger fl("QuorvanHba::createDedicatedHotspare");
    QVK_VERIFY(dynamic_cast<PhysicalDrive*>(drive) != nullptr, fl.name(), "dynamic_cast on PhysicalDrive is failed");
    uint16_t const deviceId = static_cast<uint16_t>(drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const status = facade->createDedicatedHotspare(controllerId, deviceId, arrays);
        if (status == 0) updateRepositoryOnAssignSpares(transaction, drive);
        return status;
    });
}

uint32_t QuorvanHba::abortBackgroundInitialization(uint32_t targetId) {
    env::FunctionLogger fl("QuorvanHba::abortBackgroundInitialization");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.abortBackgroundInitialization(id, targetId);
    });
}

uint32_t QuorvanHba::abortVolumeInitialization(uint8_t targetId) {
    env::FunctionLogger fl("QuorvanHba::abortVolumeInitialization");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.stopInitialization(id, targetId);
    });
}

uint32_t QuorvanHba::startVolumeInitialization(int targetId, InitType type, std::string& jobId) {
    env::FunctionLogger fl("QuorvanHba::startVolumeInitialization");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.startInitialization(id, static_cast<uint8_t>(targetId), type == INIT_FULL, jobId);
    });
}

uint32_t QuorvanHba::disableVolumePIState(int targetId) {
    env::FunctionLogger fl("QuorvanHba::disableVolumePIState");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.disableLdPIState(id, static_cast<uint32_t>(targetId));
    });
}

namespace {

// After a reconstruction or expansion was accepted: the refreshed logical drive (with its arrays)
// as modifications in the open transaction. The jobs already delivered stay whatever happens
// here: the operation runs on the controller.
uint32_t refreshAfterReconstruction(QuorvanHba& controller, adap::VexKitFacade& facade, uint32_t controllerId,
                                    uint8_t targetId, fwk::dvapi::TransactionId transaction, char const* name) {
    fwk::dtype::OID volumeOid;
    {
        ctrl::ObjectList volumes =
            ctrl::objectsWithInt(&controller, targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
        QVK_VERIFY(!volumes->empty() && volumes->front() != nullptr, name, "VirtualDisk object not found");
        volumeOid = volumes->front()->getOID();
    }
    std::unique_ptr<_QV_LD_INFO> info(new _QV_LD_INFO());
    uint32_t const status = facade.getVirtualDiskInfo(controllerId, targetId, *info);
    if (status != 0) {
        env::Trace::traceError("%s   -getVirtualDiskInfo failed", name, env::INTERNAL);
        return volumeStatus(status);
    }
    std::unique_ptr<VirtualDisk> fresh(new VirtualDisk(volumeOid, &controller));
    std::unique_ptr<fwk::rep::RepositoryObjectList> changed(controller.refreshVirtualDiskData(targetId, fresh.get()));
    if (!changed) return 0;
    fresh.release();  // the list owns it now
    ctrl::deliverModifications(transaction, *changed);
    return 0;
}

}  // namespace

uint32_t QuorvanHba::startVolumeReconstruction(int targetId, ReconstructionType type, RAIDLevel level,
                                               std::list<std::string> drives, std::string& jobId) {
    env::FunctionLogger fl("QuorvanHba::startVolumeReconstruction");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    auto const target = static_cast<uint8_t>(targetId);
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const status = facade->startReconstruction(controllerId, target, type, level, drives);
        if (status != 0) return status;
        unsigned long long number = 0;
        ctrl::deliverNewVolumeJob<LdReconstructionJobComponent>(transaction, this, target, &number);
        env::Trace::traceDebugFormat("%s: Recon jobcount %d", fl.name(), static_cast<int>(number));
        jobId = ctrl::deliverNewVolumeJob<LdPoolExpansionJobComponent>(transaction, this, target);
        return refreshAfterReconstruction(*this, *facade, controllerId, target, transaction, fl.name());
    });
}

uint32_t QuorvanHba::startVolumeExpansion(int targetId, ReconstructionType type, RAIDLevel level,
                                          std::list<std::string>, std::string& jobId, int percent) {
    env::FunctionLogger fl("QuorvanHba::startVolumeExpansion");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    auto const target = static_cast<uint8_t>(targetId);
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        uint32_t const status = facade->startNewReconstruction(controllerId, target, type, percent, level);
        if (status != 0) return status;
        jobId = ctrl::deliverNewVolumeJob<LdReconstructionJobComponent>(transaction, this, target);
        return refreshAfterReconstruction(*this, *facade, controllerId, target, transaction, fl.name());
    });
}

}  // namespace vxk::dtype
