// The jobs whose subject is a drive or the controller's drives: rebuild, copyback, patrol read
// and drive secure erase. What they share is StorageJobComponent's; here are their tables, their
// progress sources and the controller operations that stop, suspend and resume them.

#include "vxk/dtype/JobComponents.h"

#include <string>

#include "cardlib/records/Endian.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"

namespace vxk::dtype {

namespace {

// The request texts of a suspend and a resume.
char const* const DRIVE_JOB_SUSPEND = "3";
// New state of an accepted suspend ("3") or resume (any other text the callers send, "32770").
long long driveJobSuspendState(std::string const& request) {
    // The comparison is on the whole text, so exactly "3" gives STATE_SUSPENDED and anything else,
    // an empty string included, gives STATE_RUNNING. No text is refused here: the suspend methods
    // send the same text unchanged to the controller, whose status tells whether it was accepted.
    return request == DRIVE_JOB_SUSPEND ? StorageJobComponent::STATE_SUSPENDED : StorageJobComponent::STATE_RUNNING;
}

// A source joins a flag with the position of the numbers in a drive's progress record. Two
// operations can share one position as long as their flags differ, so the flag and the position
// have to be chosen together.
constexpr ProgressSource REBUILD_PROGRESS{ProgressSource::PD, qvprogress::PD_REBUILD, qvprogress::PD_REBUILD_PAIR};
// The copyback reports in the rebuild's pair under a bit of its own.
constexpr ProgressSource COPYBACK_PROGRESS{ProgressSource::PD, qvprogress::PD_COPYBACK, qvprogress::PD_REBUILD_PAIR};
// The erase follows the same pattern as the copyback: a flag of its own, but numbers read from the
// clear's pair.
constexpr ProgressSource PD_ERASE_PROGRESS{ProgressSource::PD, qvprogress::PD_SECURE_ERASE, qvprogress::PD_CLEAR_PAIR};
// Firmware drive state of an online drive.
constexpr long long JOB_DRIVE_ONLINE = 24;

}  // namespace

// The values are matched to JobTraits by position, so two neighbouring booleans or keys that
// change places still compile. The keys must be those listed in attributeNames below.
// numAttributes is defined further down but is already set when this object is built, because its
// sizeof expression is a constant and constants are initialised before any run-time
// initialisation.
JobTraits const PdRebuildJobComponent::TRAITS{
    "PdRebuildJobComponent", PdRebuildJobComponent::attributeNames, PdRebuildJobComponent::numAttributes,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::DRIVE, false, false, true, true, false, "Dynamic cast fail"};
// Six keys, from the error code to the last state change, come from jobattr::copyback, while the
// remaining time keeps the common key. The name table below uses the same mixture; a plain jobattr
// key put in here would no longer agree with it.
JobTraits const CopybackJobComponent::TRAITS{
    "CopybackJobComponent", CopybackJobComponent::attributeNames, CopybackJobComponent::numAttributes,
    jobattr::copyback::ERROR_CODE, jobattr::copyback::IN_PARAM, jobattr::copyback::OUT_PARAM,
    jobattr::copyback::RETURN_CODE, jobattr::copyback::METHOD_NAME, jobattr::copyback::LAST_STATE_CHANGE,
    jobattr::REMAINING_TIME,
    JobElement::DRIVE, false, false, false, true, false, "Dynamic cast failed"};
// The job's element is the controller, so the number taken from affectedElement() is a controller
// id and not a device id. Accordingly the methods below test ended() where the drive jobs test
// elementGone().
JobTraits const BadBlockScanJobComponent::TRAITS{
    "BadBlockScanJobComponent", BadBlockScanJobComponent::attributeNames, BadBlockScanJobComponent::numAttributes,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::CONTROLLER, false, true, false, true, true, "Dynamic cast failed"};
// This class brings no name table of its own. The shared table and its row count belong together
// and must be replaced together, since the count says how far the table may be read.
JobTraits const PdSecureEraseJobComponent::TRAITS{
    "PdSecureEraseJobComponent",
    REMAINING_TIME_FIRST_NAMES, REMAINING_TIME_FIRST_ROWS,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::DRIVE, false, false, false, true, false, "Dynamic cast fail"};

// ---- rebuild ----

AttributeNameEntry const PdRebuildJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::AFFECTED_ELEMENT, "affectedElement"},
    {jobattr::JOB_STATE, "jobState"}, {jobattr::ERROR_CODE, "errorCode"}, {jobattr::IN_PARAM, "inParam"},
    {jobattr::OUT_PARAM, "outParam"}, {jobattr::RETURN_CODE, "methodReturnCode"},
    {jobattr::METHOD_NAME, "methodName"}, {jobattr::LAST_STATE_CHANGE, "timeoflaststatechange"},
    {jobattr::REMAINING_TIME, "remainingTime"},
};
// The count follows the table, so a new row needs no second edit. The definition has to stay below
// the table, because sizeof needs the finished array; at present it gives 13.
int const PdRebuildJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

PdRebuildJobComponent::PdRebuildJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short deviceId,
                                             fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    // The device id is handed over as text. The methods below keep no drive number of their own
    // and get it back from affectedElement() through elementNumber.
    fill(std::to_string(deviceId), jobNumber, false);
}

// Stops the rebuild through the general drive action. If the element is gone the result is 1 and
// the controller is not asked; otherwise recordAccepted receives the controller's status together
// with the state the caller wants for the job, and its result is returned.
unsigned int PdRebuildJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("PdRebuildJobComponent::cancelJob");
    if (elementGone(fl.name())) return 1;
    int const deviceId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    // The drive action needs a string argument; its content is not looked at after the call.
    std::string unused;
    uint32_t const status =
        ctrl.initiateDriveAction(static_cast<uint16_t>(deviceId), InternalController::DRIVE_CANCEL_REBUILD, unused);
    return recordAccepted(status, state, fl.name(), "Dynamic cast fail");
}

// The request is used twice: unchanged for the controller and translated for the job's state. With
// "3" recordAccepted is offered STATE_SUSPENDED, with "32770" STATE_RUNNING, in both cases next to
// the status the controller gave.
unsigned int PdRebuildJobComponent::suspendResumeJob(std::string request) {
    env::FunctionLogger fl("PdRebuildJobComponent::suspendResumeJob");
    if (elementGone(fl.name())) return 1;
    int const deviceId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    uint32_t const status = ctrl.suspendResumePdRebuildJob(static_cast<uint8_t>(deviceId), request);
    return recordAccepted(status, driveJobSuspendState(request), fl.name(), "Dynamic cast fail");
}

unsigned int PdRebuildJobComponent::getJobStatus(int& state, float& percent) {
    env::FunctionLogger fl("PdRebuildJobComponent::getJobStatus");
    // The null pointer stands for a caller that wants no remaining time. The longer overload
    // differs from this one only in passing the address of its third output.
    return queryProgress(fl.name(), REBUILD_PROGRESS, elementNumber(affectedElement(), false), state, percent,
                         nullptr);
}

unsigned int PdRebuildJobComponent::getJobStatus(int& state, float& percent, unsigned int& remainingSeconds) {
    env::FunctionLogger fl("PdRebuildJobComponent::getJobStatus");
    return queryProgress(fl.name(), REBUILD_PROGRESS, elementNumber(affectedElement(), false), state, percent,
                         &remainingSeconds);
}

// Goes through the public three-output getJobStatus, so a poll and a direct question read the same
// progress source and cannot drift apart.
uint32_t PdRebuildJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// ---- copyback ----

AttributeNameEntry const CopybackJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::AFFECTED_ELEMENT, "affectedElement"},
    {jobattr::JOB_STATE, "jobState"}, {jobattr::copyback::SOURCE_DRIVE, "sourceDrive"},
    {jobattr::copyback::DEST_DRIVE, "destDrive"}, {jobattr::copyback::ERROR_CODE, "errorCode"},
    {jobattr::copyback::IN_PARAM, "inParam"}, {jobattr::copyback::OUT_PARAM, "outParam"},
    {jobattr::copyback::RETURN_CODE, "methodReturnCode"}, {jobattr::copyback::METHOD_NAME, "methodName"},
    {jobattr::copyback::LAST_STATE_CHANGE, "timeoflaststatechange"}, {jobattr::REMAINING_TIME, "RemainingTime"},
};
// Gives 15: the rebuild's thirteen kinds of row plus the source and the destination drive.
int const CopybackJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

CopybackJobComponent::CopybackJobComponent(fwk::dtype::OID oid, unsigned int jobNumber, unsigned short sourceDeviceId,
                                           unsigned short destDeviceId, fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    // Of the two drives the destination is the one given to fill as the job's element. The source
    // id is kept only in the extra attribute added below.
    fill(std::to_string(destDeviceId), jobNumber, true);
    // Both drive names are built from the controller id and the device id. On controller 0, a
    // copyback from device 12 to device 7 stores "DiskExtent_0_12" as source and "DiskExtent_0_7"
    // as destination.
    std::string const prefix =
        "DiskExtent_" + std::to_string(controller("CopybackJobComponent::constructor", "Dynamic cast failed on "
                                                                                      "InternalController")
                                           .getControllerId()) +
        "_";
    addAttribute(KEY_SOURCE_DRIVE, computl::Util::makeStringValue((prefix + std::to_string(sourceDeviceId)).c_str()));
    addAttribute(KEY_DEST_DRIVE, computl::Util::makeStringValue((prefix + std::to_string(destDeviceId)).c_str()));
}

unsigned int CopybackJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("CopybackJobComponent::cancelJob");
    if (elementGone(fl.name())) return 1;
    int const deviceId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast failed");
    // The abort call wants the drive's KEY_REF value, which the job does not store. The
    // PhysicalDrive object with this device id is therefore looked up first.
    ctrl::ObjectList drives = ctrl::objectsWithInt(getTopLevelSystem(), deviceId, PhysicalDrive::KEY_DEVICE_ID,
                                                   typeid(PhysicalDrive));
    // Without a matching drive there is no reference to send, so the method gives up with 1 before
    // the controller is asked and before recordAccepted is reached. The check also has to precede
    // front(), which needs a list that is not empty.
    if (drives->empty()) {
        env::Trace::traceDebugFormat("%s - Disk not found.", fl.name());
        return 1;
    }
    auto* drive = dynamic_cast<PhysicalDrive*>(drives->front());
    QVK_VERIFY(drive != nullptr, fl.name(), "Dynamic cast failed");
    uint32_t const status = ctrl.abortCopyback(static_cast<uint32_t>(drive->getValueAttributeInt(PhysicalDrive::KEY_REF)));
    return recordAccepted(status, state, fl.name(), "Dynamic cast failed");
}

// Unlike cancelJob this needs no PhysicalDrive object: the controller call takes the device id
// itself, so a drive missing from that lookup does not stop a suspend or resume here.
unsigned int CopybackJobComponent::suspendResumeJob(std::string request) {
    env::FunctionLogger fl("CopybackJobComponent::suspendResumeJob");
    if (elementGone(fl.name())) return 1;
    int const deviceId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    uint32_t const status = ctrl.suspendResumeCopybackJob(static_cast<uint8_t>(deviceId), request);
    return recordAccepted(status, driveJobSuspendState(request), fl.name(), "Dynamic cast fail");
}

unsigned int CopybackJobComponent::getJobStatus(int& state, float& percent, unsigned int& remainingSeconds) {
    env::FunctionLogger fl("CopybackJobComponent::getJobStatus");
    // The source must be the copyback's own. The rebuild's points at the same pair of numbers but
    // carries the other flag.
    return queryProgress(fl.name(), COPYBACK_PROGRESS, elementNumber(affectedElement(), false), state, percent,
                         &remainingSeconds);
}

uint32_t CopybackJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// ---- patrol read ----

AttributeNameEntry const BadBlockScanJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::AFFECTED_ELEMENT, "affectedElement"},
    {jobattr::JOB_STATE, "jobState"}, {jobattr::ERROR_CODE, "errorCode"}, {jobattr::IN_PARAM, "inParam"},
    {jobattr::OUT_PARAM, "outParam"}, {jobattr::RETURN_CODE, "methodReturnCode"},
    {jobattr::METHOD_NAME, "methodName"}, {jobattr::LAST_STATE_CHANGE, "timeoflaststatechange"},
    {jobattr::REMAINING_TIME, "RemainingTime"},
};
// The last name in this table and in the copyback's is "RemainingTime", while the rebuild's is
// "remainingTime". Code that searches by name has to respect the difference.
int const BadBlockScanJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

BadBlockScanJobComponent::BadBlockScanJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                   unsigned short controllerId, fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    fill(std::to_string(controllerId), jobNumber, false);
}

// The stop request names neither a job nor a drive. The ended() test therefore comes first:
// without it, cancelling a finished job could stop a later patrol read on the same controller.
unsigned int BadBlockScanJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("BadBlockScanJobComponent::cancelJob");
    if (ended(fl.name())) return 1;
    InternalController& ctrl = controller(fl.name(), "Dynamic cast failed");
    std::string unused;
    uint32_t const status = ctrl.initiatePatrolReadAction(InternalController::PATROL_READ_STOP, false, unused);
    return recordAccepted(status, state, fl.name(), "Dynamic cast failed");
}

unsigned int BadBlockScanJobComponent::suspendResumeJob(std::string request) {
    env::FunctionLogger fl("BadBlockScanJobComponent::suspendResumeJob");
    if (ended(fl.name())) return 1;
    int const controllerId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast failed");
    // The firmware's command is controller-wide; the id only fills the argument.
    uint32_t const status = ctrl.suspendResumeBadBlockScanJob(static_cast<uint8_t>(controllerId), request);
    return recordAccepted(status, driveJobSuspendState(request), fl.name(), "Dynamic cast failed");
}

// Relies on the numeric order of the job states: every value from STATE_COMPLETED upwards counts
// as ended. A new state for a job that is still alive must be numbered below it. The context only
// labels the trace line.
bool BadBlockScanJobComponent::ended(char const* context) {
    if (jobState() < STATE_COMPLETED) return false;
    env::Trace::traceDebugFormat("%s - the job's patrol read has ended; nothing to address", context);
    return true;
}

// Reports a state but no progress: the percent parameter is unnamed and the caller's variable
// keeps its value. If the status query fails, the state is left untouched as well and the
// controller's error is returned, so callers must check the result before using either.
unsigned int BadBlockScanJobComponent::getJobStatus(int& state, float&) {
    env::FunctionLogger fl("BadBlockScanJobComponent::getJobStatus");
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    _QV_PR_STATUS status{};
    uint32_t const result = ctrl.getPatrolReadStatusInfo(status);
    if (result != 0) {
        env::Trace::traceErrorFormat("%s -  getPatrolReadStatusInfo Failed!", fl.name());
        return result;
    }
    if (status.state == QV_PR_STATE_ACTIVE) {
        env::Trace::traceErrorFormat("%s -  PatrolRead state is QV_PR_STATE_ACTIVE!", fl.name());
        state = static_cast<int>(STATE_RUNNING);
    } else {
        // Any patrol read state other than active ends here, so the caller sees two outcomes only.
        state = static_cast<int>(STATE_NO_ACTIVITY);
    }
    return 0;
}

// A patrol read belongs to the controller, but its progress is read from drive records, so one
// drive has to stand for the whole job. If no online drive answers, the method ends without
// writing any progress.
void BadBlockScanJobComponent::pollRunning(InternalController& ctrl, char const* context) {
    env::Trace::traceDebugFormat("job is running");
    ctrl::ObjectList drives = ctrl::objectsOfType(getTopLevelSystem(), typeid(PhysicalDrive));
    for (fwk::dtype::RepositoryObject* object : *drives) {
        auto* drive = dynamic_cast<PhysicalDrive*>(object);
        QVK_VERIFY(drive != nullptr, context, "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(PhysicalDrive::KEY_FW_STATE) != JOB_DRIVE_ONLINE) continue;
        long long const deviceId = drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID);
        _QV_PD_PROGRESS record{};
        uint32_t const status = ctrl.getPDJobStatus(static_cast<uint32_t>(deviceId), record);
        env::Trace::traceDebugFormat("the rval = %d", static_cast<int>(status));
        // A drive whose query fails is passed over and the next online one is tried.
        if (status != 0) continue;
        env::Trace::traceDebugFormat("%s -  job status is success", context);
        float const percent = percentOf(qvLe16(record.data, qvprogress::PD_PATROL_READ_PAIR));
        env::Trace::traceDebugFormat("the value of progress = %f", static_cast<double>(percent));
        env::Trace::traceDebugFormat("the value of device id in badblock scan = %d", static_cast<int>(deviceId));
        long long const pointInTime = pointInTimeOf(ctrl, context);
        // The remaining time is worked out only if the drive's patrol read flag is set; otherwise
        // 0 is written. The percentage is written in both cases. The second number of the pair
        // stands two bytes after the first.
        unsigned int remaining = 0;
        if ((record.data[0] & qvprogress::PD_PATROL_READ) != 0)
            remaining = CalculateRemTime(percent, qvLe16(record.data, qvprogress::PD_PATROL_READ_PAIR + 2u),
                                         static_cast<int>(pointInTime));
        // The conversion drops the fraction, so 42.9 is stored as 42 and 100 appears only once the
        // full value is reached.
        writeRunningProgress(static_cast<long long>(percent), traits().remainingTimeKey, remaining);
        // The first online drive that answers decides.
        return;
    }
}

// ---- drive secure erase ----

PdSecureEraseJobComponent::PdSecureEraseJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                     unsigned short deviceId, fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    fill(std::to_string(deviceId), jobNumber, false);
}

// The stop call needs just the device id, so no drive object is looked up. A gone element gives 1
// before the controller is asked.
unsigned int PdSecureEraseJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("PdSecureEraseJobComponent::cancelJob");
    if (elementGone(fl.name())) return 1;
    int const deviceId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    return recordAccepted(ctrl.secureEraseStopPD(static_cast<uint32_t>(deviceId)), state, fl.name(),
                          "Dynamic cast fail");
}

unsigned int PdSecureEraseJobComponent::getJobStatus(int& state, float& percent, unsigned int& remainingSeconds) {
    env::FunctionLogger fl("PdSecureEraseJobComponent::getJobStatus");
    return queryProgress(fl.name(), PD_ERASE_PROGRESS, elementNumber(affectedElement(), false), state, percent,
                         &remainingSeconds);
}

uint32_t PdSecureEraseJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// The controller argument is not needed, because the whole poll is left to the shared helper.
void PdSecureEraseJobComponent::pollRunning(InternalController&, char const* context) {
    pollIgnoringReportedState(context);
}

}  // namespace vxk::dtype
