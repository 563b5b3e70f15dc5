// The jobs whose subject is a volume (or, for the full initialisation, a volume or a drive being
// cleared): fast, full and background initialisation, consistency check, reconstruction, pool
// expansion and volume secure erase. What they share is StorageJobComponent's; here are their
// tables, their progress sources and the controller operations that stop, suspend and resume them.

#include "vxk/dtype/JobComponents.h"

#include <string>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// New state of an accepted request of the volume jobs that suspend: "3" suspended, "32770"
// running, any other text terminated.
long long volumeJobRequestedState(std::string const& request) {
    // The text is compared whole, so "03" does not mean suspended but falls through to terminated.
    // The result is only the state to record; the controller is given the request text itself.
    if (request == "3") return StorageJobComponent::STATE_SUSPENDED;
    if (request == "32770") return StorageJobComponent::STATE_RUNNING;
    return InternalController::JOB_STATE_TERMINATED;
}

// A progress source names the side to ask, volume or drive, then the operation's own bit and the
// pair its progress is reported in.
constexpr ProgressSource CC_PROGRESS{ProgressSource::LD, qvprogress::LD_CONSISTENCY_CHECK,
                                     qvprogress::LD_CONSISTENCY_CHECK_PAIR};
constexpr ProgressSource BGI_PROGRESS{ProgressSource::LD, qvprogress::LD_BACKGROUND_INIT,
                                      qvprogress::LD_BACKGROUND_INIT_PAIR};
constexpr ProgressSource FGI_VOLUME_PROGRESS{ProgressSource::LD, qvprogress::LD_FOREGROUND_INIT,
                                             qvprogress::LD_FOREGROUND_INIT_PAIR};
// The one source here that asks a drive, so the number queried with it is a device id and not a
// target id.
constexpr ProgressSource FGI_DRIVE_PROGRESS{ProgressSource::PD, qvprogress::PD_CLEAR, qvprogress::PD_CLEAR_PAIR};
// Serves both the reconstruction and the pool expansion job, so a change here reaches both.
constexpr ProgressSource RECON_PROGRESS{ProgressSource::LD, qvprogress::LD_RECONSTRUCTION,
                                        qvprogress::LD_RECONSTRUCTION_PAIR};
// The volume erase reports in the consistency check's pair under a bit of its own.
constexpr ProgressSource LD_ERASE_PROGRESS{ProgressSource::LD, qvprogress::LD_SECURE_ERASE,
                                           qvprogress::LD_CONSISTENCY_CHECK_PAIR};

}  // namespace

// The row count is defined further down, but as a compile-time constant it is set before any
// dynamic initialisation, so the traits see it as 12 whatever the order of the definitions. The
// last key is NO_KEY because this job's name table has no remaining time.
JobTraits const LdInitializationJobComponent::TRAITS{
    "LdInitializationJobComponent",
    LdInitializationJobComponent::attributeNames, LdInitializationJobComponent::numAttributes,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::NO_KEY,
    JobElement::VOLUME, true, true, false, true, false, "Dynamic cast failed"};
// The element kind is FOREGROUND and not VOLUME because this job's element text carries a kind and
// a controller id in front of the number, and the number may belong to a drive.
JobTraits const ForegroundInitializationJobComponent::TRAITS{
    "ForegroundInitializationJobComponent",
    REMAINING_TIME_FIRST_NAMES, REMAINING_TIME_FIRST_ROWS,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::FOREGROUND, false, false, false, true, false, "Dynamic cast failed"};
// The four keys for parameters, return code and method name are NO_KEY, in step with the name
// table below, which has no rows for them.
JobTraits const BackgroundInitializationJobComponent::TRAITS{
    "BackgroundInitializationJobComponent",
    BackgroundInitializationJobComponent::attributeNames, BackgroundInitializationJobComponent::numAttributes,
    jobattr::ERROR_CODE, jobattr::NO_KEY, jobattr::NO_KEY, jobattr::NO_KEY, jobattr::NO_KEY,
    jobattr::bgi::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::VOLUME, false, false, false, true, false, "Dynamic cast fail"};
// From the input parameter to the last state change the keys come from jobattr::cc, as in the name
// table below. Both must use the same set, or a value would be stored under one number and named
// under another.
JobTraits const CheckConsistencyJobComponent::TRAITS{
    "CheckConsistencyJobComponent",
    CheckConsistencyJobComponent::attributeNames, CheckConsistencyJobComponent::numAttributes,
    jobattr::ERROR_CODE, jobattr::cc::IN_PARAM, jobattr::cc::OUT_PARAM, jobattr::cc::RETURN_CODE,
    jobattr::cc::METHOD_NAME, jobattr::cc::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::VOLUME, false, false, false, true, false, "Dynamic cast fail"};
JobTraits const LdReconstructionJobComponent::TRAITS{
    "LdReconstructionJobComponent",
    REMAINING_TIME_FIRST_NAMES, REMAINING_TIME_FIRST_ROWS,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::VOLUME, true, false, false, true, false, "Dynamic cast fail"};
// Equal to the reconstruction's traits but for the class name.
JobTraits const LdPoolExpansionJobComponent::TRAITS{
    "LdPoolExpansionJobComponent",
    REMAINING_TIME_FIRST_NAMES, REMAINING_TIME_FIRST_ROWS,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::VOLUME, true, false, false, true, false, "Dynamic cast fail"};
JobTraits const LdSecureEraseJobComponent::TRAITS{
    "LdSecureEraseJobComponent",
    REMAINING_TIME_FIRST_NAMES, REMAINING_TIME_FIRST_ROWS,
    jobattr::ERROR_CODE, jobattr::IN_PARAM, jobattr::OUT_PARAM, jobattr::RETURN_CODE, jobattr::METHOD_NAME,
    jobattr::LAST_STATE_CHANGE, jobattr::REMAINING_TIME,
    JobElement::VOLUME, true, true, false, true, false, "Dynamic cast failed"};

// ---- fast initialisation ----

AttributeNameEntry const LdInitializationJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::AFFECTED_ELEMENT, "affectedElement"},
    {jobattr::JOB_STATE, "jobState"}, {jobattr::ERROR_CODE, "errorCode"}, {jobattr::IN_PARAM, "inParam"},
    {jobattr::OUT_PARAM, "outParam"}, {jobattr::RETURN_CODE, "methodReturnCode"},
    {jobattr::METHOD_NAME, "methodName"}, {jobattr::LAST_STATE_CHANGE, "timeoflaststatechange"},
};
int const LdInitializationJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

LdInitializationJobComponent::LdInitializationJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                           unsigned short targetId, fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    // The element is the bare target number, "7" for target 7. cancelJob turns it back into a
    // number with elementNumber.
    fill(std::to_string(targetId), jobNumber, true);
}

unsigned int LdInitializationJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("LdInitializationJobComponent::cancelJob");
    // The test comes before the controller is asked for anything, so no abort goes out for a job
    // whose element is reported gone; target ids can be given to a new drive, which the abort
    // would then hit.
    if (elementGone(fl.name())) return 1;
    int const targetId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    // The controller takes the target id in one byte. The volume record also holds it in one byte,
    // so an id that came from there passes the cast unchanged.
    return recordAccepted(ctrl.abortVolumeInitialization(static_cast<uint8_t>(targetId)), state, fl.name(),
                          "Dynamic cast fail");
}

void LdInitializationJobComponent::pollRunning(InternalController&, char const*) {
    // Nothing to ask: the firmware reports a fast initialisation by its events alone, and an idle
    // progress record says nothing of how (or whether) it ended.
}

// ---- full (foreground) initialisation and drive clear ----

char const* const ForegroundInitializationJobComponent::KIND_VOLUME = "StorageVolume";
// Both texts are written into the element by the constructor and searched for by elementType.
// Neither may contain the other, since the search accepts a match at any position.
char const* const ForegroundInitializationJobComponent::KIND_DRIVE = "DiskExtent";

ForegroundInitializationJobComponent::ForegroundInitializationJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                                           unsigned short deviceId,
                                                                           fwk::dtype::TopLevelSystem* system,
                                                                           std::string kind)
    : JobClass(oid, system) {
    auto* ctrl = dynamic_cast<InternalController*>(system);
    // The check has to come before fill, because the element text needs the controller's id.
    QVK_VERIFY(ctrl != nullptr, "ForegroundInitializationJobComponent::constructor",
               "Dynamic cast failed on InternalController");
    // Callers that pass no kind get a volume job; a drive clear must name its kind.
    if (kind.empty()) kind = KIND_VOLUME;
    // A volume with device id 14 on controller 2 gives "StorageVolume_2_14", and a drive gives
    // "DiskExtent_2_14". The controller id keeps equal device numbers on two controllers apart.
    fill(kind + "_" + std::to_string(ctrl->getControllerId()) + "_" + std::to_string(deviceId), jobNumber, true);
}

// Tells from the element text whether the job works on a volume or a drive. The text alone
// decides, so this still works when the object has left the repository. Null means neither kind
// was found, and callers have to test for it.
std::type_info const* ForegroundInitializationJobComponent::elementType(std::string const& element) {
    if (element.find(KIND_VOLUME) != std::string::npos) return &typeid(VirtualDisk);
    if (element.find(KIND_DRIVE) != std::string::npos) return &typeid(PhysicalDrive);
    return nullptr;
}

// Keeps the kind but drops controller and device number, so "StorageVolume_2_14" becomes
// "StorageVolume_". Text of neither kind is treated as a drive.
std::string ForegroundInitializationJobComponent::vanishedElement(std::string const& element) {
    return std::string(element.find(KIND_VOLUME) != std::string::npos ? KIND_VOLUME : KIND_DRIVE) + "_";
}

bool ForegroundInitializationJobComponent::writesRemainingTime() {
    // A drive clear has no remaining-time estimate; it keeps the 0 it was created with.
    return elementType(affectedElement()) == &typeid(VirtualDisk);
}

// Does the work for both getJobStatus forms; a null `remaining` stands for the form without a time
// estimate. The element's kind picks the progress source, and the number in the text is then read
// as a target id or a device id to match.
uint32_t ForegroundInitializationJobComponent::query(int& state, float& percent, unsigned int* remaining,
                                                     char const* context) {
    InternalController& ctrl = controller(context, "Dynamic cast fail");
    std::string const element = affectedElement();
    std::type_info const* type = elementType(element);
    if (type == nullptr) {
        pointInTimeOf(ctrl, context);  // the controller checks hold for every element
        // The state, percentage and remaining time are left as the caller set them, so a caller
        // needs sensible values in them before the call.
        return 0;
    }
    // Null was ruled out above, so whatever is not a volume is a drive here.
    ProgressSource const& source = type == &typeid(VirtualDisk) ? FGI_VOLUME_PROGRESS : FGI_DRIVE_PROGRESS;
    return queryProgress(context, source, elementNumber(element, true), state, percent, remaining);
}

unsigned int ForegroundInitializationJobComponent::getJobStatus(int& state, float& percent) {
    env::FunctionLogger fl("ForegroundInitializationJobComponent::getJobStatus");
    return query(state, percent, nullptr, fl.name());
}

unsigned int ForegroundInitializationJobComponent::getJobStatus(int& state, float& percent,
                                                                unsigned int& remainingSeconds) {
    env::FunctionLogger fl("ForegroundInitializationJobComponent::getJobStatus");
    return query(state, percent, &remainingSeconds, fl.name());
}

// Goes through the public getJobStatus, so that a poll and a direct question give the same
// figures.
uint32_t ForegroundInitializationJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// Stops the full initialisation of a volume or the clear of a drive; the element's kind decides
// which controller operation is used, and both report into the same recordAccepted call.
unsigned int ForegroundInitializationJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("ForegroundInitializationJobComponent::cancelJob");
    std::string const element = affectedElement();
    std::type_info const* type = elementType(element);
    // Tested before elementGone, so an element of unknown kind gives the invalid argument status
    // and not the 1 that stands for a vanished element.
    if (type == nullptr) return InternalController::STATUS_INVALID_ARGUMENT;
    if (elementGone(fl.name())) return 1;
    int const deviceId = elementNumber(element, true);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    uint32_t status = 0;
    if (type == &typeid(VirtualDisk)) {
        // The same controller call that stops a fast initialisation; only the job object tells the
        // two apart.
        status = ctrl.abortVolumeInitialization(static_cast<uint8_t>(deviceId));
    } else {
        // The drive action needs a text to write to, but nothing here reads it; only the status
        // counts.
        std::string unused;
        status = ctrl.initiateDriveAction(static_cast<uint16_t>(deviceId), InternalController::DRIVE_ABORT_FORMAT,
                                          unused);
    }
    return recordAccepted(status, state, fl.name(), "Dynamic cast fail");
}

void ForegroundInitializationJobComponent::updateJobComponent(long long state, int percent) {
    // The system is checked before the common update runs, so with a wrong system the job's
    // attributes are not touched by that update.
    QVK_VERIFY(dynamic_cast<InternalController*>(getTopLevelSystem()) != nullptr,
               "ForegroundInitializationJobComponent::updateJobComponent", "InternalController Object is NULL");
    StorageJobComponent::updateJobComponent(state, percent);
}

// ---- background initialisation ----

AttributeNameEntry const BackgroundInitializationJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::REMAINING_TIME, "RemainingTime"},
    {jobattr::AFFECTED_ELEMENT, "affectedElement"}, {jobattr::JOB_STATE, "jobState"},
    {jobattr::ERROR_CODE, "errorCode"}, {jobattr::bgi::LAST_STATE_CHANGE, "timeoflaststatechange"},
};
int const BackgroundInitializationJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

BackgroundInitializationJobComponent::BackgroundInitializationJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                                           unsigned short targetId,
                                                                           fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    // The bare target number is stored, so the methods below have to add the controller themselves
    // through the job's system.
    fill(std::to_string(targetId), jobNumber, true);
}

// Unlike the other volume aborts here, this one needs the volume's 32-bit reference and not its
// target id. The job knows only the target id, so the volume object is looked up to get the
// reference, and without that object nothing can be stopped.
unsigned int BackgroundInitializationJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("BackgroundInitializationJobComponent::cancelJob");
    if (elementGone(fl.name())) return 1;
    int const targetId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    // The volume of this job's own controller: another controller's volume with the same target id
    // carries a reference this controller does not know.
    ctrl::ObjectList volumes =
        ctrl::objectsWithInt(getTopLevelSystem(), targetId, VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
    // Ends with the same 1 as a vanished element, so the caller cannot tell the two cases apart;
    // only the trace shows this one.
    if (volumes->empty()) {
        env::Trace::traceDebugFormat("%s: LD not found for device id: %d", fl.name(), targetId);
        return 1;
    }
    auto* volume = dynamic_cast<VirtualDisk*>(volumes->front());
    QVK_VERIFY(volume != nullptr, fl.name(), "Dynamic cast fail");
    uint32_t const status =
        ctrl.abortBackgroundInitialization(static_cast<uint32_t>(volume->getValueAttributeInt(vdattr::REF)));
    return recordAccepted(status, state, fl.name(), "Dynamic cast fail");
}

// Handles both directions in one method: the request text goes to the controller as it is and is
// also mapped to the state to record, "3" to suspended and "32770" to running. No volume object is
// needed, because this operation takes the target id.
unsigned int BackgroundInitializationJobComponent::suspendResumeJob(std::string request) {
    env::FunctionLogger fl("BackgroundInitializationJobComponent::suspendResumeJob");
    if (elementGone(fl.name())) return 1;
    int const targetId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    uint32_t const status = ctrl.suspendResumeBackgroundInitializationJob(static_cast<uint8_t>(targetId), request);
    // The new state is passed along with the controller's status, so that it is recorded for an
    // accepted request and not merely for one that was made.
    return recordAccepted(status, volumeJobRequestedState(request), fl.name(), "Dynamic cast fail");
}

unsigned int BackgroundInitializationJobComponent::getJobStatus(int& state, float& percent,
                                                                unsigned int& remainingSeconds) {
    env::FunctionLogger fl("BackgroundInitializationJobComponent::getJobStatus");
    // The number is read afresh from the stored element at each call, so the job keeps no second
    // copy that could differ from it.
    return queryProgress(fl.name(), BGI_PROGRESS, elementNumber(affectedElement(), false), state, percent,
                         &remainingSeconds);
}

uint32_t BackgroundInitializationJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// ---- consistency check ----

AttributeNameEntry const CheckConsistencyJobComponent::attributeNames[] = {
    {jobattr::JOB_ID, "jobId"}, {jobattr::START_TIME, "startTime"}, {jobattr::COMPLETION_TIME, "completionTime"},
    {jobattr::PERCENT_COMPLETE, "percentComplete"}, {jobattr::REMAINING_TIME, "RemainingTime"},
    {jobattr::AFFECTED_ELEMENT, "affectedElement"}, {jobattr::JOB_STATE, "jobState"},
    {jobattr::ERROR_CODE, "errorCode"}, {jobattr::cc::POOL_OID, "poolOid"}, {jobattr::cc::IN_PARAM, "inParam"},
    {jobattr::cc::OUT_PARAM, "outParam"}, {jobattr::cc::RETURN_CODE, "methodReturnCode"},
    {jobattr::cc::METHOD_NAME, "methodName"}, {jobattr::cc::LAST_STATE_CHANGE, "timeoflaststatechange"},
};
int const CheckConsistencyJobComponent::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

CheckConsistencyJobComponent::CheckConsistencyJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                           unsigned short targetId, fwk::dtype::TopLevelSystem* system,
                                                           std::string poolOid)
    : JobClass(oid, system) {
    // The common attributes are filled first; the pool OID is the one attribute this job adds on
    // top of them, which is why its name table has a poolOid row.
    fill(std::to_string(targetId), jobNumber, true);
    addAttribute(KEY_POOL_OID, computl::Util::makeStringValue(poolOid.c_str()));
}

// The target id is enough for this abort, so no volume object has to be found as in the background
// initialisation's cancel.
unsigned int CheckConsistencyJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("CheckConsistencyJobComponent::cancelJob");
    if (elementGone(fl.name())) return 1;
    int const targetId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    return recordAccepted(ctrl.abortVolumeConsistencyCheck(static_cast<uint8_t>(targetId)), state, fl.name(),
                          "Dynamic cast fail");
}

// Follows the same steps as the background initialisation, with the consistency check's own
// controller operation. Any request text other than "3" and "32770" would be recorded as
// terminated if accepted.
unsigned int CheckConsistencyJobComponent::suspendResumeJob(std::string request) {
    env::FunctionLogger fl("CheckConsistencyJobComponent::suspendResumeJob");
    if (elementGone(fl.name())) return 1;
    int const targetId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    uint32_t const status = ctrl.suspendResumeVolumeConsistencyCheck(static_cast<uint8_t>(targetId), request);
    return recordAccepted(status, volumeJobRequestedState(request), fl.name(), "Dynamic cast fail");
}

// For callers that want no time estimate: the null pointer tells queryProgress that there is
// nowhere to put one. Source and element are the same as in the longer form below.
unsigned int CheckConsistencyJobComponent::getJobStatus(int& state, float& percent) {
    env::FunctionLogger fl("CheckConsistencyJobComponent::getJobStatus");
    return queryProgress(fl.name(), CC_PROGRESS, elementNumber(affectedElement(), false), state, percent, nullptr);
}

unsigned int CheckConsistencyJobComponent::getJobStatus(int& state, float& percent, unsigned int& remainingSeconds) {
    env::FunctionLogger fl("CheckConsistencyJobComponent::getJobStatus");
    return queryProgress(fl.name(), CC_PROGRESS, elementNumber(affectedElement(), false), state, percent,
                         &remainingSeconds);
}

// The three-argument form is chosen by the `remaining` argument; a poll thus also gets the time
// estimate.
uint32_t CheckConsistencyJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// ---- reconstruction and pool expansion ----

LdReconstructionJobComponent::LdReconstructionJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                           unsigned short targetId, fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    fill(std::to_string(targetId), jobNumber, true);
}

// Asks for the volume's reconstruction progress and then adjusts the remaining time, which the
// pool expansion job, though it reads the same source, does not do.
unsigned int LdReconstructionJobComponent::getJobStatus(int& state, float& percent, unsigned int& remainingSeconds) {
    env::FunctionLogger fl("LdReconstructionJobComponent::getJobStatus");
    std::string const element = affectedElement();
    env::Trace::traceDebugFormat("%s:affected element is %s", fl.name(), element.c_str());
    uint32_t const status =
        queryProgress(fl.name(), RECON_PROGRESS, elementNumber(element, false), state, percent, &remainingSeconds);
    // With no activity there is nothing left to wait for, so an estimate must not stay behind. A
    // failed query is left alone, because the state is then no answer from the controller.
    if (status == 0 && state == STATE_NO_ACTIVITY) remainingSeconds = 0;
    return status;
}

uint32_t LdReconstructionJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

LdPoolExpansionJobComponent::LdPoolExpansionJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                         unsigned short targetId, fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    // A job of its own kind, though its progress is read as a reconstruction's; the element again
    // is the bare target number.
    fill(std::to_string(targetId), jobNumber, true);
}

unsigned int LdPoolExpansionJobComponent::getJobStatus(int& state, float& percent, unsigned int& remainingSeconds) {
    env::FunctionLogger fl("LdPoolExpansionJobComponent::getJobStatus");
    // State, percentage and remaining time are passed on just as queryProgress gives them, also
    // when there is no activity.
    return queryProgress(fl.name(), RECON_PROGRESS, elementNumber(affectedElement(), false), state, percent,
                         &remainingSeconds);
}

uint32_t LdPoolExpansionJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// ---- volume secure erase ----

LdSecureEraseJobComponent::LdSecureEraseJobComponent(fwk::dtype::OID oid, unsigned int jobNumber,
                                                     unsigned short targetId, fwk::dtype::TopLevelSystem* system)
    : JobClass(oid, system) {
    fill(std::to_string(targetId), jobNumber, true);
}

// Takes the usual path: first the vanished element, then number and controller, then the stop
// request, whose status decides in recordAccepted.
unsigned int LdSecureEraseJobComponent::cancelJob(InternalController::JOB_STATE_ENUM state) {
    env::FunctionLogger fl("LdSecureEraseJobComponent::cancelJob");
    if (elementGone(fl.name())) return 1;
    int const targetId = elementNumber(affectedElement(), false);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    // This operation takes the target id as 32 bits, so unlike the other aborts by target id it is
    // not cut to one byte.
    return recordAccepted(ctrl.secureEraseStopLD(static_cast<uint32_t>(targetId)), state, fl.name(),
                          "Dynamic cast fail");
}

// The pair read here is shared with the consistency check, so the erase bit in the source is what
// keeps a running check from being taken for this job.
unsigned int LdSecureEraseJobComponent::getJobStatus(int& state, float& percent, unsigned int& remainingSeconds) {
    env::FunctionLogger fl("LdSecureEraseJobComponent::getJobStatus");
    return queryProgress(fl.name(), LD_ERASE_PROGRESS, elementNumber(affectedElement(), true), state, percent,
                         &remainingSeconds);
}

uint32_t LdSecureEraseJobComponent::progressQuery(int& state, float& percent, unsigned int& remaining) {
    return getJobStatus(state, percent, remaining);
}

// A running erase is polled, unlike a fast initialisation, but through its own helper; the
// controller argument is not used, and the helper gets only the caller's context.
void LdSecureEraseJobComponent::pollRunning(InternalController&, char const* context) {
    pollIgnoringReportedState(context);
}

}  // namespace vxk::dtype
