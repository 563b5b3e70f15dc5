#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDERIMPL_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_MEDIADRIVEPROVIDERIMPL_H

// Member definitions of MediaDriveProvider; included only by the sources that instantiate it for
// their traits (disk, tape, CD-ROM).

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProvider.h"

#include "cardlib/records/VkStatus.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diskdrivelite {

namespace kit = cim::prov::kit;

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
constexpr cim::prov::kit::FailurePolicy DRIVE_FRAME =
    cim::prov::kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
        .otherAs("Failed").keepingCause();
constexpr cim::prov::kit::FailurePolicy DRIVE_STEP =
    cim::prov::kit::catching().cimAt(env::TRACE_DEBUG).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
        .otherAs("Failed");

// The DeviceID, read whole (a path without it fails as an unchecked read does); the drive look-up
// splits it.
inline const kit::KeyCodec DEVICE_ID_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// A reader of a text member of a described drive; nothing for a drive whose controller has no
// inventory object.
inline kit::Reader<DriveView> describedText(std::string DriveView::*member) {
    return [member](const DriveView& v) -> kit::Value { return v.described ? kit::Value(v.*member) : kit::Value(); };
}
inline kit::Reader<DriveView> describedList(std::vector<std::string> DriveView::*member) {
    return [member](const DriveView& v) -> kit::Value {
        return v.described ? kit::Value::list(v.*member) : kit::Value();
    };
}

// The method frame of the class of `Traits`, built on first use.
template <typename Traits>
const cim::prov::kit::MethodFrameRows& frameRows() {
    static const std::string& step = env::lasting(loggerName(Traits::PROVIDER, "executeMethod"));
    static const cim::prov::kit::MethodFrameRows rows{step.c_str(), "PD not found", "4", "1", DRIVE_FRAME};
    return rows;
}

// What RequestStateChange takes: the state, the number its text begins with, and a timeout period
// the drives do not support, compared as a text; either whatever its CIM type ("5" for a state
// left out or NULL).
inline constexpr cim::prov::kit::ParameterRow REQUEST_STATE_ARGUMENTS[] = {
    {"RequestedState", cim::prov::kit::ANY_TYPE, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::REQUIRED},
    {"TimeoutPeriod", cim::prov::kit::ANY_TYPE, cim::prov::kit::Shape::ONE, cim::prov::kit::Presence::OPTIONAL},
};
inline cim::prov::kit::Arguments requestStateArguments() {
    return cim::prov::kit::arguments(REQUEST_STATE_ARGUMENTS, cim::prov::kit::answering("5"));
}

} // namespace mediadrive

template <typename Traits>
const kit::ClassRows<DriveView>& MediaDriveProvider<Traits>::sharedRows() {
    using mediadrive::describedList;
    using mediadrive::describedText;
    // clang-format off
    static const kit::PropertyRow<DriveView> keys[] = {
        {"CreationClassName",        cim::adap::STRING, [](const DriveView& v) -> kit::Value { return v.creationClass; }},
        {"SystemCreationClassName",  cim::adap::STRING, [](const DriveView& v) -> kit::Value { return v.systemClass; }},
        {"DeviceID",                 cim::adap::STRING, [](const DriveView& v) -> kit::Value { return v.deviceId; }},
        {"SystemName",               cim::adap::STRING, [](const DriveView& v) -> kit::Value { return v.systemName; }},
    };
    static const kit::PropertyRow<DriveView> properties[] = {
        {"ElementName",              cim::adap::STRING, describedText(&DriveView::elementName)},
        {"Tag",                      cim::adap::STRING, describedText(&DriveView::longId)},
        {"Name",                     cim::adap::STRING, describedText(&DriveView::name)},
        {"Type",                     cim::adap::STRING, describedText(&DriveView::type)},
        {"AffectedElement",          cim::adap::STRING, describedText(&DriveView::sas)},
        {"OperationalStatus",        cim::adap::UINT16, [](const DriveView& v) -> kit::Value {
             return v.described ? kit::Value::list({v.operationalStatus}) : kit::Value(); }},
        {Traits::STATUS_PROPERTY,    cim::adap::UINT16, describedText(&DriveView::state)},
        {"MaxMediaSize",             cim::adap::UINT64, describedText(&DriveView::maxMediaSize)},
        {"AffectedComponent",        cim::adap::STRING, describedText(&DriveView::affectedComponent)},
        {"Availability",             cim::adap::UINT16, describedText(&DriveView::availability)},
        {"DefaultBlockSize",         cim::adap::UINT64, describedText(&DriveView::blockSize)},
        {"HealthState",              cim::adap::UINT16, describedText(&DriveView::healthState)},
        {"MaxBlockSize",             cim::adap::UINT64, describedText(&DriveView::blockSize)},
        {Traits::INSTANCE_ID_PROPERTY, cim::adap::STRING, describedText(&DriveView::longId)},
        {"Capabilities",             cim::adap::UINT16, describedList(&DriveView::capabilities)},
        {"FDESecurity",              cim::adap::UINT16, describedList(&DriveView::fdeSecurity)},
    };
    // clang-format on
    static const kit::ClassRows<DriveView> rows{Traits::PROVIDER, Traits::CLASS_WORD, mediadrive::DEVICE_ID_KEY,
                                                kit::rows(keys), kit::rows(properties)};
    return rows;
}

template <typename Traits>
MediaDriveProvider<Traits>::MediaDriveProvider(cim::prov::ProviderFacade* facade)
    : MediaDriveProvider(facade, sharedRows()) {}

template <typename Traits>
MediaDriveProvider<Traits>::MediaDriveProvider(cim::prov::ProviderFacade* facade,
                                               const kit::ClassRows<DriveView>& rows)
    : RowProvider(facade, rows),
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
kit::ObjectList MediaDriveProvider<Traits>::all() {
    return objectsWithInt(nullptr, Traits::DEVICE_TYPE, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));
}

template <typename Traits>
kit::ObjectList MediaDriveProvider<Traits>::allOf(fwk::dtype::TopLevelSystem* system) {
    return objectsWithInt(system, Traits::DEVICE_TYPE, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));
}

template <typename Traits>
kit::ObjectList MediaDriveProvider<Traits>::byKey(const kit::ParsedKey& key) {
    std::string const context = mediadrive::loggerName(Traits::PROVIDER, Traits::MAPPED_LIST_OPERATION);
    // A drive of a controller without inventory object has no system name and cannot be the one
    // the path names; the drives of other controllers are still looked at.
    return driveByDeviceIdKey(key, context.c_str(), [&](vxk::dtype::InternalController* controller, std::string& name) {
        return systemNameOf(controller, sasAddressOf(controller), context.c_str(), name);
    });
}

template <typename Traits>
DriveView MediaDriveProvider<Traits>::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const context = mediadrive::loggerName(Traits::PROVIDER, "populateKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, context.c_str(), "PhysicalDrive Object is NULL");
    DriveView view;
    view.creationClass = getCreationClassName();
    vxk::dtype::InternalController* controller =
        controllerOf(drive, context.c_str(), "InternalController Object is NULL");
    std::string const sas = sasAddressOf(controller);
    view.systemClass = env::VENDOR_STRING + UNDERSCORE + systemClassWord(controller);
    view.deviceId = shortDriveId(drive);
    std::string name;
    if (systemNameOf(controller, sas, context.c_str(), name))
        view.systemName = name;
    return view;
}

template <typename Traits>
DriveView MediaDriveProvider<Traits>::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const context = mediadrive::loggerName(Traits::PROVIDER, "populateNonKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = asDrive(object, context.c_str(), "Physical Drive Object is NULL");
    std::string const userDataBlockSize = drive->getValueAttributeStr(pdattr::USER_DATA_BLOCK_SIZE);
    vxk::dtype::InternalController* controller = controllerOf(drive, context.c_str(), "QuorvanHBA Object is NULL");
    DriveView view;
    view.sas = sasAddressOf(controller);
    vxk::dtype::Controller* inventory = inventoryBySas(view.sas, context.c_str());
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", context.c_str());
        return view;
    }
    view.described = true;
    std::uint32_t const blockSize = blockSizeOf(userDataBlockSize);
    BLOCK_SIZE = blockSize;
    view.blockSize = std::to_string(blockSize);
    {
        // The drive's own values under one hold of its mutex.
        fwk::dtype::RepositoryObject::ScalarReads reads(*drive);
        std::string const encl = reads.text(pdattr::ENCL_DEVICE_ID);
        std::string const dev = reads.text(pdattr::REF_DEVICE_ID);
        long long const fwState = reads.integer(pdattr::FW_STATE);
        view.elementName =
            std::string(Traits::SLOT_WORD) + SPACE + reads.text(pdattr::SLOT_NUMBER) + SPACE + TRAY + SPACE + encl;
        // longDriveId of the attributes read above.
        view.longId = view.sas + UNDERSCORE + encl + UNDERSCORE + dev;
        view.name = std::string(Traits::NAME_WORD) + encl + UNDERSCORE + dev;
        view.type = reads.text(pdattr::STATE_DDF_INTF);
        view.operationalStatus = operationalStatusOf(reads.integer(pdattr::PRED_FAIL_COUNT), fwState);
        view.state = std::to_string(fwState);
        view.maxMediaSize = maxMediaSizeOf(reads.integer(pdattr::RAW_SIZE), blockSize);
        view.affectedComponent = view.sas + dev;
        view.availability = availabilityOf(fwState);
        view.healthState = healthStateOf(fwState);
        view.capabilities = capabilitiesOf(drive).getValueCollection();
        view.fdeSecurity = fdeSecurityOf(drive).getValueCollection();
    }
    describeClass(view, drive, controller, inventory, context.c_str());
    return view;
}

template <typename Traits>
void MediaDriveProvider<Traits>::describeClass(DriveView&, vxk::dtype::PhysicalDrive*, vxk::dtype::InternalController*,
                                               vxk::dtype::Controller*, const char*) {}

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
const typename MediaDriveProvider<Traits>::Frame& MediaDriveProvider<Traits>::methodFrame() {
    using Row = cim::prov::kit::MethodRow<MediaDriveProvider, DriveTarget>;
    static const std::string& step = env::lasting(mediadrive::loggerName(Traits::PROVIDER, "requestStateChange"));
    static const Row rows[] = {{"requeststatechange", step.c_str(), mediadrive::DRIVE_STEP,
                                &MediaDriveProvider::requestStateChange, mediadrive::requestStateArguments()}};
    static const Frame frame{mediadrive::frameRows<Traits>(), cim::prov::kit::rows(rows)};
    return frame;
}

template <typename Traits>
cim::adap::CimValue MediaDriveProvider<Traits>::executeMethod(const cim::adap::CimObjectPath& path,
                                                             const std::string& methodName,
                                                             const cim::adap::CimPropertyMap& inArgs,
                                                             cim::adap::CimPropertyMap& outArgs) {
    return methodFrame().run(*this, path, methodName, inArgs, outArgs);
}

template <typename Traits>
cim::prov::kit::Rows<cim::prov::kit::MethodSignature> MediaDriveProvider<Traits>::methodSignatures() const {
    return methodFrame().signatures();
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
        if (status == __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL)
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
