#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveProvider.h"

#include "cim/prov/smi13/dod/diskdrivelite/MediaDriveProviderImpl.h"
#include "env/Lasting.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/JobComponents.h"

namespace cim::prov::smi13::dod::diskdrivelite {

template class MediaDriveProvider<DiskDriveTraits>;

const std::string& DiskDriveProvider::DISKDRIVE_INSTANCEID = env::lastingText(DiskDriveTraits::INSTANCE_ID_PROPERTY);

namespace {

using cim::adap::CimValue;
using mediadrive::uint32Result;

namespace kit = cim::prov::kit;
using DiskMethodRow = kit::MethodRow<DiskDriveProvider, DriveTarget>;

// Locating re-throws at DEBUG; the lock, erase and format methods answer "2" for a caught
// CimException or QelaException: a client of these methods reads return codes, never CIM errors.
constexpr kit::FailurePolicy LOCATE_STEP = kit::catching().cimAt(env::TRACE_DEBUG).qelaAt(env::TRACE_DEBUG);
constexpr kit::FailurePolicy ANSWER_TWO_STEP =
    kit::catching().cimAt(env::TRACE_DEBUG).qelaAt(env::TRACE_DEBUG).answering("2");

// RequestStateChange, then the disk's own methods, in the order they are compared; each answers
// "5" for a parameter it cannot read.
// clang-format off
const DiskMethodRow DISK_METHODS[] = {
    {"requeststatechange",   "DiskDriveProvider::requestStateChange",   mediadrive::DRIVE_STEP, &DiskDriveProvider::requestStateChange,
     mediadrive::requestStateArguments()},
    {"setlocationindicator", "DiskDriveProvider::setLocationIndicator", LOCATE_STEP,            &DiskDriveProvider::setLocationIndicator,
     kit::arguments(LOCATE_ARGUMENTS, kit::answering("5"))},
    {"breakdrivelock",       "DiskDriveProvider::breakDriveLock",       ANSWER_TWO_STEP,        &DiskDriveProvider::breakDriveLock,
     kit::noArguments()},
    {"secureerasestart",     "DiskDriveProvider::secureEraseStart",     ANSWER_TWO_STEP,        &DiskDriveProvider::secureEraseStart,
     kit::arguments(ERASE_ARGUMENTS, kit::answering("5"))},
    {"secureerasestop",      "DiskDriveProvider::secureEraseStop",      ANSWER_TWO_STEP,        &DiskDriveProvider::secureEraseStop,
     kit::noArguments()},
    {"formatssd",            "DiskDriveProvider::formatSSD",            ANSWER_TWO_STEP,        &DiskDriveProvider::formatSSD,
     kit::noArguments()},
};
// clang-format on

const kit::MethodFrame<DiskDriveProvider, DriveTarget>& diskFrame() {
    static const kit::MethodFrame<DiskDriveProvider, DriveTarget> frame{mediadrive::frameRows<DiskDriveTraits>(),
                                                                        kit::rows(DISK_METHODS)};
    return frame;
}

// The disk's method controller; a drive without one fails the method step with `message`.
vxk::dtype::InternalController* diskController(const kit::MethodCall<DriveTarget>& call, const char* message) {
    QVK_VERIFY(call.target.controller != nullptr, call.name, message);
    return call.target.controller;
}

// Flash-module properties shown for a flash card's drive, a drive with SMART data, or either.
bool ssdOnFlashCard(const DriveView& v) { return v.flashCard; }
bool ssdWithSmart(const DriveView& v) { return v.smart; }
bool ssdOnFlashCardOrWithSmart(const DriveView& v) { return v.flashCard || v.smart; }

// The disk's attributes shown as they are stored.
// clang-format off
const kit::AttributeRow<DriveView> DISK_ATTRIBUTES[] = {
    {"PredictiveFailureCount",         cim::adap::UINT32, pdattr::PRED_FAIL_COUNT},
    {"MediaErrorCount",                cim::adap::UINT32, pdattr::MEDIA_ERR_COUNT},
    {"NominalRotationRate",            cim::adap::UINT16, pdattr::ROTATIONAL_SPEED},
    {"MediaType",                      cim::adap::UINT8,  pdattr::MEDIA_TYPE},
    {"VoskerCounter",                  cim::adap::UINT8,  pdattr::DIAG_COUNTER},
    {"IneligibleForSSCD",              cim::adap::UINT8,  pdattr::INELIGIBLE_FOR_SSCD},
    {"IneligibleForLd",                cim::adap::UINT8,  pdattr::INELIGIBLE_FOR_LD},
    {"SSDIsOnBoard",                   cim::adap::UINT8,  85, ssdOnFlashCardOrWithSmart},
    {"SSDCage",                        cim::adap::UINT8,  86, ssdOnFlashCard},
    {"SSDLocation",                    cim::adap::UINT8,  87, ssdOnFlashCard},
    {"SSDTemperature",                 cim::adap::UINT16, 88, ssdOnFlashCard},
    {"SSDFlashType",                   cim::adap::UINT16, 89, ssdOnFlashCardOrWithSmart},
    {"SSDLifeCurveStatus",             cim::adap::UINT16, 90, ssdOnFlashCardOrWithSmart},
    {"SSDLifeLeft",                    cim::adap::UINT32, 91, ssdOnFlashCardOrWithSmart},
    {"SSDLifeLeftPrecision",           cim::adap::UINT32, 92, ssdOnFlashCardOrWithSmart},
    {"SSDTemperatureWarningThreshold", cim::adap::UINT32, 93, ssdOnFlashCardOrWithSmart},
    {"SSDTemperatureErrorThreshold",   cim::adap::UINT32, 94, ssdOnFlashCardOrWithSmart},
    {"SSDLifeLeftWarningThreshold",    cim::adap::UINT32, 95, ssdOnFlashCardOrWithSmart},
    {"SSDLifeLeftErrorThreshold",      cim::adap::UINT32, 96, ssdOnFlashCardOrWithSmart},
    {"SSDThermalThrottle",             cim::adap::UINT32, 97, ssdWithSmart},
    {"SSDLockedUp",                    cim::adap::UINT32, 98, ssdWithSmart},
    {"SSDServiceable",                 cim::adap::UINT32, 99, ssdWithSmart},
    {"DLCSupported",                   cim::adap::UINT8,  pdattr::DLC_SUPPORTED, [](const DriveView& v) { return v.dlc; }},
};
// clang-format on

// A described disk's value that only some drives have.
kit::Reader<DriveView> diskOptional(std::optional<std::string> DriveView::*member) {
    return [member](const DriveView& v) -> kit::Value { return v.described ? kit::Value(v.*member) : kit::Value(); };
}

// The shared rows, then the disk's own.
std::vector<kit::PropertyRow<DriveView>> diskRows() {
    kit::ClassRows<DriveView> const& shared = MediaDriveProvider<DiskDriveTraits>::sharedRows();
    std::vector<kit::PropertyRow<DriveView>> rows(shared.properties.begin(), shared.properties.end());
    // clang-format off
    std::vector<kit::PropertyRow<DriveView>> const own{
        {"Temperature",              cim::adap::UINT8,    mediadrive::describedText(&DriveView::temperature)},
        {"IsEmulated",               cim::adap::BOOLEAN,  diskOptional(&DriveView::emulated)},
        {"VoskerDiagCompletionTime", cim::adap::DATETIME, mediadrive::describedText(&DriveView::diagnosticTime)},
        {"EmergencyHotSpare",        cim::adap::UINT32,   diskOptional(&DriveView::emergencySpare)},
        {"CommissionedHotSpare",     cim::adap::UINT32,   diskOptional(&DriveView::commissionedSpare)},
    };
    // clang-format on
    rows.insert(rows.end(), own.begin(), own.end());
    return kit::joined(std::move(rows), kit::propertyRows(kit::rows(DISK_ATTRIBUTES), &DriveView::texts));
}

const kit::ClassRows<DriveView>& diskClassRows() {
    static const std::vector<kit::PropertyRow<DriveView>>& properties = env::lasting(diskRows());
    kit::ClassRows<DriveView> const& shared = MediaDriveProvider<DiskDriveTraits>::sharedRows();
    static const kit::ClassRows<DriveView> rows{shared.providerName, shared.classWord, shared.key, shared.keys,
                                                kit::rows(properties)};
    return rows;
}

// Status of a drive-lock or erase request as its return code.
std::string lockOrEraseCode(std::uint32_t status) {
    if (status == 0)
        return RETURN_JOB_COMPLETED_WITH_NO_ERROR;
    if (status == 50)
        return RETURN_IN_USE;
    if (status == 77)
        return RETURN_OPERATION_NOT_ALLOWED;
    return RETURN_FAILED;
}

// An erase pattern: up to eight binary digits; false for any other text.
std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

} // namespace

DiskDriveProvider::DiskDriveProvider(cim::prov::ProviderFacade* facade)
    : MediaDriveProvider<DiskDriveTraits>(facade, diskClassRows()) {}

DiskDriveProvider::~DiskDriveProvider() = default;

bool DiskDriveProvider::systemNameOf(vxk::dtype::InternalController*, const std::string& sas, const char* context,
                                     std::string& name) {
    vxk::dtype::Controller* inventory = inventoryBySas(sas, context);
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", context);
        return false;
    }
    name = inventory->isHA() ? inventory->getValueAttributeStr(ctrlattr::CLUSTER_ID) : sas;
    return true;
}

CimValue DiskDriveProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                          const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) {
    return diskFrame().run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> DiskDriveProvider::methodSignatures() const {
    return diskFrame().signatures();
}

void DiskDriveProvider::describeClass(DriveView& view, vxk::dtype::PhysicalDrive* drive,
                                      vxk::dtype::InternalController* controller, vxk::dtype::Controller* inventory,
                                      const char* context) {
    // The controller's values first: the drive's are then read under one hold of its mutex,
    // during which no other object is read.
    long long const fwState = drive->getValueAttributeInt(pdattr::FW_STATE);
    bool const temperature = inventory->getValueAttributeInt(ctrlattr::PD_OPS_SUPPORT_TEMPERATURE) != 0;
    long long const emulated = inventory->getValueAttributeInt(ctrlattr::SUPPORT_EMULATED_DRIVES);
    env::Trace::traceDebugFormat("%s: Does controller support emulated drives:%d", context, static_cast<int>(emulated));
    bool const spares = inventory->getValueAttributeInt(ctrlattr::SUPPORT_EMERGENCY_SPARES) != 0;
    bool const emergency =
        spares && ((fwState == 2 && inventory->getValueAttributeInt(ctrlattr::USE_GLOBAL_SPARES_FOR_EMERGENCY) != 0) ||
                   (fwState == 0 && inventory->getValueAttributeInt(ctrlattr::USE_UNCONF_GOOD_FOR_EMERGENCY) != 0));
    view.flashCard = inventory->isTidelane();
    env::Trace::traceDebugFormat("%s -  isTJ %d", context, view.flashCard ? 1 : 0);
    view.dlc = dlcEnabledOf(controller);

    fwk::dtype::RepositoryObject::ScalarReads reads(*drive);
    view.temperature = temperature ? reads.text(pdattr::TEMPERATURE) : "";
    if (emulated == 1)
        view.emulated =
            reads.integer(pdattr::EMULATED_BLOCK_SIZE) > 0 ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE;

    int date[6];
    for (int i = 0; i < 6; ++i)
        date[i] = static_cast<int>(reads.integer(pdattr::YEAR + i));
    view.diagnosticTime = str2yeardatetime(date[0], date[1], date[2], date[3], date[4], date[5]);
    if (spares) {
        view.emergencySpare = emergency ? "1" : "0";
        if (fwState == 24)
            view.commissionedSpare = reads.integer(pdattr::COMMISSIONED_SPARE) != 0 ? "1" : "0";
    }

    // Drives of the integrated-RAID families are built without the SMART flag; they have no
    // SMART data, so the flag counts as clear instead of costing the drive its whole instance.
    long long smart = 0;
    if (reads.has(pdattr::SMART_SUPPORTED))
        smart = reads.integer(pdattr::SMART_SUPPORTED);
    else
        env::Trace::traceErrorFormat("%s: drive %s has no SMART flag, taken as clear", context,
                                     reads.text(pdattr::REF_DEVICE_ID).c_str());
    env::Trace::traceDebugFormat("%s -  smartSupported %d", context, static_cast<int>(smart));
    view.smart = smart != 0;
    kit::readAttributes(*drive, kit::rows(DISK_ATTRIBUTES), view, view.texts);
}

std::string DiskDriveProvider::str2yeardatetime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 24 ||
        minute < 0 || minute > 60 || second < 0 || second > 60)
        return "";
    std::string yearText = std::to_string(year);
    if (yearText.size() == 1)
        yearText = "200" + yearText;
    else if (yearText.size() < 4)
        yearText = "20" + yearText;
    return yearText + twoDigits(month) + twoDigits(day) + twoDigits(hour) + twoDigits(minute) + twoDigits(second) +
           ".000000+000";
}

CimValue DiskDriveProvider::setLocationIndicator(Call& call) {
    if (call.inArgs.size() > 1) {
        env::Trace::traceDebugFormat("%s: Invalid input parameter count", call.name);
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    const CimValue* indicator = kit::requiredParameter(call.inArgs, PARAM_INDICATOR_ON.c_str(), call.name);
    if (indicator == nullptr)
        return uint32Result(RETURN_INVALID_PARAMETER);
    std::string const value = fwk::utl::UtilDtype::toUpper(indicator->getValue());
    if (value != cim::adap::BOOLEAN_TRUE && value != cim::adap::BOOLEAN_FALSE) {
        env::Trace::traceDebugFormat("%s: Parameter IndicatorOn is not valid", call.name);
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = diskController(call, "Top level system was not found");
    std::uint32_t status = 0;
    if (value == cim::adap::BOOLEAN_TRUE) {
        env::Trace::traceDebugFormat("%s: Setting drive locator to ON.", call.name);
        status = controller->locateDrive(call.target.deviceId, 0);
        if (status != 0)
            env::Trace::traceDebugFormat("%s: locateDrive returned Error: %u", call.name, status);
    } else {
        env::Trace::traceDebugFormat("%s: Setting drive locator to OFF.", call.name);
        status = controller->stopDriveLocate(call.target.deviceId);
        if (status != 0)
            env::Trace::traceDebugFormat("%s: stopDriveLocate returned Error: %u", call.name, status);
    }
    if (status != 0)
        return uint32Result(RETURN_FAILED);
    env::Trace::traceDebugFormat("%s: operation setLocationIndicator is successful ", call.name);
    return uint32Result(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

CimValue DiskDriveProvider::breakDriveLock(Call& call) {
    if (!call.inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", call.name);
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = diskController(call, "Top level system was not found");
    std::uint32_t const status = controller->breakDriveLock(call.target.ref, call.target.foreignLock && call.target.locked);
    env::Trace::traceDebugFormat("%s: breakDriveLock returned: %u", call.name, status);
    return uint32Result(lockOrEraseCode(status));
}

CimValue DiskDriveProvider::secureEraseStart(Call& call) {
    std::uint8_t patterns[2] = {0, 0};
    std::uint32_t type = 0;
    if (!diskdrivelite::readEraseArguments(call.inArgs, call.name, type, patterns))
        return uint32Result(RETURN_INVALID_PARAMETER);
    vxk::dtype::InternalController* controller = diskController(call, "Top level system was not found");
    bool jobCreated = false;
    std::string jobId;
    std::uint32_t const status =
        controller->secureEraseStartPD(call.target.ref, patterns[0], patterns[1], type, jobCreated, jobId);
    env::Trace::traceDebugFormat("%s: SecureStartErase returned: %u", call.name, status);
    if (jobCreated) {
        std::string const className = env::VENDOR_STRING + "_PdSecureEraseJob";
        std::string const nameSpace = getDispatcher()->getNameSpace();
        // Compared as text: the controller files the job id as a number, and an attribute
        // query with a text value on a numeric attribute fails outright.
        ObjectList jobs = ownedList(new fwk::rep::RepositoryObjectList());
        ObjectList erases = ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PdSecureEraseJobComponent)));
        for (fwk::dtype::RepositoryObject* candidate : *erases)
            if (candidate->getValueAttributeStr(vxk::dtype::StorageJobComponent::KEY_JOB_ID) == jobId)
                jobs->push_back(candidate);
        if (jobs->empty()) {
            env::Trace::traceErrorFormat("%s -  Job List is null", call.name);
            throw cim::adap::CimException(call.name, cim::adap::CIM_STATUS_FAILED, "Job List is null", __LINE__,
                                          __FILE__);
        }
        auto* job = dynamic_cast<fwk::dtype::JobComponent*>(jobs->front());
        QVK_VERIFY(job != nullptr, call.name, "dynamic cast on Job object is failed");
        env::Trace::traceDebugFormat("%s: Job gathered for class: %s", call.name, className.c_str());
        auto* jobProvider = dynamic_cast<cim::prov::InstanceProvider*>(
            getDispatcher()->getProvider(cim::adap::CimObjectPath("", "", className, {})));
        QVK_VERIFY(jobProvider != nullptr, call.name, "InstanceProvider is null");
        std::string const host = env::System::getHostName();
        env::Trace::traceDebugFormat("%s: HostName: %s set", call.name, host.c_str());
        cim::adap::CimPropertyMap keys;
        jobProvider->populateKeyAttributes(keys, job);
        env::Trace::traceDebugFormat("%s: PopulateKey attributes set", call.name);
        cim::adap::CimObjectPath const jobPath(host, nameSpace, className, keys);
        std::string const text = jobPath.toStr(false);
        env::Trace::traceDebugFormat("%s: Created a object path: %s", call.name, text.c_str());
        call.outArgs.emplace(JOB, CimValue(text, cim::adap::REF));
    }
    return uint32Result(lockOrEraseCode(status));
}

CimValue DiskDriveProvider::secureEraseStop(Call& call) {
    if (!call.inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", call.name);
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = diskController(call, "Top level system was not found");
    std::uint32_t const status = controller->secureEraseStopPD(call.target.ref);
    env::Trace::traceDebugFormat("%s: secureEraseStop returned: %u", call.name, status);
    return uint32Result(lockOrEraseCode(status));
}

CimValue DiskDriveProvider::formatSSD(Call& call) {
    if (!call.inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", call.name);
        return uint32Result(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = diskController(call, "Top level system was not found");
    std::uint32_t const status = controller->formatSSD(call.target.ref);
    env::Trace::traceDebugFormat("%s: formatSSD returned: %u", call.name, status);
    return uint32Result(status == 0 ? RETURN_JOB_COMPLETED_WITH_NO_ERROR : RETURN_FAILED);
}

} // namespace cim::prov::smi13::dod::diskdrivelite
