#include "cim/prov/smi13/dod/diskdrivelite/DriveFirmwareIdentityProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diskdrivelite {

namespace kit = cim::prov::kit;

namespace {

// The package's Tag form, read whole (an absent key fails as an unchecked read does); a text
// that is not of that form names no drive.
const kit::KeyCodec DRIVE_FIRMWARE_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<DriveFirmware> DRIVE_FIRMWARE_KEYS[] = {
    {"InstanceID",         cim::adap::STRING, [](const DriveFirmware& f) -> kit::Value { return f.instanceId; }},
};
const kit::PropertyRow<DriveFirmware> DRIVE_FIRMWARE_PROPERTIES[] = {
    {"Manufacturer",       cim::adap::STRING, [](const DriveFirmware& f) -> kit::Value { return f.vendor; }},
    {"VersionString",      cim::adap::STRING, [](const DriveFirmware& f) -> kit::Value { return f.version; }},
    {"Classifications",    cim::adap::UINT16, kit::constantList({"10"})},
    {"DiskDrive_DeviceID", cim::adap::STRING, [](const DriveFirmware& f) -> kit::Value { return f.deviceId; }},
    {"IdentityInfoType",   cim::adap::STRING, kit::constantList({"Softwareid", "Softwarestatus"})},
    {"IdentityInfoValue",  cim::adap::STRING, [](const DriveFirmware& f) -> kit::Value {
         return kit::Value::list({f.productName, "primary"}); }},
    {"Name",               cim::adap::STRING, [](const DriveFirmware& f) -> kit::Value { return f.name; }},
    {"Description",        cim::adap::STRING, kit::constant("Drive Firmware")},
};
// clang-format on

const kit::ClassRows<DriveFirmware> DRIVE_FIRMWARE_ROWS{"DriveFirmwareIdentityProvider", "DriveFirmwareIdentity",
                                                        DRIVE_FIRMWARE_KEY, kit::rows(DRIVE_FIRMWARE_KEYS),
                                                        kit::rows(DRIVE_FIRMWARE_PROPERTIES)};

} // namespace

DriveFirmwareIdentityProvider::DriveFirmwareIdentityProvider(cim::prov::ProviderFacade* facade)
    : DriveRowProvider(facade, DRIVE_FIRMWARE_ROWS) {}

DriveFirmwareIdentityProvider::~DriveFirmwareIdentityProvider() = default;

DriveFirmware DriveFirmwareIdentityProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "DriveFirmwareIdentityProvider::populateNonKeyAttributes";
    vxk::dtype::PhysicalDrive* drive = asDrive(object, step, "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, step, "InternalController Object is NULL");
    DriveFirmware firmware;
    firmware.vendor = drive->getValueAttributeStr(pdattr::INQUIRY_VENDOR_ID);
    firmware.version = drive->getValueAttributeStr(pdattr::INQUIRY_PRODUCT_VERSION);
    firmware.deviceId = shortDriveId(drive);
    vxk::dtype::Controller* inventory = vxk::serv::VexKtRepositoryIntf::getController(controller);
    QVK_VERIFY(inventory != nullptr, step, "Controller Object is NULL");
    firmware.productName = inventory->getValueAttributeStr(ctrlattr::PRODUCT_NAME);
    env::Trace::traceDebugFormat("%s is prod name is%s", step, firmware.productName.c_str());
    std::string const serial = inventory->getValueAttributeStr(ctrlattr::SERIAL_NO);
    if (controller->isQVController()) {
        firmware.name = serial == "none" ? env::OEM + " " + SAS_QV_ADAPTER + " Drive Firmware"
                                         : env::OEM + " " + SAS_QV_ADAPTER + " " + serial + "  Drive Firmware";
        env::Trace::traceDebugFormat("%s - in QV controler", step);
    } else if (serial == "none") {
        firmware.name = env::OEM + " " + SAS_IRIT_ADAPTER + " Drive Firmware";
        env::Trace::traceDebugFormat("%s -in IT/IR  controler", step);
    } else {
        firmware.name = env::OEM + " " + SAS_IRIT_ADAPTER + " " + serial + " Drive Firmware";
        env::Trace::traceDebugFormat("%s - in  IT/IR  controler", step);
    }
    return firmware;
}

} // namespace cim::prov::smi13::dod::diskdrivelite
