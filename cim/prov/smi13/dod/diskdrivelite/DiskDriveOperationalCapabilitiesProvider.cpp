#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveOperationalCapabilitiesProvider.h"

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

const std::string DiskDriveOperationalCapabilitiesProvider::DISK_DRIVE_OPERATIONAL_CAPABILITIES =
    "DiskDriveOperationalCapabilities";

namespace {

// Bits of the allowed operations reported as UINT32 flags.
struct CapabilityBitRow {
    const std::string& property;
    int bit;
};

bool capabilityBit(std::uint32_t operations, int bit) {
    return ((operations >> bit) & 1u) != 0;
}

} // namespace

DiskDriveOperationalCapabilitiesProvider::DiskDriveOperationalCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

DiskDriveOperationalCapabilitiesProvider::~DiskDriveOperationalCapabilitiesProvider() = default;

std::string DiskDriveOperationalCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + DISK_DRIVE_OPERATIONAL_CAPABILITIES;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> DiskDriveOperationalCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("DiskDriveOperationalCapabilitiesProvider::getMappedObjectList");
    if (path == nullptr)
        return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const text = path->getKey(INSTANCEID).getValue();
    if (text.empty()) {
        env::Trace::traceErrorFormat("%s: failed to form InstanceId from path (%s)", fl.name(), path->toStr(false).c_str());
        return result;
    }
    std::string sas;
    int enclosure = 0;
    int device = 0;
    parseCapabilitiesKey(text, sas, enclosure, device);
    ObjectList drives = objectsWithInt(nullptr, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    for (fwk::dtype::RepositoryObject* object : *drives) {
        vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) != enclosure)
            continue;
        if (sasAddressOf(controllerOf(drive, fl.name(), "internalController Object is NULL")) == sas) {
            result->push_back(drive);
            break;
        }
    }
    return result;
}

void DiskDriveOperationalCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                     fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DiskDriveOperationalCapabilitiesProvider::populateKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    std::string const drivePart = shortDriveId(drive);
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "topLevelSystem Object is NULL");
    properties.emplace(INSTANCEID, CimValue(sasAddressOf(controller) + UNDERSCORE + drivePart, cim::adap::STRING));
}

void DiskDriveOperationalCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                        fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DiskDriveOperationalCapabilitiesProvider::populateNonKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "icObj Object is NULL");
    ObjectList controllers =
        objectsWithText(nullptr, sasAddressOf(controller), ctrlattr::SAS_ADDRESS, typeid(vxk::dtype::Controller));
    if (controllers->empty()) {
        env::Trace::traceErrorFormat("%s: Controller not found", fl.name());
        return;
    }
    auto* inventory = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(inventory != nullptr, fl.name(), "controller Object is NULL");

    int const tray = inventory->getValueAttributeInt(ctrlattr::OPS_SUPPORT_ENCL_ENUMERATION) != 0 ? pdattr::ENCL_POSITION
                                                                                                 : pdattr::ENCL_INDEX;
    properties.emplace(ELEMENTNAME, CimValue(DISKSLOT + SPACE + drive->getValueAttributeStr(pdattr::SLOT_NUMBER) + SPACE +
                                                 TRAY + SPACE + drive->getValueAttributeStr(tray) + CURRENT_CAPABILITIES,
                                             cim::adap::STRING));
}

cim::prov::InstanceProvider::DeferredProperties DiskDriveOperationalCapabilitiesProvider::deferNonKeyAttributes(
    fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DiskDriveOperationalCapabilitiesProvider::deferNonKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "icObj Object is NULL");
    if (objectsWithText(nullptr, sasAddressOf(controller), ctrlattr::SAS_ADDRESS, typeid(vxk::dtype::Controller))->empty())
        return DeferredProperties();  // the controller's record is gone: populateNonKeyAttributes traced it
    auto const deviceId = static_cast<std::uint32_t>(drive->getValueAttributeInt(pdattr::REF_DEVICE_ID));
    return base::afterTheHold(controller->getOID(), [deviceId](vxk::dtype::InternalController& card,
                                                                   cim::adap::CimPropertyMap& properties) {
        std::vector<std::string> supported{"0"};
        std::uint32_t operations = 0;
        std::uint32_t const status = card.getAllowedOperationsonPD(operations, deviceId);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s getAllowedOperationsonPD() Failed!",
                                         "DiskDriveOperationalCapabilitiesProvider::deferNonKeyAttributes");
        } else {
            // Value n + 1 for bit n; bit 16 alone reads the other way round (listed when clear).
            for (int bit = 0; bit <= 25; ++bit)
                if (capabilityBit(operations, bit) != (bit == 16))
                    supported.push_back(std::to_string(bit + 1));
            CapabilityBitRow const flags[] = {
                {RESUME_COPYBACK, 23}, {SUSPEND_COPYBACK, 22}, {RESUME_REBUILD, 21}, {SUSPEND_REBUILD, 20}};
            for (CapabilityBitRow const& flag : flags)
                properties.emplace(flag.property,
                                   CimValue(env::System::unsignedLongLongToString(capabilityBit(operations, flag.bit) ? 1 : 0),
                                            cim::adap::UINT32));
        }
        properties.emplace(CURRENTLY_SUPPORTED_OPERATIONS, CimValue(supported, cim::adap::UINT16));
    });
}

} // namespace cim::prov::smi13::dod::diskdrivelite
