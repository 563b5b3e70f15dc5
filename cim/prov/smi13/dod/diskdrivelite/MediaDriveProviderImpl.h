#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDERIMPL_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDERIMPL_H

// Member definitions of MediaDriveProvider; included only by the sources that instantiate it for
// their traits (disk, tape, CD-ROM).

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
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

namespace mediadrive {

inline std::string loggerName(const char* provider, const char* operation) {
    return std::string(provider) + "::" + operation;
}

inline cim::adap::CimValue uint32Result(const std::string& code) {
    return cim::adap::CimValue(code, cim::adap::UINT32);
}

// One requested state and what it asks of the controller.
struct RequestedStateRow {
    std::uint32_t requested;
    bool setState;  // true: setDriveState with `code`; false: initiateDriveAction with `code`
    int code;
};

constexpr RequestedStateRow REQUESTED_STATES[] = {
    {2, false, vxk::dtype::InternalController::DRIVE_MAKE_ONLINE},
    {4, false, vxk::dtype::InternalController::DRIVE_PREPARE_REMOVAL},
    {6, false, vxk::dtype::InternalController::DRIVE_MAKE_OFFLINE},
    {32768, true, vxk::dtype::InternalController::PD_STATE_FAILED},
    {32769, false, vxk::dtype::InternalController::DRIVE_UNDO_PREPARE_REMOVAL},
    {32770, true, vxk::dtype::InternalController::PD_STATE_SYSTEM},
    {32771, true, vxk::dtype::InternalController::PD_STATE_UNCONFIGURED_GOOD},
    {32772, true, vxk::dtype::InternalController::PD_STATE_UNCONFIGURED_BAD},
    {32773, false, vxk::dtype::InternalController::DRIVE_MARK_MISSING},
};

constexpr char ZERO_INTERVAL[] = "00000000000000.000000:000";

// The frame traces a CimException at ERROR, everything else at DEBUG, and re-raises a
// QelaException keeping its own context; a method step re-throws as its own, all at DEBUG.
constexpr cim::prov::kit::FailurePolicy DRIVE_FRAME{true, env::TRACE_ERROR, env::TRACE_DEBUG, env::TRACE_DEBUG,
                                                    nullptr, "Failed", true};
constexpr cim::prov::kit::FailurePolicy DRIVE_STEP{true, env::TRACE_DEBUG, env::TRACE_DEBUG, env::TRACE_DEBUG,
                                                   nullptr, "Failed", false};

// The method frame of the class of `Traits`, built on first use.
template <typename Traits>
const cim::prov::kit::MethodFrameRows& frameRows() {
    static const std::string step = loggerName(Traits::PROVIDER, "executeMethod");
    static const cim::prov::kit::MethodFrameRows rows{step.c_str(), "PD not found", "4", "1", DRIVE_FRAME};
    return rows;
}

} // namespace mediadrive

template <typename Traits>
MediaDriveProvider<Traits>::MediaDriveProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade),
      LifecycleHooks(*this, cim::prov::kit::ListenRow{
                                Traits::PROVIDER, &typeid(vxk::dtype::PhysicalDrive), Traits::LISTENER_TEXT,
                                [](fwk::dtype::RepositoryObject* object, const char* step) {
                                    vxk::dtype::PhysicalDrive* drive = asDrive(object, step, Traits::DRIVE_CHECK);
                                    return sasAddressOf(controllerOf(drive, step, Traits::CONTROLLER_CHECK));
                                },
                                // Every drive reaches every drive provider; a drive of another
                                // device type is not an instance of this class.
                                [](fwk::dtype::RepositoryObject* object) {
                                    return dynamic_cast<vxk::dtype::PhysicalDrive*>(object) == nullptr ||
                                           ofOwnType(object);
                                },
                                "not a drive of this class"}) {}

template <typename Traits>
MediaDriveProvider<Traits>::~MediaDriveProvider() = default;

template <typename Traits>
std::string MediaDriveProvider<Traits>::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + Traits::CLASS_WORD;
}

template <typename Traits>
bool MediaDriveProvider<Traits>::ofOwnType(fwk::dtype::RepositoryObject* object) {
    auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(object);
    return drive != nullptr && drive->getValueAttributeInt(pdattr::SCSI_DEV_TYPE) == Traits::DEVICE_TYPE;
}

template <typename Traits>
bool MediaDriveProvider<Traits>::systemNameOf(vxk::dtype::InternalController*, const std::string& sas,
                                              const char*, std::string& name) {
    name = sas;
    return true;
}

template <typename Traits>
std::unique_ptr<fwk::rep::RepositoryObjectList> MediaDriveProvider<Traits>::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl(mediadrive::loggerName(Traits::PROVIDER, Traits::MAPPED_LIST_OPERATION));
    if (path == nullptr)
        return objectsWithInt(nullptr, Traits::DEVICE_TYPE, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));

    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    long long enclosure = 0;
    long long device = 0;
    if (!parseDeviceIdKey(path->getKey(DEVICEID).getValue(), enclosure, device))
        return result;
    std::string const systemName = path->getKey(SYSTEMNAME).getValue();
    ObjectList drives = objectsWithInt(nullptr, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    for (fwk::dtype::RepositoryObject* object : *drives) {
        vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) != enclosure)
            continue;
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "QuorvanHBA Object is NULL");
        std::string name;
        // A drive of a controller without inventory object has no system name and cannot be the
        // one the path names; the drives of other controllers are still looked at.
        if (!systemNameOf(controller, sasAddressOf(controller), fl.name(), name))
            continue;
        if (name == systemName) {
            result->push_back(drive);
            break;
        }
    }
    return result;
}

template <typename Traits>
void MediaDriveProvider<Traits>::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                       fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl(mediadrive::loggerName(Traits::PROVIDER, "populateKeyAttributes"));
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    properties.emplace(CREATIONCLASSNAME, cim::adap::CimValue(getCreationClassName(), cim::adap::STRING));
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "InternalController Object is NULL");
    std::string const sas = sasAddressOf(controller);
    properties.emplace(SYSTEMCREATIONCLASSNAME,
                       cim::adap::CimValue(env::VENDOR_STRING + UNDERSCORE + systemClassWord(controller),
                                           cim::adap::STRING));
    properties.emplace(DEVICEID, cim::adap::CimValue(shortDriveId(drive), cim::adap::STRING));
    std::string name;
    if (systemNameOf(controller, sas, fl.name(), name))
        properties.emplace(SYSTEMNAME, cim::adap::CimValue(name, cim::adap::STRING));
}

template <typename Traits>
void MediaDriveProvider<Traits>::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                          fwk::dtype::RepositoryObject* object) {
    using cim::adap::CimValue;
    env::FunctionLogger fl(mediadrive::loggerName(Traits::PROVIDER, "populateNonKeyAttributes"));
    vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "Physical Drive Object is NULL");
    std::string const userDataBlockSize = drive->getValueAttributeStr(pdattr::USER_DATA_BLOCK_SIZE);
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "QuorvanHBA Object is NULL");
    std::string const sas = sasAddressOf(controller);
    vxk::dtype::Controller* inventory = inventoryBySas(sas, fl.name());
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", fl.name());
        return;
    }
    std::string const encl = drive->getValueAttributeStr(pdattr::ENCL_DEVICE_ID);
    std::string const dev = drive->getValueAttributeStr(pdattr::REF_DEVICE_ID);
    long long const fwState = drive->getValueAttributeInt(pdattr::FW_STATE);
    std::uint32_t const blockSize = blockSizeOf(userDataBlockSize);
    BLOCK_SIZE = blockSize;
    std::string const blockText = std::to_string(blockSize);

    properties.emplace(ELEMENTNAME, CimValue(std::string(Traits::SLOT_WORD) + SPACE +
                                                 drive->getValueAttributeStr(pdattr::SLOT_NUMBER) + SPACE + TRAY +
                                                 SPACE + encl,
                                             cim::adap::STRING));
    // longDriveId of the attributes read above.
    std::string const longId = sas + UNDERSCORE + encl + UNDERSCORE + dev;
    properties.emplace(TAG, CimValue(longId, cim::adap::STRING));
    properties.emplace(NAME, CimValue(std::string(Traits::NAME_WORD) + encl + UNDERSCORE + dev, cim::adap::STRING));
    properties.emplace("Type", CimValue(drive->getValueAttributeStr(pdattr::STATE_DDF_INTF), cim::adap::STRING));
    properties.emplace("AffectedElement", CimValue(sas, cim::adap::STRING));
    properties.emplace(OPERATIONALSTATUS,
                       uint16Array(operationalStatusOf(drive->getValueAttributeInt(pdattr::PRED_FAIL_COUNT), fwState)));
    properties.emplace(Traits::STATUS_PROPERTY, CimValue(std::to_string(fwState), cim::adap::UINT16));
    properties.emplace("MaxMediaSize",
                       CimValue(maxMediaSizeOf(drive->getValueAttributeInt(pdattr::RAW_SIZE), blockSize), cim::adap::UINT64));
    properties.emplace(AFFECTEDCOMPONENT, CimValue(sas + dev, cim::adap::STRING));
    properties.emplace(AVAILABILITY, CimValue(availabilityOf(fwState), cim::adap::UINT16));
    properties.emplace("DefaultBlockSize", CimValue(blockText, cim::adap::UINT64));
    properties.emplace(HEALTHSTATE, CimValue(healthStateOf(fwState), cim::adap::UINT16));
    properties.emplace("MaxBlockSize", CimValue(blockText, cim::adap::UINT64));
    properties.emplace(Traits::INSTANCE_ID_PROPERTY, CimValue(longId, cim::adap::STRING));
    properties.emplace(CAPABILITIES, capabilitiesOf(drive));
    properties.emplace(FDE_SECURITY, fdeSecurityOf(drive));
    addClassProperties(properties, drive, controller, inventory, fl.name());
}

template <typename Traits>
void MediaDriveProvider<Traits>::addClassProperties(cim::adap::CimPropertyMap&, vxk::dtype::PhysicalDrive*,
                                                    vxk::dtype::InternalController*, vxk::dtype::Controller*,
                                                    const char*) {}


template <typename Traits>
DriveTarget MediaDriveProvider<Traits>::target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request&) {
    vxk::dtype::PhysicalDrive* drive =
        asDrive(object, mediadrive::loggerName(Traits::PROVIDER, "executeMethod").c_str(), "PhysicalDrive Object is NULL");
    return DriveTarget{drive->getOID(),
                       dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem()),
                       static_cast<std::uint16_t>(drive->getValueAttributeInt(pdattr::REF_DEVICE_ID)),
                       static_cast<std::uint32_t>(drive->getValueAttributeInt(pdattr::REF)),
                       drive->getValueAttributeInt(pdattr::FOREIGN_LOCK) != 0,
                       drive->getValueAttributeInt(pdattr::LOCKED) != 0};
}

template <typename Traits>
cim::adap::CimValue MediaDriveProvider<Traits>::executeMethod(const cim::adap::CimObjectPath& path,
                                                             const std::string& methodName,
                                                             const cim::adap::CimPropertyMap& inArgs,
                                                             cim::adap::CimPropertyMap& outArgs) {
    using Row = cim::prov::kit::MethodRow<MediaDriveProvider, DriveTarget>;
    static const std::string step = mediadrive::loggerName(Traits::PROVIDER, "requestStateChange");
    static const Row rows[] = {{"requeststatechange", step.c_str(), mediadrive::DRIVE_STEP,
                                &MediaDriveProvider::requestStateChange}};
    static const cim::prov::kit::MethodFrame<MediaDriveProvider, DriveTarget> frame{
        mediadrive::frameRows<Traits>(), cim::prov::kit::rows(rows)};
    return frame.run(*this, path, methodName, inArgs, outArgs);
}

template <typename Traits>
cim::adap::CimValue MediaDriveProvider<Traits>::requestStateChange(Call& call) {
    QVK_VERIFY(call.target.controller != nullptr, call.name, "dynamic_cast InternalController failed");
    vxk::dtype::InternalController* controller = call.target.controller;
    auto const requested = call.inArgs.find(REQUESTED_STATE);
    if (requested == call.inArgs.end()) {
        env::Trace::traceDebugFormat("%s: Parameter RequestedState not found", call.name);
        return mediadrive::uint32Result(RETURN_INVALID_PARAMETER);
    }
    if (requested->second.isNul()) {
        env::Trace::traceDebugFormat("%s: Parameter RequestedState is Null", call.name);
        return mediadrive::uint32Result(RETURN_INVALID_PARAMETER);
    }
    std::uint32_t const state = env::System::stringToUnsignedInt(requested->second.getValue());
    auto const timeout = call.inArgs.find(TIMEOUT_PERIOD);
    if (timeout != call.inArgs.end() && !timeout->second.isNul()) {
        std::string const interval = timeout->second.getValue();
        if (!interval.empty() && interval != mediadrive::ZERO_INTERVAL) {
            env::Trace::traceDebugFormat("%s: Use of TimeOutPeriod is not supported", call.name);
            return mediadrive::uint32Result(RETURN_USE_OF_TIMEOUT_PARAMETER_NOT_SUPPORTED);
        }
    }
    mediadrive::RequestedStateRow const* row = nullptr;
    for (auto const& candidate : mediadrive::REQUESTED_STATES)
        if (candidate.requested == state)
            row = &candidate;
    if (row == nullptr) {
        env::Trace::traceDebugFormat("%s: Parameter RequestedState is not valid", call.name);
        return mediadrive::uint32Result(RETURN_INVALID_PARAMETER);
    }
    std::uint32_t status = 0;
    if (row->setState) {
        status = controller->setDriveState(call.target.deviceId,
                                           static_cast<vxk::dtype::InternalController::PDState>(row->code));
        if (status == 3 || status == 47 || status == 50)
            return mediadrive::uint32Result(RETURN_INVALID_STATE_TRANSITION);
        if (status == 0x800A)
            return mediadrive::uint32Result(RETURN_NOT_SUPPORTED);
    } else {
        std::string jobId;
        status = controller->initiateDriveAction(
            call.target.deviceId, static_cast<vxk::dtype::InternalController::DriveAction>(row->code), jobId);
    }
    if (status != 0)
        return mediadrive::uint32Result(std::to_string(status));
    // The card command may have taken a while: the drive is written only when the repository
    // still holds it (the request scope kept the one copied before readable, not current).
    vxk::dtype::PhysicalDrive* drive = cim::prov::kit::resolveAgain<vxk::dtype::PhysicalDrive>(call.target.oid);
    if (drive == nullptr) {
        env::Trace::traceErrorFormat("%s: the drive was deleted during the request", call.name);
        return mediadrive::uint32Result(RETURN_FAILED);
    }
    std::uint32_t const refreshed = controller->getPdInfoAndUpdateObject(drive, nullptr);
    if (refreshed != 0)
        env::Trace::traceDebugFormat("%s: getPdInfoAndUpdateObject returned Error: %u", call.name, refreshed);
    return mediadrive::uint32Result(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

template <typename Traits>
int MediaDriveProvider<Traits>::stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl(mediadrive::loggerName(Traits::PROVIDER, "stateChanged"));
    QVK_VERIFY(previous != nullptr, fl.name(), Traits::OLD_CHECK);
    fwk::dtype::RepositoryObject* current = fwk::rep::RepositoryQueryIntf::getInstance(previous->getOID(), true);
    vxk::dtype::PhysicalDrive* newDrive = asDrive(current, fl.name(), Traits::NEW_CHECK);
    vxk::dtype::PhysicalDrive* oldDrive = asDrive(previous, fl.name(), Traits::OLD_CHECK);
    auto const oldState = static_cast<int>(oldDrive->getValueAttributeInt(pdattr::FW_STATE));
    auto const newState = static_cast<int>(newDrive->getValueAttributeInt(pdattr::FW_STATE));
    if (isGoodEvent(oldState) && isBadEvent(newState))
        return 1;
    if (isGoodEvent(newState) && isBadEvent(oldState))
        return 0;
    return -1;
}

template <typename Traits>
bool MediaDriveProvider<Traits>::isGoodEvent(int state) {
    return isGoodDriveState(state);
}

template <typename Traits>
bool MediaDriveProvider<Traits>::isBadEvent(int state) {
    return !isGoodEvent(state);
}

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDERIMPL_H
