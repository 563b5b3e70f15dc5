#include "vxk/dtype/InternalController.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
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

// ---- discovered roots, family flags and pool numbering ----

namespace vxk {
namespace dtype {

namespace {

std::unique_ptr<fwk::rep::RepositoryObjectList> ownedList(fwk::rep::RepositoryObjectList* list) {
    return std::unique_ptr<fwk::rep::RepositoryObjectList>(list != nullptr ? list : new fwk::rep::RepositoryObjectList());
}

// The number after the first ":Pool:" of a pool OID text, or -1 when there is none.
long long poolNumberOf(std::string const& oidText) {
    static char const MARK[] = ":Pool:";
    size_t const at = oidText.find(MARK);
    if (at == std::string::npos)
        return -1;
    char const* digits = oidText.c_str() + at + sizeof MARK - 1;
    if (*digits < '0' || *digits > '9')
        return -1;
    return std::strtoll(digits, nullptr, 10);
}

}  // namespace

InternalController::InternalController(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& info)
    : TopLevelSystem(oid) {
    env::FunctionLogger fl("InternalController::InternalController");
    addAttribute(KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(controllerId));
    addAttribute(KEY_ARRAY_COUNT, new fwk::dtype::IntegralValue(info.arrayCount));
    addAttribute(KEY_LOG_DRV_COUNT, new fwk::dtype::IntegralValue(info.logDrvCount));
    addAttribute(KEY_SPARES_COUNT, new fwk::dtype::IntegralValue(info.sparesCount));
    addAttribute(KEY_SAS_ADDRESS, computl::Util::makeStringValue(info.sasAddress.c_str()));
    addAttribute(KEY_PRODUCT_NAME, computl::Util::makeStringValue(info.productName.c_str()));

    bool it = false;
    bool ir2 = false;
    bool ir3 = false;
    uint32_t const family = controllerId & adap::VexkitAdapter::FAMILY_MASK;
    if (family != adap::VexkitAdapter::FAMILY_QV) {
        adap::VexKitFacade* facade = facadeFor(controllerId, fl.name());
        auto ctrlInfo = std::make_unique<_QV_CTRL_INFO>();
        if (facade != nullptr && facade->getControllerInfo(controllerId, *ctrlInfo) == 0) {
            bool const integratedRaid = ctrlInfo->maxLDs != 0;
            it = !integratedRaid;
            ir2 = integratedRaid && family == adap::VexkitAdapter::FAMILY_IR2;
            ir3 = integratedRaid && family == adap::VexkitAdapter::FAMILY_IR3;
        }
    }
    addAttribute(KEY_IT_FAMILY, new fwk::dtype::IntegralValue(it ? 1 : 0));
    addAttribute(KEY_IR2_FAMILY, new fwk::dtype::IntegralValue(ir2 ? 1 : 0));
    addAttribute(KEY_IR3_FAMILY, new fwk::dtype::IntegralValue(ir3 ? 1 : 0));
}

namespace {
bool flagSet(InternalController& controller, int key, char const* name) {
    fwk::dtype::ValueAttribute* value = controller.getValueAttributePermissive(key);
    bool const set = value != nullptr && value->getIntValue() != 0;
    env::Trace::traceVerboseFormat("%s: retruning  : %d", name, set ? 1 : 0);
    return set;
}
}  // namespace

bool InternalController::isITCtrlTLS() { return flagSet(*this, KEY_IT_FAMILY, "InternalController::isITCtrlTLS"); }
bool InternalController::isIR2CtrlTLS() { return flagSet(*this, KEY_IR2_FAMILY, "InternalController::isIR2CtrlTLS"); }
bool InternalController::isIR3CtrlTLS() { return flagSet(*this, KEY_IR3_FAMILY, "InternalController::isIR3CtrlTLS"); }

void InternalController::resetPoolCtr() {
    env::FunctionLogger fl("InternalController::resetPoolCtr");
    auto pools = ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(this, typeid(Pool)));
    long long highest = -1;
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = dynamic_cast<Pool*>(object);
        if (pool == nullptr)
            continue;
        bool vanished = false;
        fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(Pool::KEY_DRIVES);
        if (drives != nullptr) {
            fwk::dtype::CollectionIterator it = drives->iterator();
            while (it.hasNext() && !vanished) {
                fwk::dtype::ValueAttribute* drive = it.nextValue();
                if (drive == nullptr)
                    continue;
                std::string const descriptor = drive->getStrValue(false);
                fwk::dtype::StringValue value(descriptor.c_str());
                auto found = ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                    this, value, PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(PhysicalDrive)));
                if (found->empty()) {
                    env::Trace::traceDebugFormat("%s: pd with driveDescriptor: %s not found, deleting Pool: %s",
                                                 fl.name(), descriptor.c_str(), pool->getOID().toStr(false).c_str());
                    vanished = true;
                }
            }
        }
        if (vanished) {
            fwk::dvapi::UpdateTransaction transaction;
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), pool);
            transaction.end();
            continue;
        }
        fwk::dtype::ValueAttribute* poolOid = pool->getValueAttributePermissive(Pool::KEY_POOL_OID);
        long long const number = poolOid == nullptr ? -1 : poolNumberOf(poolOid->getStrValue(false));
        if (number > highest)
            highest = number;
    }
    m_PoolCounter = static_cast<uint64_t>(highest + 1);
    env::Trace::traceDebugFormat("%s: pool counter set to: %s", fl.name(),
                                 env::System::unsignedLongLongToString(m_PoolCounter.load()).c_str());
}

fwk::dtype::OID InternalController::getNewPoolOid() {
    env::FunctionLogger fl("InternalController::getNewPoolOid");
    uint64_t const number = m_PoolCounter.fetch_add(1);
    std::string const text = std::to_string(getControllerId()) + ":Pool:" + std::to_string(number);
    fwk::dtype::OID oid = computl::Util::makeOid(getOID(), text.c_str());
    env::Trace::traceDebugFormat("%s: Pool Counter: %llu", fl.name(), static_cast<unsigned long long>(number));
    env::Trace::traceDebugFormat("%s: OID = %s", fl.name(), oid.toStr(false).c_str());
    return oid;
}

}  // namespace dtype
}  // namespace vxk
