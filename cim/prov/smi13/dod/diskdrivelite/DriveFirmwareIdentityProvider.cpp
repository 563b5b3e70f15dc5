#include "cim/prov/smi13/dod/diskdrivelite/DriveFirmwareIdentityProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diskdrivelite {

using cim::adap::CimValue;

DriveFirmwareIdentityProvider::DriveFirmwareIdentityProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

DriveFirmwareIdentityProvider::~DriveFirmwareIdentityProvider() = default;

std::string DriveFirmwareIdentityProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "DriveFirmwareIdentity";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> DriveFirmwareIdentityProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("DriveFirmwareIdentityProvider::getMappedObjectList");
    if (path == nullptr)
        return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    return driveByLongKey(path->getKey(INSTANCEID).getValue(), fl.name());
}

void DriveFirmwareIdentityProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                          fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DriveFirmwareIdentityProvider::populateKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "InternalController Object is NULL");
    properties.emplace(INSTANCEID, CimValue(longDriveId(sasAddressOf(controller), drive), cim::adap::STRING));
}

void DriveFirmwareIdentityProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                             fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DriveFirmwareIdentityProvider::populateNonKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "InternalController Object is NULL");
    properties.emplace(MANUFACTURER, CimValue(drive->getValueAttributeStr(pdattr::INQUIRY_VENDOR_ID), cim::adap::STRING));
    properties.emplace("VersionString",
                       CimValue(drive->getValueAttributeStr(pdattr::INQUIRY_PRODUCT_VERSION), cim::adap::STRING));
    properties.emplace(CLASSIFICATIONS, uint16Array(FIRMWARE_SOFT));
    properties.emplace("DiskDrive_DeviceID", CimValue(shortDriveId(drive), cim::adap::STRING));
    vxk::dtype::Controller* inventory = vxk::serv::VexKtRepositoryIntf::getController(controller);
    QVK_VERIFY(inventory != nullptr, fl.name(), "Controller Object is NULL");
    std::string const productName = inventory->getValueAttributeStr(ctrlattr::PRODUCT_NAME);
    env::Trace::traceDebugFormat("%s is prod name is%s", fl.name(), productName.c_str());
    properties.emplace("IdentityInfoType",
                       CimValue(std::vector<std::string>{"Softwareid", "Softwarestatus"}, cim::adap::STRING));
    properties.emplace("IdentityInfoValue", CimValue(std::vector<std::string>{productName, "primary"}, cim::adap::STRING));
    std::string const serial = inventory->getValueAttributeStr(ctrlattr::SERIAL_NO);
    std::string name;
    if (controller->isQVController()) {
        name = serial == "none" ? env::OEM + " " + SAS_QV_ADAPTER + " Drive Firmware"
                                : env::OEM + " " + SAS_QV_ADAPTER + " " + serial + "  Drive Firmware";
        env::Trace::traceDebugFormat("%s - in QV controler", fl.name());
    } else if (serial == "none") {
        name = env::OEM + " " + SAS_IRIT_ADAPTER + " Drive Firmware";
        env::Trace::traceDebugFormat("%s -in IT/IR  controler", fl.name());
    } else {
        name = env::OEM + " " + SAS_IRIT_ADAPTER + " " + serial + " Drive Firmware";
        env::Trace::traceDebugFormat("%s - in  IT/IR  controler", fl.name());
    }
    properties.emplace(NAME, CimValue(name, cim::adap::STRING));
    properties.emplace(DESCRIPTION, CimValue("Drive Firmware", cim::adap::STRING));
}

} // namespace cim::prov::smi13::dod::diskdrivelite
