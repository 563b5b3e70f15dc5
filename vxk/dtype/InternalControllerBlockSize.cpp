// The block sizes of a logical drive's or a pool's drives, as the configuration log and the pool
// and volume code read them.

#include <memory>
#include <string>
#include <typeinfo>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// Attributes 81 and 82 of the drive as text; the outputs change only when the drive has them.
void blockSizesOf(fwk::dtype::RepositoryObject& drive, std::string& user, std::string& emulated) {
    fwk::dtype::ValueAttribute* userValue = drive.getValueAttributePermissive(PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE);
    fwk::dtype::ValueAttribute* emulatedValue = drive.getValueAttributePermissive(pdattr::EMULATED_BLOCK_SIZE);
    if (userValue != nullptr) user = drive.getValueAttributeStr(PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE);
    if (emulatedValue != nullptr) emulated = drive.getValueAttributeStr(pdattr::EMULATED_BLOCK_SIZE);
}

// The device id of the first drive the logical drive's spans name, in the order the card lists a
// logical drive's drives (span order, arrays without drives skipped, then slot order), read from
// the stored arrays: block sizes are read under read holds and while a commit builds its
// indications, where no card command may run. -1 when no span names a drive.
long long firstDriveOf(InternalController& owner, VirtualDisk& vd) {
    auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(vd.getAttribute(VirtualDisk::KEY_SPAN));
    if (spans == nullptr) return -1;
    long long const depth = vd.getValueAttributeInt(VirtualDisk::KEY_SPAN_DEPTH);
    fwk::dtype::CollectionIterator span = spans->iterator();
    for (long long s = 0; s < depth && span.hasNext(); ++s) {
        fwk::dtype::TupleAttribute* row = span.nextTuple();
        if (row == nullptr || row->getValueAttribute(VirtualDisk::KEY_SPAN_ARRAY_REF) == nullptr) continue;
        ctrl::ObjectList arrays = ctrl::objectsWithInt(&owner, row->getIntValue(VirtualDisk::KEY_SPAN_ARRAY_REF),
                                                       Array::KEY_ARRAY_REF, typeid(Array));
        for (fwk::dtype::RepositoryObject* array : *arrays) {
            if (array->getValueAttributeInt(Array::KEY_NUM_DRIVES) == 0) continue;
            auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(array->getAttribute(Array::KEY_PD));
            if (drives == nullptr) continue;
            fwk::dtype::CollectionIterator slot = drives->iterator();
            fwk::dtype::TupleAttribute* first = slot.hasNext() ? slot.nextTuple() : nullptr;
            if (first != nullptr && first->getValueAttribute(Array::KEY_PD_DEVICE_ID) != nullptr)
                return first->getIntValue(Array::KEY_PD_DEVICE_ID);
        }
    }
    return -1;
}

}  // namespace

void InternalController::getBlockSizedata(fwk::dtype::RepositoryObject* object, std::string& userBlockSize,
                                          std::string& emulatedBlockSize) {
    env::FunctionLogger fl("InternalController::getBlockSizedata");
    if (object == nullptr) return;
    if (typeid(*object) == typeid(VirtualDisk)) {
        auto* vd = dynamic_cast<VirtualDisk*>(object);
        QVK_VERIFY(vd != nullptr, fl.name(), "dynamic cast on vd object is failed");
        auto* owner = dynamic_cast<InternalController*>(vd->getTopLevelSystem());
        QVK_VERIFY(owner != nullptr, fl.name(), "dynamic cast on topLevelSystem object is failed");
        long long const deviceId = firstDriveOf(*owner, *vd);
        if (deviceId < 0) return;
        ctrl::ObjectList found =
            ctrl::objectsWithInt(owner, deviceId, PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive));
        if (found->empty()) return;
        auto* drive = dynamic_cast<PhysicalDrive*>(found->front());
        QVK_VERIFY(drive != nullptr, fl.name(), "dynamic cast on physicalDrive object is failed");
        blockSizesOf(*drive, userBlockSize, emulatedBlockSize);
        return;
    }
    if (typeid(*object) == typeid(Pool)) {
        auto* pool = dynamic_cast<Pool*>(object);
        QVK_VERIFY(pool != nullptr, fl.name(), "dynamic cast on pool object is failed");
        auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
        if (drives == nullptr || drives->numElements() == 0) return;
        fwk::dtype::CollectionIterator it = drives->iterator();
        fwk::dtype::ValueAttribute* first = it.nextValue();
        if (first == nullptr) return;
        // The drive among the pool's own controller's; every controller's when the pool names no
        // stored controller.
        fwk::dtype::TopLevelSystem* system = pool->getTopLevelSystem();
        bool const stored =
            system != nullptr && fwk::rep::RepositoryQueryIntf::getInstance(system->getOID(), false) != nullptr;
        ctrl::ObjectList found = ctrl::objectsWithText(stored ? system : nullptr, first->getStrValue(false),
                                                       PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(PhysicalDrive));
        if (found->empty()) return;
        auto* drive = dynamic_cast<PhysicalDrive*>(found->front());
        QVK_VERIFY(drive != nullptr, fl.name(), "dynamic cast on pd object is failed");
        blockSizesOf(*drive, userBlockSize, emulatedBlockSize);
    }
}

}  // namespace vxk::dtype
