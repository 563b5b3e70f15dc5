// A volume's name and cache settings, the default volume request, and the base forms of the
// family operations on volumes (reconstruction, expansion, initialization, protection
// information), which refuse.

#include <cstring>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

using ctrl::RESULT_LIBRARY_12;
constexpr uint32_t RESULT_NAME_TOO_LONG = 4103;
constexpr uint32_t RESULT_CACHE_POLICY = 4110;
using ctrl::RESULT_NO_DEFAULTS;
// Volume names are at most 15 characters: the properties hold 16 bytes.
constexpr size_t MAX_NAME = sizeof(_QV_LD_PROPERTIES::name) - 1;

// The cache policy byte of the three policies; false at the first value out of range.
bool cachePolicyByte(uint32_t read, uint32_t write, uint32_t io, uint8_t& out) {
    static uint8_t const READ_BITS[] = {0x00, 0x04, 0x0C};
    static uint8_t const WRITE_BITS[] = {0x00, 0x01, 0x11};
    static uint8_t const IO_BITS[] = {0x60, 0x40, 0x20, 0x00};
    if (read >= sizeof READ_BITS || write >= sizeof WRITE_BITS || io >= sizeof IO_BITS) return false;
    out = static_cast<uint8_t>(READ_BITS[read] | WRITE_BITS[write] | IO_BITS[io]);
    return true;
}

// Writes `properties` to the volume on `target`, then commits what the card holds afterwards to
// the stored volume of OID `volumeOid`, so that the repository shows the change before the caller
// answers. The event thread waits from the write to the commit (a later event then finds the
// change committed), and the card is read before the transaction opens: no card command runs
// while a commit could wait for it. A volume deleted meanwhile (or a null OID) is not written.
uint32_t writeVolumeProperties(InternalController& controller, adap::VexKitFacade& facade, uint32_t controllerId,
                               uint8_t target, _QV_LD_PROPERTIES properties, fwk::dtype::OID const& volumeOid,
                               char const* name) {
    env::Lock serial(&InternalController::configurationMutex());
    uint32_t const status = facade.setVirtualDiskProperties(controllerId, target, properties);
    if (status != 0) return status;
    auto info = std::make_unique<_QV_LD_INFO>();
    uint32_t const read = facade.getVirtualDiskInfo(controllerId, target, *info);
    if (read != 0) {
        env::Trace::traceErrorFormat("%s   -getVirtualDiskInfo failed", name);
        return read == 12 ? RESULT_LIBRARY_12 : read;
    }
    return InternalController::runGuarded(name, [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        if (fwk::rep::RepositoryQueryIntf::getInstance(volumeOid, false) == nullptr) {
            env::Trace::traceErrorFormat("%s: the volume was deleted during the request", name);
            return 0u;
        }
        auto change = std::make_unique<VirtualDisk>(volumeOid, &controller);
        change->initializeVirtualDiskProperties(info->ldConfig.properties);
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change.release());
        return 0u;
    });
}

// The OID of the controller's stored volume on `targetId`; with `required` a missing volume fails
// "VirtualDisk list is NULL", else it gives the null OID (nothing to write back to).
fwk::dtype::OID storedVolumeOid(InternalController& controller, int targetId, bool required, char const* name) {
    fwk::rep::RepositoryReadLock lock;
    ctrl::ObjectList volumes = ctrl::objectsWithInt(&controller, targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
    if (volumes->empty() && !required) return fwk::dtype::OID();
    QVK_VERIFY(!volumes->empty(), name, "VirtualDisk list is NULL");
    QVK_VERIFY(volumes->front() != nullptr, name, "VirtualDisk object not found");
    return volumes->front()->getOID();
}

}  // namespace

uint32_t InternalController::setVirtualDiskProperties(int targetId, StorageVolumeDescriptor& request) {
    env::FunctionLogger fl("InternalController::setVirtualDiskProperties");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    auto const target = static_cast<uint8_t>(targetId);
    auto info = std::make_unique<_QV_LD_INFO>();
    uint32_t status = facade->getVirtualDiskInfo(controllerId, target, *info);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s   -getVirtualDiskInfo failed", fl.name());
        return status == 12 ? RESULT_LIBRARY_12 : status;
    }
    _QV_LD_PROPERTIES properties = info->ldConfig.properties;
    properties.accessPolicy = static_cast<uint8_t>(request.accessPolicy);
    if (!cachePolicyByte(request.readPolicy, request.writePolicy, request.ioPolicy, properties.defaultCachePolicy))
        return RESULT_CACHE_POLICY;
    if (request.volName.size() > MAX_NAME) {
        env::Trace::traceErrorFormat("%s ... Name too long", fl.name());
        return RESULT_NAME_TOO_LONG;
    }
    if (!request.volName.empty()) {
        std::memset(properties.name, 0, sizeof properties.name);
        std::memcpy(properties.name, request.volName.data(), request.volName.size());
    }
    fwk::dtype::OID const volumeOid = storedVolumeOid(*this, targetId, true, fl.name());
    return writeVolumeProperties(*this, *facade, controllerId, target, properties, volumeOid, fl.name());
}

uint32_t InternalController::modifyVolumeName(int targetId, std::string name) {
    env::FunctionLogger fl("InternalController::modifyVolumeName");
    if (name.size() > MAX_NAME) {
        env::Trace::traceErrorFormat("InternalControllermodifyVolumeName Name too long");
        return RESULT_NAME_TOO_LONG;
    }
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    auto const target = static_cast<uint8_t>(targetId);
    auto info = std::make_unique<_QV_LD_INFO>();
    uint32_t const status = facade->getVirtualDiskInfo(controllerId, target, *info);
    if (status != 0) {
        env::Trace::traceErrorFormat("InternalController::modifyVolumeName getVirtualDiskInfo failed");
        return status == 12 ? RESULT_LIBRARY_12 : status;
    }
    _QV_LD_PROPERTIES properties = info->ldConfig.properties;
    std::memset(properties.name, 0, sizeof properties.name);
    std::memcpy(properties.name, name.data(), name.size());
    // The stored volume shows the new name before the rename answers: a read right after it
    // must not find the old one.
    fwk::dtype::OID const volumeOid = storedVolumeOid(*this, targetId, false, fl.name());
    return writeVolumeProperties(*this, *facade, controllerId, target, properties, volumeOid, fl.name());
}

uint32_t InternalController::getVolumeDescriptorDefaults(StorageVolumeDescriptor& request) {
    env::FunctionLogger fl("InternalController::getVolumeDescriptorDefaults");
    _QV_MFC_DEFAULTS defaults;
    std::memset(&defaults, 0, sizeof defaults);
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t controllerId) {
        return facade.getMFCDefaultsFunc(controllerId, defaults);
    });
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - failed to get MFC Defaults.", fl.name());
        return RESULT_NO_DEFAULTS;
    }
    request.stripeSize = defaults.stripeSize;
    request.diskCachePolicy = 0;
    request.ioPolicy = defaults.ioPolicy;
    request.readPolicy = defaults.readPolicy;
    request.writePolicy = defaults.writePolicy;
    request.accessPolicy = 0;
    request.useStripeSizeFromPool = false;
    request.bgi = true;
    return 0;
}

uint32_t InternalController::startVolumeReconstruction(int, ReconstructionType, RAIDLevel, std::list<std::string>,
                                                       std::string&) {
    refuse("InternalController::startVolumeReconstruction", "InternalController", __LINE__, __FILE__);
}

uint32_t InternalController::startVolumeExpansion(int, ReconstructionType, RAIDLevel, std::list<std::string>,
                                                  std::string&, int) {
    refuse("InternalController::startVolumeExpansion", "InternalController", __LINE__, __FILE__);
}

uint32_t InternalController::startVolumeInitialization(int, InitType, std::string&) {
    refuse("InternalController::startVolumeInitialization", "InternalController", __LINE__, __FILE__);
}

uint32_t InternalController::disableVolumePIState(int) {
    refuse("InternalController::disableVolumePIState", "InternalController", __LINE__, __FILE__);
}

}  // namespace vxk::dtype
