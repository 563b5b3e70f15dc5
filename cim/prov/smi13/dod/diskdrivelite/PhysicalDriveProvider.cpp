#include "cim/prov/smi13/dod/diskdrivelite/PhysicalDriveProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diskdrivelite {

using cim::adap::CimValue;

PhysicalDriveProvider::PhysicalDriveProvider(cim::prov::ProviderFacade* facade) : cim::prov::InstanceProvider(facade) {}

PhysicalDriveProvider::~PhysicalDriveProvider() = default;

std::string PhysicalDriveProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "PhysicalDrive";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> PhysicalDriveProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("PhysicalDriveProvider::getMappedObjectList");
    if (path == nullptr)
        return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    return driveByLongKey(path->getKey(TAG).getValue(), fl.name());
}

void PhysicalDriveProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                  fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PhysicalDriveProvider::populateKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    properties.emplace(CREATIONCLASSNAME, CimValue(getCreationClassName(), cim::adap::STRING));
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "InternalController Object is NULL");
    properties.emplace(TAG, CimValue(longDriveId(sasAddressOf(controller), drive), cim::adap::STRING));
}

void PhysicalDriveProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                     fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PhysicalDriveProvider::populateNonKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "InternalController Object is NULL");
    std::uint32_t const controllerId = controller->getControllerId();
    std::string const sas = sasAddressOf(controller);
    ObjectList controllers = objectsWithInt(nullptr, controllerId, ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
    QVK_VERIFY(!controllers->empty(), fl.name(), "Controller List is NULL");
    auto* inventory = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(inventory != nullptr, fl.name(), "Controller Object is NULL");

    auto text = [drive](int key) { return drive->getValueAttributeStr(key); };
    std::string const encl = text(pdattr::ENCL_DEVICE_ID);
    properties.emplace(MANUFACTURER, CimValue(text(pdattr::INQUIRY_VENDOR_ID), cim::adap::STRING));
    properties.emplace(MODEL, CimValue(text(pdattr::INQUIRY_PRODUCT_ID), cim::adap::STRING));
    properties.emplace(PARTNUMBER, CimValue(text(pdattr::PART_NUMBER), cim::adap::STRING));
    properties.emplace(VENDOR, CimValue(text(pdattr::VENDOR), cim::adap::STRING));
    properties.emplace("PiFomatted", CimValue(text(pdattr::PI_FORMATTED), cim::adap::UINT32));
    properties.emplace("PiEligible", CimValue(text(pdattr::PI_ELIGIBLE), cim::adap::UINT32));
    properties.emplace("PiType", CimValue(text(pdattr::PI_TYPE), cim::adap::UINT32));
    properties.emplace("UserDataBlockSize", CimValue(text(pdattr::RAW_BLOCK_SIZE), cim::adap::UINT16));
    long long const powerState = drive->getValueAttributeInt(pdattr::POWER_STATE);
    env::Trace::traceDebugFormat("%s POWERSTATE = %d", fl.name(), static_cast<int>(powerState));
    if (inventory->getValueAttributeInt(ctrlattr::SUPPORT_POWER_STATE) != 0)
        properties.emplace("PowerState",
                           CimValue(env::System::unsignedLongLongToString(static_cast<std::uint32_t>(powerState)),
                                    cim::adap::STRING));
    properties.emplace(CHASSIS_TAG, CimValue(sas + UNDERSCORE + encl, cim::adap::STRING));
    properties.emplace(SERIALNUMBER, CimValue(text(pdattr::INQUIRY_VENDOR_INFO), cim::adap::STRING));
    properties.emplace("DiskDrive_DeviceID", CimValue(shortDriveId(drive), cim::adap::STRING));
    properties.emplace("Slot_No", CimValue(sas + UNDERSCORE + encl + UNDERSCORE + text(pdattr::SLOT_NUMBER), cim::adap::STRING));

    long long const fwState = drive->getValueAttributeInt(pdattr::FW_STATE);
    properties.emplace(OPERATIONALSTATUS,
                       uint16Array(fwState == 1 || fwState == 17 ? "6" : fwState == 16 ? "10" : "2"));
}

InstanceProvider::DeferredProperties PhysicalDriveProvider::deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PhysicalDriveProvider::deferNonKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "InternalController Object is NULL");
    auto const deviceId = static_cast<std::uint16_t>(drive->getValueAttributeInt(pdattr::REF_DEVICE_ID));
    auto const interfaceType = static_cast<int>(drive->getValueAttributeInt(pdattr::STATE_DDF_INTF));
    auto const blockSize = static_cast<std::uint16_t>(drive->getValueAttributeInt(pdattr::RAW_BLOCK_SIZE));
    return base::afterTheHold(controller->getOID(), [=](vxk::dtype::InternalController& card,
                                                        cim::adap::CimPropertyMap& properties) {
        std::string sku;
        card.getDriveSku(deviceId, sku);
        properties.emplace("SKU", CimValue(sku, cim::adap::STRING));
        std::string fru;
        card.getDriveFru(deviceId, fru, interfaceType, blockSize);
        std::string printable;
        for (char c : fru)
            if (c >= 0x21 && c <= 0x7E)
                printable += c;
        properties.emplace("FRUNumber", CimValue(printable, cim::adap::STRING));
    });
}

} // namespace cim::prov::smi13::dod::diskdrivelite
