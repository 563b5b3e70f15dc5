// The block sizes of a logical drive's or a pool's drives, as the configuration log and the pool
// and volume code read them.

#include <memory>
#include <string>
#include <typeinfo>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk {
namespace dtype {

namespace {

// The drive's emulated block size (its user-data block size is PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE).
constexpr int KEY_EMULATED_BLOCK_SIZE = 82;

// Attributes 81 and 82 of the drive as text; the outputs change only when the drive has them.
void blockSizesOf(fwk::dtype::RepositoryObject& drive, std::string& user, std::string& emulated) {
    fwk::dtype::ValueAttribute* userValue = drive.getValueAttribute(PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE);
    fwk::dtype::ValueAttribute* emulatedValue = drive.getValueAttribute(KEY_EMULATED_BLOCK_SIZE);
    if (userValue != nullptr) user = drive.getValueAttributeStr(PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE);
    if (emulatedValue != nullptr) emulated = drive.getValueAttributeStr(KEY_EMULATED_BLOCK_SIZE);
}

}  // namespace

void InternalController::getBlockSizedata(fwk::dtype::RepositoryObject* object, std::string& userBlockSize,
                                          std::string& emulatedBlockSize) {
    env::FunctionLogger fl("InternalController::getBlockSizedata");
    if (object == nullptr) return;
    if (typeid(*object) == typeid(VirtualDisk)) {
        auto* vd = dynamic_cast<VirtualDisk*>(object);
        env::QelaException::verify(vd != nullptr, fl.name(), "dynamic cast on vd object is failed", __LINE__, __FILE__);
        auto* owner = dynamic_cast<InternalController*>(vd->getTopLevelSystem());
        env::QelaException::verify(owner != nullptr, fl.name(), "dynamic cast on topLevelSystem object is failed",
                                   __LINE__, __FILE__);
        uint8_t const targetId = static_cast<uint8_t>(vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID));
        std::unique_ptr<_VK_PD_IN_LD_T> pds(new _VK_PD_IN_LD_T());
        uint32_t const controllerId = owner->getControllerId();
        adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
        if (facade == nullptr || facade->getAssociatedPhysicalDrives(controllerId, targetId, *pds) != 0) return;
        env::Trace::traceDebugFormat("%s", "getAssociatedPhysicalDrives successful");
        if (pds->count == 0) return;
        ctrl::ObjectList found =
            ctrl::objectsWithInt(owner, pds->deviceIds[0], PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
        if (found->empty()) return;
        auto* drive = dynamic_cast<PhysicalDrive*>(found->front());
        env::QelaException::verify(drive != nullptr, fl.name(), "dynamic cast on physicalDrive object is failed",
                                   __LINE__, __FILE__);
        blockSizesOf(*drive, userBlockSize, emulatedBlockSize);
        return;
    }
    if (typeid(*object) == typeid(Pool)) {
        auto* pool = dynamic_cast<Pool*>(object);
        env::QelaException::verify(pool != nullptr, fl.name(), "dynamic cast on pool object is failed", __LINE__,
                                   __FILE__);
        auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
        if (drives == nullptr || drives->numElements() == 0) return;
        fwk::dtype::CollectionIterator it = drives->iterator();
        fwk::dtype::ValueAttribute* first = it.nextValue();
        if (first == nullptr) return;
        ctrl::ObjectList found = ctrl::objectsWithText(nullptr, first->getStrValue(false),
                                                       PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(PhysicalDrive));
        if (found->empty()) return;
        auto* drive = dynamic_cast<PhysicalDrive*>(found->front());
        env::QelaException::verify(drive != nullptr, fl.name(), "dynamic cast on pd object is failed", __LINE__,
                                   __FILE__);
        blockSizesOf(*drive, userBlockSize, emulatedBlockSize);
    }
}

}  // namespace dtype
}  // namespace vxk
