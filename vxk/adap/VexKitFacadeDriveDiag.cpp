// The drive self test: SEND DIAGNOSTIC to the drive, then sense requests until the test ends,
// recorded as a default-diagnostic job.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapterConstants.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/JobComponents.h"

namespace vxk {
namespace adap {

namespace {

constexpr uint8_t CDB_SEND_DIAGNOSTIC_SHORT[] = {0x1D, 0x20, 0x00, 0x00, 0x00, 0x00};
// Byte 4, 0x14, is the allocation length and has to match SENSE_DATA_SIZE (20): it tells the drive
// how much sense data to return into the data area scsiRequest reserves.
constexpr uint8_t CDB_REQUEST_SENSE[] = {0x03, 0x00, 0x00, 0x00, 0x14, 0x00};
constexpr uint32_t SENSE_DATA_SIZE = 20;
constexpr uint16_t SCSI_TIMEOUT_SECONDS = 6;
// Used when neither the facade's wait times nor the environment give a usable interval.
constexpr unsigned long long DEFAULT_POLL_MS = 3500;

// Job states and attributes of the diagnostic job (CIM job states).
constexpr long long DIAG_STATE_STARTED = 10;
constexpr int DIAG_PROGRESS_STARTED = 10;
constexpr long long DIAG_STATE_COMPLETED = 7;
constexpr long long DIAG_STATE_FAILED = 10;  // "Exception", with the error code set
constexpr int DIAG_KEY_PERCENT_COMPLETE = 3;
constexpr int DIAG_KEY_JOB_STATE = 5;

constexpr uint32_t SELF_TEST_FAILED = 45;  // a SCSI command that failed
// SELF_TEST_TIMED_OUT goes back to the caller, while ERROR_TIMED_OUT is stored in the job as its
// error code.
constexpr uint32_t SELF_TEST_TIMED_OUT = 1;
constexpr int ERROR_TIMED_OUT = 1;

// One pass-through request to the drive: the 64-byte header, then the data area.
std::vector<uint8_t> scsiRequest(uint16_t deviceId, uint8_t const* cdb, uint8_t cdbLength, uint8_t direction,
                                 uint32_t dataSize) {
    // Zero-filled, so header fields not set below go out as 0. Header and data share one buffer:
    // with a 64-byte header and 20 bytes of sense data it holds 84 bytes, and the reply starts at
    // offset 64.
    std::vector<uint8_t> bytes(sizeof(_VK_SCSI_PASSTHRU_T) + dataSize, 0);
    auto* h = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(bytes.data());
    h->target = deviceId;
    h->targetType = VK_SCSI_TARGET_PD;
    h->direction = direction;
    h->timeout = SCSI_TIMEOUT_SECONDS;
    h->cdbLength = cdbLength;
    // The length is not checked against the header's cdb field; both callers pass 6 bytes.
    std::memcpy(h->cdb, cdb, cdbLength);
    h->dataSize = dataSize;
    return bytes;
}

// The request is a view into `bytes`, so the vector must stay alive and unresized during the call;
// a reply is read from the same buffer afterwards.
uint32_t sendScsi(VexKitFacade& facade, uint32_t ctrlId, uint16_t deviceId, std::vector<uint8_t>& bytes) {
    auto* request = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(bytes.data());
    return facade.fireSCSIPassthru(ctrlId, request, deviceId);
}

// Sense key byte (data byte 2 as a whole), additional sense code and qualifier of a reply.
struct Sense {
    uint8_t key = 0, asc = 0, ascq = 0;
    // Not ready, with the qualifier for a self test in progress. All three bytes must match; any
    // other sense ends the polling.
    bool selfTestInProgress() const { return key == 2 && asc == 4 && ascq == 9; }
};

// `sense` is written only on success. After a failure it still holds the previous reply, so
// callers must check the status before looking at it.
uint32_t requestSense(VexKitFacade& facade, uint32_t ctrlId, uint16_t deviceId, Sense& sense) {
    std::vector<uint8_t> bytes =
        scsiRequest(deviceId, CDB_REQUEST_SENSE, sizeof CDB_REQUEST_SENSE, VK_DIR_FROM_DEVICE, SENSE_DATA_SIZE);
    uint32_t const status = sendScsi(facade, ctrlId, deviceId, bytes);
    if (status != 0) {
        env::Trace::traceInfoFormat("Failed with rval %d - fireSCSIPassthru", static_cast<int>(status));
        return status;
    }
    uint8_t const* data = bytes.data() + sizeof(_VK_SCSI_PASSTHRU_T);
    // Offsets 2, 12 and 13 are those of fixed-format sense data, and lie within the 20 bytes
    // requested.
    sense.key = data[2];
    sense.asc = data[12];
    sense.ascq = data[13];
    return 0;
}

unsigned long long pollInterval() {
    unsigned long long const configured = VexKitFacade::waitTimes().diagnosticPollMs;
    if (configured != 0) return configured;
    std::string const text = env::System::getVkCallInterval();
    char* end = nullptr;
    unsigned long long const value = std::strtoull(text.c_str(), &end, 10);
    // The whole text must be a decimal number: "5000" gives 5000, while "5s" stops at the 's' and
    // falls back to 3500. Empty text needs its own test, because strtoull leaves `end` on the
    // terminator there and would pass it as 0.
    return text.empty() || end == nullptr || *end != '\0' ? DEFAULT_POLL_MS : value;
}

}  // namespace

// Blocks the calling thread until the test ends, a request fails or the time runs out. Once
// recordJob has run, every return must be preceded by a call to `finish`, or the recorded job
// would keep its started state.
uint32_t VexKitFacade::runDriveSelfCheck(uint32_t ctrlId, uint16_t deviceId, std::string& jobId) {
    env::FunctionLogger fl("VexKitFacade::runDriveSelfCheck");
    std::vector<uint8_t> start =
        scsiRequest(deviceId, CDB_SEND_DIAGNOSTIC_SHORT, sizeof CDB_SEND_DIAGNOSTIC_SHORT, 0, 0);
    // Success here only means that the command was accepted; the outcome comes from the sense
    // requests below. A refused command leaves no job behind.
    uint32_t status = sendScsi(*this, ctrlId, deviceId, start);
    if (status != 0) return status;

    env::Trace::traceInfoFormat("%s - to create a job.", fl.name());
    fwk::dtype::TopLevelSystem* system = controllerSystem(ctrlId, fl.name());
    if (system == nullptr) return 1;
    auto const number = static_cast<uint32_t>(fwk::dtype::JobComponent::getJobCounter());
    std::string const text = env::System::unsignedLongLongToString(number);
    // The job number doubles as the object's identity. `finish` reuses this OID so that its change
    // applies to the job recorded here.
    fwk::dtype::OID const oid = computl::Util::makeOid(nullptr, text.c_str());
    std::unique_ptr<fwk::dtype::JobComponent> job(
        makeJob({JobKind::DRIVE_DIAGNOSTIC, oid, number, deviceId, system, TEST_DURATION_DEFAULT_DIAGNOSTIC}));
    QVK_VERIFY(job != nullptr, fl.name(), "memory allocation for job failed");
    job->updateJobComponent(DIAG_STATE_STARTED, DIAG_PROGRESS_STARTED);
    // From here on the repository owns the job; its later changes go out as bare objects.
    recordJob(std::move(job), jobId);
    auto finish = [&](long long state, int progress, int errorCode) {
        // A fresh object carrying only the changes, since the recorded job is no longer ours.
        // createOrModifyRepositoryObject takes ownership of it and delivers it in a transaction of
        // its own.
        auto* change = new vxk::dtype::DiskDefaultDiagnosticJobComponent(oid, system);
        change->addAttribute(DIAG_KEY_JOB_STATE, new fwk::dtype::IntegralValue(state));
        change->addAttribute(DIAG_KEY_PERCENT_COMPLETE, new fwk::dtype::IntegralValue(progress));
        change->updateJobComponent(state, progress);
        if (errorCode != 0) change->setErrorCode(errorCode);
        createOrModifyRepositoryObject(change, true);
    };

    Sense sense;
    // Asked once before any sleep, so a test that has already ended returns without waiting.
    status = requestSense(*this, ctrlId, deviceId, sense);
    if (status != 0) {
        finish(DIAG_STATE_FAILED, DIAG_PROGRESS_STARTED, static_cast<int>(status));
        return status;
    }
    env::Trace::traceInfoFormat("values of sense %x asc %x ascq %x", sense.key, sense.asc, sense.ascq);
    unsigned long long const interval = pollInterval();
    unsigned long long const timeout = waitTimes().diagnosticTimeoutMs;
    unsigned long long waited = 0;
    while (sense.selfTestInProgress()) {
        // Only the sleeps count towards the limit, not the time the requests take. With an
        // interval of 3500 and a timeout of 10000, `waited` goes 3500, 7000, 10500, and the test
        // is given up after the fourth sense request.
        if (waited >= timeout) {
            env::Trace::traceErrorFormat("%s - self test still in progress after %llu ms, given up.", fl.name(), waited);
            finish(DIAG_STATE_FAILED, DIAG_PROGRESS_STARTED, ERROR_TIMED_OUT);
            return SELF_TEST_TIMED_OUT;
        }
        env::Trace::traceDebugFormat("Diagnostic In progress");
        env::Trace::traceDebugFormat("%s, Interval time %d", fl.name(), static_cast<int>(interval));
        env::System::sleep(interval);
        waited += interval;
        status = requestSense(*this, ctrlId, deviceId, sense);
        if (status != 0) {
            env::Trace::traceErrorFormat("Failed inside WHILE LOOP with rval %d ", static_cast<int>(status));
            finish(DIAG_STATE_FAILED, DIAG_PROGRESS_STARTED, static_cast<int>(status));
            return status;
        }
    }
    // The test is over, and only sense key 0 counts as passed. Key 3, for example, is stored as
    // the job's error code 3, while the caller gets SELF_TEST_FAILED.
    if (sense.key != 0) {
        env::Trace::traceErrorFormat("!ERROR %x %x %x", sense.key, sense.asc, sense.ascq);
        finish(DIAG_STATE_FAILED, DIAG_PROGRESS_STARTED, sense.key);
        return SELF_TEST_FAILED;
    }
    env::Trace::traceDebugFormat("Diagnostic complete");
    finish(DIAG_STATE_COMPLETED, 100, 0);
    return 0;
}

}  // namespace adap
}  // namespace vxk
