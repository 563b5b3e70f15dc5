// Repository update when a drive's rebuild starts: the logical drive it rebuilds and the drive.

#include <memory>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

// Finds the logical drive that a rebuilding drive belongs to and brings the repository up to date
// for both. The facade maps the drive's device id to target ids, and the first of them selects the
// stored VirtualDisk. refreshVirtualDiskData then fills a bare object for that volume and returns
// it with the change sets of its arrays and pool, which are delivered in one transaction. The
// drive itself is refreshed after that transaction has ended. A drive in no logical drive, or a
// target id without a VirtualDisk, is refused before anything is delivered.
uint32_t InternalController::updateOnRebuild(fwk::dtype::RepositoryObject* drive) {
    env::FunctionLogger fl("InternalController::updateOnRebuild");
    QVK_VERIFY(dynamic_cast<PhysicalDrive*>(drive) != nullptr, fl.name(),
                               "dynamic_cast on PhysicalDrive is failed");
    _VK_LD_OF_PD_T lds{};
    uint16_t const deviceId = static_cast<uint16_t>(drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getLDofPD(id, deviceId, lds);
    });
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - logical drive of drive %u not known: %u", fl.name(), deviceId, status);
        return status;
    }
    if (lds.count == 0) {
        env::Trace::traceErrorFormat("%s - drive %u belongs to no logical drive", fl.name(), deviceId);
        return STATUS_REFUSED;
    }
    uint8_t const targetId = lds.targetIds[0];
    env::Trace::traceDebugFormat("%s - ld found %u", fl.name(), static_cast<unsigned>(targetId));
    ctrl::ObjectList volumes = ctrl::objectsWithInt(this, targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
    if (volumes->empty()) {
        env::Trace::traceErrorFormat("%s - no VirtualDisk for ld %u", fl.name(), static_cast<unsigned>(targetId));
        return STATUS_REFUSED;
    }
    auto* stored = dynamic_cast<VirtualDisk*>(volumes->front());
    QVK_VERIFY(stored != nullptr, fl.name(), "dynamic_cast on VirtualDisk is failed");
    std::unique_ptr<VirtualDisk> fresh(new VirtualDisk(stored->getOID(), stored->getTopLevelSystem()));
    // A null result means the volume information could not be read. fresh then still owns its
    // object and frees it, the transaction carries no change, and the drive is still refreshed
    // below.
    std::unique_ptr<fwk::rep::RepositoryObjectList> changed(refreshVirtualDiskData(targetId, fresh.get()));
    if (changed) fresh.release();  // the list owns it now
    env::Trace::traceDebugFormat("%s - Staring Transaction", fl.name());
    {
        InternalController::ConfigurationTransaction transaction;
        if (changed) ctrl::deliverModifications(transaction.id(), *changed);
        transaction.end();
    }
    getPdInfoAndUpdateObject(drive, nullptr);
    return 0;
}

}  // namespace vxk::dtype
