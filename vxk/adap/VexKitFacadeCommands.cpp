// The base forms of the facade commands the controller object's operations send: a library
// family whose facade does not send a command answers "not supported".

#include "vxk/adap/VexKitFacade.h"

#include <memory>

#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"

namespace vxk {
namespace adap {

namespace {

// Library status "not supported".
constexpr uint32_t NOT_SUPPORTED = 0x800E;

uint32_t notSupported(char const* name) {
    env::Trace::traceErrorFormat("%s: not supported.", name);
    return NOT_SUPPORTED;
}

}  // namespace

uint32_t VexKitFacade::setControllerProperties(uint32_t, _QV_CTRL_PROP&) {
    return notSupported("VexKitFacade::setControllerProperties");
}

uint32_t VexKitFacade::scanForeignConfig(uint32_t, _QV_FOREIGN_CFG_GUIDS&) {
    return notSupported("VexKitFacade::scanForeignConfig");
}

uint32_t VexKitFacade::previewForeignConfig(uint32_t, uint8_t, _QV_CONFIG_DATA*&) {
    return notSupported("VexKitFacade::previewForeignConfig");
}

uint32_t VexKitFacade::importForeignConfig(uint32_t, uint8_t) {
    return notSupported("VexKitFacade::importForeignConfig");
}

uint32_t VexKitFacade::clearForeignConfig(uint32_t, uint8_t) {
    return notSupported("VexKitFacade::clearForeignConfig");
}

uint32_t VexKitFacade::initiatePDAction(uint32_t, uint16_t, vxk::dtype::InternalController::DriveAction) {
    return notSupported("VexKitFacade::initiatePDAction");
}

uint32_t VexKitFacade::setPDState(uint32_t, uint16_t, vxk::dtype::InternalController::PDState) {
    return notSupported("VexKitFacade::setPDState");
}

uint32_t VexKitFacade::replaceMissingPD(uint32_t, uint16_t, uint8_t, uint8_t) {
    return notSupported("VexKitFacade::replaceMissingPD");
}

uint32_t VexKitFacade::startLocatePD(uint32_t, uint16_t, uint8_t) {
    return notSupported("VexKitFacade::startLocatePD");
}

uint32_t VexKitFacade::stopLocatePD(uint32_t, uint16_t) {
    return notSupported("VexKitFacade::stopLocatePD");
}

uint32_t VexKitFacade::removeHotspare(uint32_t, uint16_t) {
    return notSupported("VexKitFacade::removeHotspare");
}

uint32_t VexKitFacade::runDriveSelfCheck(uint32_t, uint16_t, std::string&) {
    return notSupported("VexKitFacade::runDriveSelfCheck");
}

uint32_t VexKitFacade::getDriveSku(uint32_t, uint16_t, std::string&) {
    return notSupported("VexKitFacade::getDriveSku");
}

uint32_t VexKitFacade::getDriveManufactureDate(uint32_t, uint16_t, std::string&) {
    return notSupported("VexKitFacade::getDriveManufactureDate");
}

uint32_t VexKitFacade::setVirtualDiskProperties(uint32_t, uint8_t, _QV_LD_PROPERTIES&) {
    return notSupported("VexKitFacade::setVirtualDiskProperties");
}

uint32_t VexKitFacade::startLocateLD(uint32_t, uint8_t, uint8_t) {
    return notSupported("VexKitFacade::startLocateLD");
}

uint32_t VexKitFacade::stopLocateLD(uint32_t, uint8_t) {
    return notSupported("VexKitFacade::stopLocateLD");
}

uint32_t VexKitFacade::abortCheckConsistency(uint32_t, uint8_t) {
    return notSupported("VexKitFacade::abortCheckConsistency");
}

uint32_t VexKitFacade::assignLD(uint32_t, std::list<int>, int) {
    return notSupported("VexKitFacade::assignLD");
}

uint32_t VexKitFacade::getCacheRailLDs(uint32_t, std::list<int>) {
    return notSupported("VexKitFacade::getCacheRailLDs");
}

uint32_t VexKitFacade::locateEnclosure(uint32_t, uint16_t) {
    return notSupported("VexKitFacade::locateEnclosure");
}

uint32_t VexKitFacade::shutdownEnclosure(uint32_t, uint16_t) {
    return notSupported("VexKitFacade::shutdownEnclosure");
}

uint32_t VexKitFacade::suspendResumeCheckConsistency(uint32_t, uint8_t, std::string) {
    return notSupported("VexKitFacade::suspendResumeCheckConsistency");
}

uint32_t VexKitFacade::suspendResumeBadBlockScan(uint32_t, uint8_t, std::string) {
    return notSupported("VexKitFacade::suspendResumeBadBlockScan");
}

uint32_t VexKitFacade::suspendResumePdRebuild(uint32_t, uint8_t, std::string) {
    return notSupported("VexKitFacade::suspendResumePdRebuild");
}

uint32_t VexKitFacade::suspendResumeLdReconstruction(uint32_t, uint8_t, std::string) {
    return notSupported("VexKitFacade::suspendResumeLdReconstruction");
}

uint32_t VexKitFacade::suspendResumeCopyback(uint32_t, uint8_t, std::string) {
    return notSupported("VexKitFacade::suspendResumeCopyback");
}

uint32_t VexKitFacade::suspendResumeBackgroundInit(uint32_t, uint8_t, std::string) {
    return notSupported("VexKitFacade::suspendResumeBackgroundInit");
}

uint32_t VexKitFacade::clearEvents(uint32_t) {
    return notSupported("VexKitFacade::clearEvents");
}

uint32_t VexKitFacade::getEventCount(uint32_t, uint32_t&, _QV_EVT_LOG_INFO&) {
    return notSupported("VexKitFacade::getEventCount");
}

uint32_t VexKitFacade::getEventDetails(uint32_t, uint32_t, _QV_EVT_LIST*) {
    return notSupported("VexKitFacade::getEventDetails");
}

uint32_t VexKitFacade::startInitialization(uint32_t, uint8_t, bool, std::string&) {
    return notSupported("VexKitFacade::startInitialization");
}

}  // namespace adap
}  // namespace vxk
