#include "cim/prov/smi13/dod/diskdrivelite/PhysicalDriveProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diskdrivelite {

namespace kit = cim::prov::kit;

namespace {

// The Tag, read whole (an absent key fails as an unchecked read does); a text that is not of the
// form "<sas>_<enclosure>_<device>" names no drive.
const kit::KeyCodec DRIVE_PACKAGE_KEY{"Tag", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// A text member, shown as it is (empty too).
kit::Reader<DrivePackage> packageText(std::string DrivePackage::*member) {
    return [member](const DrivePackage& p) -> kit::Value { return p.*member; };
}

// clang-format off
const kit::PropertyRow<DrivePackage> DRIVE_PACKAGE_KEYS[] = {
    {"CreationClassName",  cim::adap::STRING, kit::constant("QVK_PhysicalDrive")},
    {"Tag",                cim::adap::STRING, packageText(&DrivePackage::tag)},
};
// The drive's texts as they are stored, copied in this order.
const kit::AttributeRow<DrivePackage> DRIVE_PACKAGE_ATTRIBUTES[] = {
    {"Manufacturer",       cim::adap::STRING, pdattr::INQUIRY_VENDOR_ID},
    {"Model",              cim::adap::STRING, pdattr::INQUIRY_PRODUCT_ID},
    {"PartNumber",         cim::adap::STRING, pdattr::PART_NUMBER},
    {"Vendor",             cim::adap::STRING, pdattr::VENDOR},
    {"PiFomatted",         cim::adap::UINT32, pdattr::PI_FORMATTED},
    {"PiEligible",         cim::adap::UINT32, pdattr::PI_ELIGIBLE},
    {"PiType",             cim::adap::UINT32, pdattr::PI_TYPE},
    {"UserDataBlockSize",  cim::adap::UINT16, pdattr::RAW_BLOCK_SIZE},
};
const std::vector<kit::PropertyRow<DrivePackage>>& DRIVE_PACKAGE_PROPERTIES = env::lasting(kit::joined({
    {"PowerState",         cim::adap::STRING, [](const DrivePackage& p) -> kit::Value { return p.powerState; }},
    {"ChassisTag",         cim::adap::STRING, packageText(&DrivePackage::chassisTag)},
    {"SerialNumber",       cim::adap::STRING, packageText(&DrivePackage::serialNumber)},
    {"DiskDrive_DeviceID", cim::adap::STRING, packageText(&DrivePackage::deviceId)},
    {"Slot_No",            cim::adap::STRING, packageText(&DrivePackage::slot)},
    {"OperationalStatus",  cim::adap::UINT16, [](const DrivePackage& p) -> kit::Value {
         return kit::Value::list({p.operationalStatus}); }},
    {"SKU",                cim::adap::STRING, [](const DrivePackage& p) -> kit::Value { return p.sku; }},
    {"FRUNumber",          cim::adap::STRING, [](const DrivePackage& p) -> kit::Value { return p.fru; }},
}, kit::propertyRows(kit::rows(DRIVE_PACKAGE_ATTRIBUTES), &DrivePackage::texts)));
// clang-format on

const kit::ClassRows<DrivePackage> DRIVE_PACKAGE_ROWS{"PhysicalDriveProvider", "PhysicalDrive", DRIVE_PACKAGE_KEY,
                                                      kit::rows(DRIVE_PACKAGE_KEYS),
                                                      kit::rows(DRIVE_PACKAGE_PROPERTIES)};

} // namespace

PhysicalDriveProvider::PhysicalDriveProvider(cim::prov::ProviderFacade* facade)
    : DriveRowProvider(facade, DRIVE_PACKAGE_ROWS) {}

PhysicalDriveProvider::~PhysicalDriveProvider() = default;

DrivePackage PhysicalDriveProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "PhysicalDriveProvider::populateNonKeyAttributes";
    vxk::dtype::PhysicalDrive* drive = asDrive(object, step, "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, step, "InternalController Object is NULL");
    std::uint32_t const controllerId = controller->getControllerId();
    std::string const sas = sasAddressOf(controller);
    ObjectList controllers = objectsWithInt(nullptr, controllerId, ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
    QVK_VERIFY(!controllers->empty(), step, "Controller List is NULL");
    auto* inventory = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(inventory != nullptr, step, "Controller Object is NULL");

    auto text = [drive](int key) { return drive->getValueAttributeStr(key); };
    DrivePackage package;
    std::string const encl = text(pdattr::ENCL_DEVICE_ID);
    kit::readAttributes(*drive, kit::rows(DRIVE_PACKAGE_ATTRIBUTES), package, package.texts);
    long long const powerState = drive->getValueAttributeInt(pdattr::POWER_STATE);
    env::Trace::traceDebugFormat("%s POWERSTATE = %d", step, static_cast<int>(powerState));
    if (inventory->getValueAttributeInt(ctrlattr::SUPPORT_POWER_STATE) != 0)
        package.powerState = env::System::unsignedLongLongToString(static_cast<std::uint32_t>(powerState));
    package.chassisTag = sas + UNDERSCORE + encl;
    package.serialNumber = text(pdattr::INQUIRY_VENDOR_INFO);
    package.deviceId = shortDriveId(drive);
    package.slot = sas + UNDERSCORE + encl + UNDERSCORE + text(pdattr::SLOT_NUMBER);
    long long const fwState = drive->getValueAttributeInt(pdattr::FW_STATE);
    package.operationalStatus = fwState == 1 || fwState == 17 ? "6" : fwState == 16 ? "10" : "2";

    package.controller = controller->getOID();
    package.cardDeviceId = static_cast<std::uint16_t>(drive->getValueAttributeInt(pdattr::REF_DEVICE_ID));
    package.interfaceType = static_cast<int>(drive->getValueAttributeInt(pdattr::STATE_DDF_INTF));
    package.cardBlockSize = static_cast<std::uint16_t>(drive->getValueAttributeInt(pdattr::RAW_BLOCK_SIZE));
    return package;
}

void PhysicalDriveProvider::readCard(DrivePackage& package) {
    vxk::dtype::InternalController* card = base::controllerAgain(package.controller);
    if (card == nullptr)
        return;
    std::string sku;
    card->getDriveSku(package.cardDeviceId, sku);
    package.sku = sku;
    std::string fru;
    card->getDriveFru(package.cardDeviceId, fru, package.interfaceType, package.cardBlockSize);
    std::string printable;
    for (char c : fru)
        if (c >= 0x21 && c <= 0x7E)
            printable += c;
    package.fru = printable;
}

} // namespace cim::prov::smi13::dod::diskdrivelite
