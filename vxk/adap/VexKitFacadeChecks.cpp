// Controller-line consistency check, copyback and controller self check, and the default
// self-check settings every controller-line controller gets at start-up.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cardlib/records/Opcodes.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobAttributes.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"

namespace vxk::adap {

namespace {

// The self check's work buffer, bytes.
constexpr uint32_t SELF_CHECK_BUFFER_SIZE = 204800;
constexpr int SELF_CHECK_WINDOW_REFUSED = 1;
constexpr long long LIBTYPE_CONTROLLER_LINE = 0;

// Events whose sequence numbers are the self check's results.
constexpr uint32_t SELF_CHECK_EVENTS[] = {
    215,  // QV_EVT_DIAG_SELF_CHECK_TEST_PASS
    216,  // QV_EVT_DIAG_SELF_CHECK_TEST_FAIL
    217,  // QV_EVT_DIAG_SELF_CHECK_DONE
    229,  // QV_EVT_DIAG_DISK_TEST_CANNOT_START
    230,  // QV_EVT_DIAG_TIME_NOT_SUFFICIENT
};

bool isSelfCheckEvent(uint32_t code) {
    for (uint32_t event : SELF_CHECK_EVENTS)
        if (event == code) return true;
    return false;
}

// The test duration in seconds as the firmware takes it; text that is not a number counts as 0
// and one beyond the int range as its nearest end (a plain atoi has no defined answer there).
uint32_t durationOf(std::string const& text) {
    errno = 0;
    long const value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return static_cast<uint32_t>(INT_MAX);
    if (value < INT_MIN) return static_cast<uint32_t>(INT_MIN);
    return static_cast<uint32_t>(static_cast<int>(value));
}

// Whether the system holds a drive whose reference attribute is `ref`; an object of another
// class under that reference is traced and does not count.
bool driveKnown(fwk::dtype::TopLevelSystem* system, uint32_t ref, char const* name) {
    fwk::dtype::IntegralValue const wanted(static_cast<long long>(ref));
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        system, wanted, vxk::dtype::PhysicalDrive::KEY_REF, typeid(vxk::dtype::PhysicalDrive)));
    if (!found || found->empty()) return false;
    if (dynamic_cast<vxk::dtype::PhysicalDrive*>(found->front()) == nullptr) {
        env::Trace::traceErrorFormat("%s - Dynamic cast failed", name);
        return false;
    }
    return true;
}

}  // namespace

uint32_t VexKitFacadeQV::startCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string& jobId,
                                               std::string poolOid) {
    env::FunctionLogger fl("VexKitFacadeQV::startCheckConsistency");
    return startCheckConsistencyJob(fl.name(), ctrlId, targetId, jobId, poolOid);
}

uint32_t VexKitFacadeQV::startCopyback(uint32_t ctrlId, uint32_t sourceRef, uint32_t destinationRef, std::string&) {
    env::FunctionLogger fl("VexKitFacadeQV::startCopyback");
    _VK_DCMD_INPUT_T input = facade::directCommand(QV_DCMD_PD_COPYBACK_START);
    facade::putLe(input.mbox, destinationRef, 4);
    facade::putLe(input.mbox + 4, sourceRef, 4);
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    if (status != 0) return status;
    env::Trace::traceInfoFormat("%s - to create a job.", fl.name());
    // The copyback runs from here on, whatever the repository holds: the event handler records
    // its job when the controller reports it. Drives missing from the repository are only traced,
    // so that a started copyback is never reported as failed.
    fwk::dtype::TopLevelSystem* system = controllerSystem(ctrlId, fl.name(), false);
    if (system == nullptr || !driveKnown(system, sourceRef, fl.name()) ||
        !driveKnown(system, destinationRef, fl.name()))
        env::Trace::traceDebugFormat("%s - Disk not found.", fl.name());
    return status;
}

uint32_t VexKitFacadeQV::runSelfCheckTest(uint32_t ctrlId, std::string testDuration, std::string& jobId) {
    env::FunctionLogger fl("VexKitFacadeQV::runSelfCheckTest");
    env::Trace::traceInfo("VexKitFacade::runSelfCheckTest() - to build command.", "", env::INTERNAL);
    std::vector<uint8_t> buffer(SELF_CHECK_BUFFER_SIZE, 0);
    _VK_DCMD_INPUT_T input =
        facade::directCommand(QV_DCMD_CTRL_SELF_CHECK, 0, buffer.data(), static_cast<uint32_t>(buffer.size()));
    facade::putLe(input.mbox, durationOf(testDuration), 4);
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PASSTHRU_DCMD, ctrlId, &input, sizeof input, false);
    env::Trace::traceInfoFormat("%s - to create a job.", fl.name());
    fwk::dtype::TopLevelSystem* system = controllerSystem(ctrlId, fl.name());
    if (system == nullptr) return 1;
    auto const number = static_cast<uint32_t>(fwk::dtype::JobComponent::getJobCounter());
    std::string const text = env::System::unsignedLongLongToString(number);
    std::unique_ptr<fwk::dtype::JobComponent> job(makeJob({JobKind::SELF_CHECK,
                                                           computl::Util::makeOid(nullptr, text.c_str()), number,
                                                           static_cast<uint16_t>(ctrlId), system, testDuration}));
    QVK_VERIFY(job != nullptr, fl.name(), "memory allocation for job failed");

    _QV_EVT_LOG_INFO before;
    std::memset(&before, 0, sizeof before);
    uint32_t status = getEventSequenceInfo(ctrlId, before);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - Failed to get pre-job sequence number.", fl.name());
        return status;
    }
    env::Trace::traceDebugFormat("%s - to fire command for self-check test.", fl.name());
    status = fireVexkitCommand(p, fl.name());
    env::Trace::traceDebugFormat("%s - command returnValue = %d", fl.name(), static_cast<int>(status));
    if (status != 0) return status;
    _QV_EVT_LOG_INFO after;
    std::memset(&after, 0, sizeof after);
    status = getEventSequenceInfo(ctrlId, after);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - Failed to get post-job sequence number.", fl.name());
        return status;
    }
    auto results = std::make_unique<fwk::dtype::CollectionAttribute>();
    if (!facade::collectSelfCheckEvents(*this, ctrlId, before.newestSeqNum, after.newestSeqNum, *results, fl.name()))
        return SELF_CHECK_WINDOW_REFUSED;
    job->addAttribute(dtype::jobattr::selfcheck::SEQ_NUM, results.release());
    env::Trace::traceDebugFormat("%s - to add more attributes to job 2.", fl.name());
    job->updateJobComponent(dtype::StorageJobComponent::STATE_COMPLETED, 100);
    recordJob(std::move(job), jobId);
    return status;
}

bool facade::collectSelfCheckEvents(VexKitFacade& facade, uint32_t ctrlId, uint32_t newestBefore, uint32_t last,
                                    fwk::dtype::CollectionAttribute& results, char const* loggerName) {
    // A log that was cleared or wrapped during the test gives no window to read: walking from
    // the start up to a lower last would run through the whole 32-bit range.
    if (last < newestBefore) {
        env::Trace::traceErrorFormat("%s - event window %u to %u is not usable.", loggerName, newestBefore, last);
        return false;
    }
    // The newest event before the test is no result of it (it is the previous self-check's last
    // result, as often as not): the window starts after it, and a test that logged nothing has
    // an empty one.
    std::vector<uint8_t> one(qvEvtListSize(1), 0);
    auto* list = reinterpret_cast<_QV_EVT_LIST*>(one.data());
    for (uint32_t seq = newestBefore; seq != last;) {
        ++seq;
        std::fill(one.begin(), one.end(), 0);
        list->count = 1;
        if (facade.getEventDetails(ctrlId, seq, list) != 0)
            env::Trace::traceErrorFormat("%s - Failed to get event information for seq no: %d.", loggerName,
                                         static_cast<int>(seq));
        else if (list->count != 0 && isSelfCheckEvent(list->events[0].code))
            results.addElement(computl::Util::makeStringValue(env::System::unsignedLongLongToString(seq).c_str()));
    }
    return true;
}

void VexKitFacadeQV::createDefaultSelfCheckSettings() {
    env::FunctionLogger fl("VexKitFacadeQV::createDefaultSelfCheckSettings");
    createSelfCheckSettings(fl.name(), LIBTYPE_CONTROLLER_LINE, false, "Quorvan:SelfCheckTest",
                            "Quorvan self-check diagnostic");
}

}  // namespace vxk::adap
