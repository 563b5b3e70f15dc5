// Operations of the controller object whose working forms are not built yet. Until they are, each
// answers as a base form that refuses does: an ERROR trace "<name>: Object not found." and
// env::QelaException code 2 "Object not found: " naming the class. A working form replaces its
// line here (delete the line when adding the operation's own source).
//
// The support-data operations answer 4106 in their base form, as the families without support
// data do.

#include "env/FunctionLogger.h"
#include "vxk/dtype/InternalController.h"

namespace vxk {
namespace dtype {

#define QVK_PENDING(name) refuse("InternalController::" name, "InternalController", __LINE__, __FILE__)

// Firmware image, reset, raw commands and support data.
uint32_t InternalController::flashControllerImage(uint32_t, uint8_t*&, bool) { QVK_PENDING("flashControllerImage"); }
uint32_t InternalController::ResetController() { QVK_PENDING("ResetController"); }
int InternalController::getImageType(uint32_t, uint8_t*&) {
    refuse("InternalController::getImageType()", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::invokeRawCmd(fwk::dtype::OID) { QVK_PENDING("invokeRawCmd"); }
uint32_t InternalController::invokeRawCmdEx(uint8_t*&, uint32_t, uint32_t&) { QVK_PENDING("invokeRawCmdEx"); }
uint32_t InternalController::getTTYLog(std::string&) {
    env::FunctionLogger fl("InternalController::getTTYLog");
    return STATUS_SUPPORT_DATA_UNAVAILABLE;
}
uint32_t InternalController::clearTTYLog() {
    env::FunctionLogger fl("InternalController::clearTTYLog");
    return STATUS_SUPPORT_DATA_UNAVAILABLE;
}
uint32_t InternalController::clearPinnedCache(uint32_t, uint32_t) {
    env::FunctionLogger fl("InternalController::clearPinnedCache");
    return STATUS_SUPPORT_DATA_UNAVAILABLE;
}

// Repository reconciliation.
void InternalController::compareAndUpdateRepository(_QV_CONFIG_DATA*&) { QVK_PENDING("compareAndUpdateRepository"); }

// Storage pools.
uint32_t InternalController::createStoragePool(PoolDescriptor&, std::string&) { QVK_PENDING("createStoragePool"); }
uint32_t InternalController::validatePoolDescriptor(PoolDescriptor&) { QVK_PENDING("validatePoolDescriptor"); }
void InternalController::populatePool(Pool*, PoolDescriptor&, bool) { QVK_PENDING("populatePool"); }
bool InternalController::hasAssociatedPool(std::string, std::string) { QVK_PENDING("hasAssociatedPool"); }
void InternalController::updatePoolCtr() { QVK_PENDING("updatePoolCtr"); }
uint32_t InternalController::createSpannedStoragePool(std::list<std::string>, std::string&) {
    QVK_PENDING("createSpannedStoragePool");
}
uint32_t InternalController::modifyStoragePool(std::string, PoolDescriptor&) { QVK_PENDING("modifyStoragePool"); }
bool InternalController::hasConcreteArray(fwk::dtype::Component*) { QVK_PENDING("hasConcreteArray"); }
uint32_t InternalController::deleteStoragePool(std::string, bool) { QVK_PENDING("deleteStoragePool"); }
uint32_t InternalController::getStoragePool(std::string, PoolDescriptor&) { QVK_PENDING("getStoragePool"); }

// Volume creation, deletion, reconstruction, expansion and initialization.
uint32_t InternalController::createVolume(std::string, StorageVolumeDescriptor&, int&, std::string&) {
    QVK_PENDING("createVolume");
}
uint32_t InternalController::setVirtualDiskProperties(int, StorageVolumeDescriptor&) {
    QVK_PENDING("setVirtualDiskProperties");
}
uint32_t InternalController::modifyVolumeName(int, std::string) { QVK_PENDING("modifyVolumeName"); }
uint32_t InternalController::getVolumeDescriptorDefaults(StorageVolumeDescriptor&) {
    QVK_PENDING("getVolumeDescriptorDefaults");
}
uint32_t InternalController::deleteVolume(int) { QVK_PENDING("deleteVolume"); }
uint32_t InternalController::deleteAllVolumes() { QVK_PENDING("deleteAllVolumes"); }
uint32_t InternalController::startVolumeReconstruction(int, ReconstructionType, RAIDLevel, std::list<std::string>,
                                                       std::string&) {
    QVK_PENDING("startVolumeReconstruction");
}
uint32_t InternalController::startVolumeExpansion(int, ReconstructionType, RAIDLevel, std::list<std::string>,
                                                  std::string&, int) {
    QVK_PENDING("startVolumeExpansion");
}
uint32_t InternalController::startVolumeInitialization(int, InitType, std::string&) {
    QVK_PENDING("startVolumeInitialization");
}
uint32_t InternalController::disableVolumePIState(int) { QVK_PENDING("disableVolumePIState"); }

// Partition information and possible volume sizes.
InternalController::_DiskPartitionInfo* InternalController::getVirtualDiskPartitionInfo(int) {
    QVK_PENDING("getVirtualDiskPartitionInfo");
}
InternalController::_DiskPartitionInfo* InternalController::getPhysicalDiskPartitionInfo(int) {
    QVK_PENDING("getPhysicalDiskPartitionInfo");
}
uint32_t InternalController::getPossibleVolumeSizes(std::string, std::vector<uint64_t>&) {
    QVK_PENDING("getPossibleVolumeSizes");
}

// Rebuild refresh, manufacturing defaults, mirror and personality.
uint32_t InternalController::getStripeSizeFromMFCDefaults() { QVK_PENDING("getStripeSizeFromMFCDefaults"); }
uint32_t InternalController::rejoinMirror(uint8_t, uint32_t) { QVK_PENDING("rejoinMirror"); }
uint32_t InternalController::getPersonality(std::string&) { QVK_PENDING("getPersonality"); }
void InternalController::getBlockSizedata(fwk::dtype::RepositoryObject*, std::string&, std::string&) {
    QVK_PENDING("getBlockSizedata");
}
uint32_t InternalController::getMirrorView(uint32_t, uint32_t, std::vector<int>&) { QVK_PENDING("getMirrorView"); }

#undef QVK_PENDING

}  // namespace dtype
}  // namespace vxk
