#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveOperationalCapabilitiesProvider.h"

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

constexpr char DRIVE_OPS_PROVIDER[] = "DiskDriveOperationalCapabilitiesProvider";

// An empty key is refused with the path; any other text is read by parseCapabilitiesKey.
const kit::KeyCodec DRIVE_OPS_KEY{"InstanceID", kit::KeyForm::WHOLE, "",
                                  {"failed to form InstanceId from path", env::TRACE_ERROR, kit::EMPTY_LIST, kit::WITH_PATH,
                                   
                                   kit::AbsentKey::FAILS}};

bool driveOpsBit(std::uint32_t operations, int bit) {
    return ((operations >> bit) & 1u) != 0;
}

// A UINT32 flag of the allowed-operation bits, when the card answered.
kit::Reader<DriveOperations> driveOpsFlag(int bit) {
    return [bit](const DriveOperations& d) -> kit::Value {
        if (!d.operations)
            return kit::Value();
        return driveOpsBit(*d.operations, bit) ? "1" : "0";
    };
}

// clang-format off
const kit::PropertyRow<DriveOperations> DRIVE_OPS_KEYS[] = {
    {"InstanceID",                   cim::adap::STRING, [](const DriveOperations& d) -> kit::Value { return d.instanceId; }},
};
const kit::PropertyRow<DriveOperations> DRIVE_OPS_PROPERTIES[] = {
    {"ElementName",                  cim::adap::STRING, [](const DriveOperations& d) -> kit::Value { return d.elementName; }},
    {"ResumeCopyback",               cim::adap::UINT32, driveOpsFlag(23)},
    {"SuspendCopyback",              cim::adap::UINT32, driveOpsFlag(22)},
    {"ResumeRebuild",                cim::adap::UINT32, driveOpsFlag(21)},
    {"SuspendRebuild",               cim::adap::UINT32, driveOpsFlag(20)},
    {"CurrentlySupportedOperations", cim::adap::UINT16, [](const DriveOperations& d) -> kit::Value {
         return d.supported ? kit::Value::list(*d.supported) : kit::Value(); }},
};
// clang-format on

const kit::ClassRows<DriveOperations> DRIVE_OPS_ROWS{DRIVE_OPS_PROVIDER, "DiskDriveOperationalCapabilities",
                                                     DRIVE_OPS_KEY, kit::rows(DRIVE_OPS_KEYS),
                                                     kit::rows(DRIVE_OPS_PROPERTIES)};

} // namespace

DiskDriveOperationalCapabilitiesProvider::DiskDriveOperationalCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : DriveRowProvider(facade, DRIVE_OPS_ROWS) {}

DiskDriveOperationalCapabilitiesProvider::~DiskDriveOperationalCapabilitiesProvider() = default;

ObjectList DiskDriveOperationalCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    std::string sas;
    int enclosure = 0;
    int device = 0;
    parseCapabilitiesKey(key.head, sas, enclosure, device);
    return driveAt(sas, enclosure, device, "DiskDriveOperationalCapabilitiesProvider::getMappedObjectList");
}

DriveOperations DiskDriveOperationalCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object,
                                                                      kit::Request&) {
    char const* const step = "DiskDriveOperationalCapabilitiesProvider::populateKeyAttributes";
    vxk::dtype::PhysicalDrive* drive = asDrive(object, step, "PhysicalDrive Object is NULL");
    std::string const drivePart = shortDriveId(drive);
    vxk::dtype::InternalController* controller = controllerOf(drive, step, "topLevelSystem Object is NULL");
    DriveOperations operations;
    operations.instanceId = sasAddressOf(controller) + UNDERSCORE + drivePart;
    return operations;
}

DriveOperations DiskDriveOperationalCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object,
                                                                   kit::Request&) {
    char const* const step = "DiskDriveOperationalCapabilitiesProvider::populateNonKeyAttributes";
    vxk::dtype::PhysicalDrive* drive = asDrive(object, step, "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, step, "icObj Object is NULL");
    DriveOperations operations;
    ObjectList controllers = base::controllersBySasAddress(sasAddressOf(controller));
    if (controllers->empty()) {
        env::Trace::traceErrorFormat("%s: Controller not found", step);
        return operations;
    }
    auto* inventory = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(inventory != nullptr, step, "controller Object is NULL");

    int const tray = inventory->getValueAttributeInt(ctrlattr::OPS_SUPPORT_ENCL_ENUMERATION) != 0 ? pdattr::ENCL_POSITION
                                                                                                 : pdattr::ENCL_INDEX;
    operations.elementName = DISKSLOT + SPACE + drive->getValueAttributeStr(pdattr::SLOT_NUMBER) + SPACE + TRAY + SPACE +
                             drive->getValueAttributeStr(tray) + CURRENT_CAPABILITIES;
    operations.controller = controller->getOID();
    operations.deviceId = static_cast<std::uint32_t>(drive->getValueAttributeInt(pdattr::REF_DEVICE_ID));
    return operations;
}

void DiskDriveOperationalCapabilitiesProvider::readCard(DriveOperations& drive) {
    vxk::dtype::InternalController* card = drive.controller ? base::controllerAgain(*drive.controller) : nullptr;
    if (card == nullptr)
        return;
    std::vector<std::string> supported{"0"};
    std::uint32_t operations = 0;
    if (card->getAllowedOperationsonPD(operations, drive.deviceId) != 0) {
        env::Trace::traceErrorFormat("%s getAllowedOperationsonPD() Failed!",
                                     "DiskDriveOperationalCapabilitiesProvider::deferNonKeyAttributes");
    } else {
        // Value n + 1 for bit n; bit 16 alone reads the other way round (listed when clear).
        for (int bit = 0; bit <= 25; ++bit)
            if (driveOpsBit(operations, bit) != (bit == 16))
                supported.push_back(std::to_string(bit + 1));
        drive.operations = operations;
    }
    drive.supported = std::move(supported);
}

} // namespace cim::prov::smi13::dod::diskdrivelite
