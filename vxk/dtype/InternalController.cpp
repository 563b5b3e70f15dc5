#include "vxk/dtype/InternalController.h"

#include <cstring>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"

namespace vxk {
namespace dtype {

namespace {

// Status answered when no facade serves the controller's library family.
constexpr uint32_t NO_FACADE_STATUS = 1;

// ATA identify data: the model string from byte 54; the short-form part number at 82 and vendor
// at 90.
constexpr size_t IDENTIFY_MODEL = 54;
constexpr size_t IDENTIFY_PART_NUMBER = 82;
constexpr size_t IDENTIFY_PART_NUMBER_LEN = 8;
constexpr size_t IDENTIFY_VENDOR = 90;
constexpr size_t IDENTIFY_VENDOR_LEN = 4;
// A model string of this length carries vendor, model and part number in fixed columns.
constexpr size_t COMBINED_MODEL_LEN = 19;

adap::VexKitFacade* facadeFor(uint32_t controllerId, char const* context) {
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    if (facade == nullptr)
        env::Trace::traceErrorFormat("%s: no facade for controller %u", context, controllerId);
    return facade;
}

// Text of `length` identify bytes from `offset`, up to the first zero byte; never past the data.
std::string identifyText(std::vector<uint8_t> const& identify, size_t offset, size_t length) {
    if (offset >= identify.size()) return std::string();
    size_t const room = identify.size() - offset;
    return computl::Util::fieldText(reinterpret_cast<char const*>(identify.data()) + offset,
                                    static_cast<int>(length < room ? length : room));
}

}  // namespace

InternalController::InternalController() = default;

InternalController::InternalController(fwk::dtype::OID oid) : TopLevelSystem(oid) {}

InternalController::~InternalController() = default;

uint32_t InternalController::getControllerId() {
    return static_cast<uint32_t>(getValueAttributeInt(KEY_CONTROLLER_ID));
}

uint32_t InternalController::getAllowedOperationsonLD(uint32_t& operations, uint8_t targetId) {
    env::FunctionLogger fl("InternalController::getAllowedOperationsonLD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = facadeFor(controllerId, fl.name());
    return facade == nullptr ? NO_FACADE_STATUS : facade->getLDAllowedOperations(controllerId, targetId, operations);
}

uint32_t InternalController::getAllowedOperationsonPD(uint32_t& operations, uint32_t deviceId) {
    env::FunctionLogger fl("InternalController::getAllowedOperationsonPD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = facadeFor(controllerId, fl.name());
    return facade == nullptr ? NO_FACADE_STATUS
                             : facade->getPDAllowedOperations(controllerId, static_cast<uint16_t>(deviceId), operations);
}

uint32_t InternalController::readIdentifyText(IdentifyText which, uint8_t deviceId, std::string& out,
                                              uint16_t blockSize) {
    env::FunctionLogger fl("InternalController::readIdentifyText");
    out.clear();
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = facadeFor(controllerId, fl.name());
    if (facade == nullptr) return NO_FACADE_STATUS;
    std::vector<uint8_t> identify;
    uint32_t const status = facade->getSataDriveInfoUsingSCSI(controllerId, deviceId, blockSize, identify);
    if (status != 0) return status;
    std::string const model = identifyText(identify, IDENTIFY_MODEL, identify.size());
    bool const combined = model.size() == COMBINED_MODEL_LEN;
    switch (which) {
    case IdentifyText::MODEL:
        out = combined ? model.substr(6, 18) : model.substr(0, 20);
        break;
    case IdentifyText::PART_NUMBER:
        out = combined ? model.substr(11, 18) : identifyText(identify, IDENTIFY_PART_NUMBER, IDENTIFY_PART_NUMBER_LEN);
        break;
    case IdentifyText::VENDOR:
        out = combined ? model.substr(0, 5) : identifyText(identify, IDENTIFY_VENDOR, IDENTIFY_VENDOR_LEN);
        break;
    }
    return status;
}

uint32_t InternalController::getDriveModelNumber(uint8_t deviceId, std::string& out, uint16_t blockSize) {
    return readIdentifyText(IdentifyText::MODEL, deviceId, out, blockSize);
}

uint32_t InternalController::getDrivePartNumber(uint8_t deviceId, std::string& out, uint16_t blockSize) {
    return readIdentifyText(IdentifyText::PART_NUMBER, deviceId, out, blockSize);
}

uint32_t InternalController::getDriveVendorName(uint8_t deviceId, std::string& out, uint16_t blockSize) {
    return readIdentifyText(IdentifyText::VENDOR, deviceId, out, blockSize);
}

uint32_t InternalController::getTJSSDInfo(uint8_t deviceId, _VK_ZH_SSD_INFO_T& info) {
    env::FunctionLogger fl("InternalController::getTJSSDInfo");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = facadeFor(controllerId, fl.name());
    uint32_t const status = facade == nullptr ? NO_FACADE_STATUS : facade->getZHSSDInfo(controllerId, deviceId, info);
    if (status != 0) std::memset(&info, 0xFF, sizeof(info));
    return status;
}

uint32_t InternalController::getVqvPDSmartInfo(uint8_t deviceId, _QV_PD_SMART_INFO& info) {
    env::FunctionLogger fl("InternalController::getVqvPDSmartInfo");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = facadeFor(controllerId, fl.name());
    uint32_t const status = facade == nullptr ? NO_FACADE_STATUS : facade->getPdSmartInfo(controllerId, deviceId, info);
    if (status != 0) std::memset(&info, 0xFF, sizeof(info));
    return status;
}

} // namespace dtype
} // namespace vxk
