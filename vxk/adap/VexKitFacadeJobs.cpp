// Job synchronisation and look-up: progress queries, the start-up re-synchronisation of restored
// jobs (a restored running fast initialisation by the card's event log, since the card reports it
// by events alone), the live job of a device, and drives by descriptor.

#include "vxk/adap/VexKitFacade.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "cardlib/records/VkStatus.h"
#include "env/CatchConvention.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/EventCodes.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/InternalControllerRecords.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;

namespace {

constexpr long long JOB_RUNNING = 4;
constexpr long long JOB_COMPLETED = 7;
constexpr long long JOB_KILLED = 9;
constexpr long long JOB_EXCEPTION = 10;
constexpr long long JOB_UNKNOWN = 11;
// A class's two-output status query that reports no state leaves this in place.
constexpr int STATE_UNREPORTED = -1;

// ---- fast initialisations the card ran while no provider listened ----

// Events of a controller's log read at a time.
constexpr uint32_t LOG_EVENTS_PER_READ = 64;
// A fast initialisation's start event is logged as the command starts it, its job's start time
// read just before or just after, on the same clock: they lie within this many seconds.
constexpr uint32_t START_SLACK_SECONDS = 2;

// One logged event about a volume's fast initialisation (argument type 2: the target id at 0).
struct VolumeEvent {
    uint32_t code;
    uint16_t target;
    uint32_t timeStamp;
};

bool fastInitEvent(uint32_t code) {
    return code == QV_EVT_LD_INIT_START_FAST || code == QV_EVT_LD_INIT_SUCCESSFUL || code == QV_EVT_LD_INIT_FAILED ||
           code == QV_EVT_LD_DELETED;
}

// The controller's logged starts, ends and deletions of its volumes' fast initialisations, oldest
// first, as far as the log reaches back; what was read before a failed read.
std::vector<VolumeEvent> fastInitEventsOf(VexKitFacade& facade, uint32_t ctrlId) {
    std::vector<VolumeEvent> found;
    _QV_EVT_LOG_INFO info;
    std::memset(&info, 0, sizeof info);
    uint32_t count = 0;
    if (facade.getEventCount(ctrlId, count, info) != 0 || info.newestSeqNum < info.oldestSeqNum)
        return found;
    std::vector<uint8_t> buffer(qvEvtListSize(LOG_EVENTS_PER_READ), 0);
    auto* list = reinterpret_cast<_QV_EVT_LIST*>(buffer.data());
    uint64_t const reads = (uint64_t(info.newestSeqNum) - info.oldestSeqNum) / LOG_EVENTS_PER_READ + 2;
    uint32_t next = info.oldestSeqNum;
    for (uint64_t read = 0; read < reads; ++read) {
        std::fill(buffer.begin(), buffer.end(), 0);
        list->count = LOG_EVENTS_PER_READ;
        if (facade.getEventDetails(ctrlId, next, list) != 0)
            break;
        uint32_t const answered = list->count < LOG_EVENTS_PER_READ ? list->count : LOG_EVENTS_PER_READ;
        uint32_t last = next;
        for (uint32_t i = 0; i < answered; ++i) {
            _QV_EVT_DETAIL e;
            std::memcpy(&e, buffer.data() + QV_EVT_LIST_HEADER_SIZE + size_t(i) * sizeof e, sizeof e);
            last = e.seqNum;
            if ((e.classLocale & QV_EVT_LOCALE_LD) != 0 && e.argType == QV_EVT_ARGS_LD && fastInitEvent(e.code))
                found.push_back({e.code, qvLe16(e.args, 0), e.timeStamp});
        }
        if (answered == 0 || last >= info.newestSeqNum || last < next)
            break;
        next = last + 1;
    }
    return found;
}

// A controller's log, read once, and the logged start each of its fast initialisation jobs owns.
struct ControllerLog {
    std::vector<VolumeEvent> events;
    // By job (running or not): the index in `events` of its own start. On a controller that logs
    // its volumes' deletions the jobs, oldest start first, take in turn the first start of their
    // volume's target logged from their own start on that no older job took, none logged before a
    // deletion of a previous volume on the target and none logged after a deletion of their
    // volume: a start an older job took is that job's (a clock that ran ahead of the job's lets a
    // volume's start lie after the start of the next job on its target), one before the previous
    // volume's deletion is that volume's or an older one's, and a later one, or one after the
    // deletion, belongs to a volume made on the same target after this one went. A controller that
    // logs no deletion (the integrated-RAID family) fast-initialises a volume only as it is made:
    // the newest start on a target is the init of the volume on it now, and the jobs, newest start
    // first, take in turn the newest start of their target that no newer job took, none logged
    // before their own start. A volume made in the seconds after the deletion of the one before
    // on its target so takes its own start, not that of the volume before it.
    std::map<fwk::dtype::RepositoryObject const*, size_t> startOf;
};

// The target id of the volume a fast initialisation job works on, and its start; false when it
// names none.
bool fastInitOf(fwk::dtype::RepositoryObject& job, int& target, long long& start) {
    fwk::dtype::ValueAttribute* element = job.getValueAttributePermissive(dtype::jobattr::AFFECTED_ELEMENT);
    fwk::dtype::ValueAttribute* started =
        job.getValueAttributePermissive(vxk::dtype::StorageJobComponent::KEY_START_TIME);
    if (element == nullptr || started == nullptr || element->getKind() != fwk::dtype::ValueAttribute::KIND_STRING ||
        started->getKind() != fwk::dtype::ValueAttribute::KIND_INTEGER)
        return false;
    std::string const text = element->getStrValue(false);
    if (text.empty())
        return false;  // the volume is gone
    target = env::System::stringToInt(text);
    start = started->getIntValue();
    return true;
}

ControllerLog controllerLog(vxk::dtype::InternalController& controller) {
    ControllerLog log;
    uint32_t const ctrlId = controller.getControllerId();
    VexKitFacade* facade = VexkitAdapter::getFacadeInstance(ctrlId);
    if (facade != nullptr)
        log.events = fastInitEventsOf(*facade, ctrlId);
    struct Job {
        long long start;
        long long number;
        int target;
        fwk::dtype::RepositoryObject const* object;
    };
    std::vector<Job> jobs;
    std::unique_ptr<fwk::rep::RepositoryObjectList> held(fwk::rep::RepositoryQueryIntf::getJobs(&controller));
    for (fwk::dtype::RepositoryObject* object : *held) {
        Job job{0, 0, 0, object};
        if (typeid(*object) != typeid(vxk::dtype::LdInitializationJobComponent) ||
            !fastInitOf(*object, job.target, job.start))
            continue;
        fwk::dtype::ValueAttribute* number = object->getValueAttributePermissive(dtype::jobattr::JOB_ID);
        job.number = number == nullptr ? 0 : env::System::stringToLongLong(number->getStrValue(false));
        jobs.push_back(job);
    }
    std::sort(jobs.begin(), jobs.end(), [](Job const& a, Job const& b) {
        return a.start != b.start ? a.start < b.start : a.number < b.number;
    });
    std::vector<bool> taken(log.events.size(), false);
    if (!controller.isQVController()) {
        for (auto job = jobs.rbegin(); job != jobs.rend(); ++job)
            for (size_t i = log.events.size(); i-- > 0;) {
                VolumeEvent const& e = log.events[i];
                if (e.target != job->target || e.code != QV_EVT_LD_INIT_START_FAST || taken[i])
                    continue;
                if (static_cast<long long>(e.timeStamp) + START_SLACK_SECONDS >= job->start) {
                    taken[i] = true;
                    log.startOf.emplace(job->object, i);
                }
                break;
            }
        return log;
    }
    for (Job const& job : jobs) {
        // A deletion of the target logged no later than the job's start is a previous volume's
        // (the previous volume went before the job's was made, on the clock the job's start was
        // read on): the starts before it are that volume's or older ones', never the job's, also
        // those within the slack of its start and those no job took (the job of a deleted volume
        // names none). One in the very second of the job's start counts as a previous volume's.
        size_t from = 0;
        for (size_t i = 0; i < log.events.size(); ++i) {
            VolumeEvent const& e = log.events[i];
            if (e.target == job.target && e.code == QV_EVT_LD_DELETED &&
                static_cast<long long>(e.timeStamp) <= job.start)
                from = i + 1;
        }
        for (size_t i = from; i < log.events.size(); ++i) {
            VolumeEvent const& e = log.events[i];
            if (e.target != job.target || static_cast<long long>(e.timeStamp) + START_SLACK_SECONDS < job.start)
                continue;
            // A deletion logged after the job started is its volume's: a start after it is a later
            // volume's, and the job's own is not in the log.
            if (e.code == QV_EVT_LD_DELETED)
                break;
            if (!taken[i] && e.code == QV_EVT_LD_INIT_START_FAST) {
                taken[i] = true;
                log.startOf.emplace(job.object, i);
                break;
            }
        }
    }
    return log;
}

// How the fast initialisation whose start is events[from] went on after it, by the log: it still
// runs (JOB_RUNNING: no end logged yet), or it ended in the state returned, at `at`.
long long loggedEnd(std::vector<VolumeEvent> const& events, size_t from, uint32_t& at) {
    for (size_t i = from + 1; i < events.size(); ++i) {
        if (events[i].target != events[from].target)
            continue;
        at = events[i].timeStamp;
        return events[i].code == QV_EVT_LD_INIT_SUCCESSFUL ? JOB_COMPLETED
               : events[i].code == QV_EVT_LD_INIT_FAILED   ? JOB_EXCEPTION
                                                           : JOB_KILLED;  // the volume was deleted
    }
    return JOB_RUNNING;
}

// Commits `change` to the restored job unless something moved it from running first.
void commitWhileRunning(std::unique_ptr<fwk::dtype::RepositoryObject> change) {
    fwk::rep::DeferredChanges::commitSoon(std::move(change), [](fwk::dtype::RepositoryObject& stored) {
        fwk::dtype::ValueAttribute* value = stored.getValueAttributePermissive(dtype::jobattr::JOB_STATE);
        return value != nullptr && value->getIntValue() == JOB_RUNNING;
    });
}

// ---- jobs of a volume the card made anew on its target ----

// Commits `change` to a restored job unless a commit moved it from `state`, or it names another
// element than `element`, first.
void commitUnlessMoved(std::unique_ptr<fwk::dtype::RepositoryObject> change, long long state,
                       std::string const& element) {
    fwk::rep::DeferredChanges::commitSoon(std::move(change), [state, element](fwk::dtype::RepositoryObject& stored) {
        fwk::dtype::ValueAttribute* now = stored.getValueAttributePermissive(dtype::jobattr::JOB_STATE);
        fwk::dtype::ValueAttribute* named = stored.getValueAttributePermissive(dtype::jobattr::AFFECTED_ELEMENT);
        return now != nullptr && now->getIntValue() == state && named != nullptr &&
               named->getKind() == fwk::dtype::ValueAttribute::KIND_STRING && named->getStrValue(false) == element;
    });
}

// Whether `job`, a job on a volume of `controller`, was made for another volume than the one the
// repository holds on its target now, as this start's discovery stored it from the card: the card
// deleted the job's volume and made another on its target while no provider listened (a tool
// beside the provider, or a provider whose repository a kill left from before). Told by the
// identity the job keeps; a job that keeps none (stored before jobs kept it), that names no volume
// any more, or whose target holds no volume (the volume went: a refresh ends the job) is not.
bool madeForAnotherVolume(vxk::dtype::StorageJobComponent& job, vxk::dtype::InternalController& controller) {
    std::string const identity = job.volumeIdentity();
    int const target = vxk::dtype::StorageJobComponent::identityTarget(identity);
    if (target < 0 || job.elementKey() != vxk::dtype::StorageJobComponent::volumeKey(target))
        return false;
    fwk::dtype::IntegralValue const wanted(static_cast<long long>(target));
    std::unique_ptr<fwk::rep::RepositoryObjectList> held(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        &controller, wanted, vxk::dtype::VirtualDisk::KEY_TARGET_ID, typeid(vxk::dtype::VirtualDisk)));
    if (held == nullptr || held->empty())
        return false;
    return vxk::dtype::VirtualDisk::identityOf(*held->front()) != identity;
}

// Ends the restored jobs of every controller that were made for a volume the card no longer holds
// on their target (madeForAnotherVolume), so that none of them names the volume made there since:
// a finished one names no volume any more, keeping its end; one still at work takes the end the
// card's log gives its fast initialisation (its own start and what followed it, as for any restored
// job), or else the unknown state at the controller's clock, as how it went cannot be known; it
// names no volume either. Returns the jobs it ended. `logs` keeps each controller's log once read.
std::set<fwk::dtype::RepositoryObject const*> endJobsOfVolumesMadeAnew(std::map<uint32_t, ControllerLog>& logs,
                                                                       char const* loggerName) {
    std::set<fwk::dtype::RepositoryObject const*> ended;
    std::unique_ptr<fwk::rep::RepositoryObjectList> systems(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
    for (fwk::dtype::RepositoryObject* system : *systems) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(system);
        // A controller this start did not read holds no volume the card is known to have made.
        if (controller == nullptr || !controller->readFromCard())
            continue;
        std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getJobs(controller));
        if (jobs == nullptr)
            continue;
        for (fwk::dtype::RepositoryObject* object : *jobs) {
            auto* job = dynamic_cast<vxk::dtype::StorageJobComponent*>(object);
            if (job == nullptr || !madeForAnotherVolume(*job, *controller))
                continue;
            ended.insert(job);
            std::string const element = job->getValueAttributeStr(dtype::jobattr::AFFECTED_ELEMENT);
            long long const state = job->getValueAttributeInt(dtype::jobattr::JOB_STATE);
            env::Trace::traceInfoFormat("%s -  job %s was made for a volume the card has made anew on target %s",
                                        loggerName, job->getValueAttributeStr(dtype::jobattr::JOB_ID).c_str(),
                                        element.c_str());
            if (state >= JOB_COMPLETED) {
                std::unique_ptr<vxk::dtype::StorageJobComponent> change = job->volumeVanished();
                if (change)
                    commitUnlessMoved(std::move(change), state, element);
                continue;
            }
            long long end = JOB_UNKNOWN;
            uint32_t at = 0;
            if (typeid(*job) == typeid(vxk::dtype::LdInitializationJobComponent)) {
                auto log = logs.find(controller->getControllerId());
                if (log == logs.end())
                    log = logs.emplace(controller->getControllerId(), controllerLog(*controller)).first;
                auto const own = log->second.startOf.find(job);
                if (own != log->second.startOf.end()) {
                    end = loggedEnd(log->second.events, own->second, at);
                    if (end == JOB_RUNNING)
                        end = JOB_UNKNOWN;  // its volume is gone: it runs no more
                }
            }
            if (end == JOB_UNKNOWN) {
                try {
                    if (controller->getFirmwareTimeSeconds(at) != 0)
                        at = 0;
                } catch (env::QelaException const&) {
                    at = 0;
                }
            }
            commitUnlessMoved(job->endedWithVolumeAt(end, end == JOB_COMPLETED ? 100 : -1, at), state, element);
        }
    }
    return ended;
}

uint32_t traceProgressFailure(uint32_t status, char const* loggerName, char const* notFoundText) {
    if (status == 12)
        env::Trace::traceErrorFormat(notFoundText, loggerName);
    else if (status == VK_ERR_INVALID_CTRL)
        env::Trace::traceErrorFormat("%s -  Invalid controller", loggerName);
    else if (status != 0)
        env::Trace::traceErrorFormat("%s -  ProcessLibCommandCall failed ; returnValue = 0x%X\n", loggerName, status);
    return status;
}

// The restored running `job` the card no longer runs, or cannot tell about, is marked with the
// unknown state (with the controller's clock as the time of the change and of its completion),
// unless something moved it from running first.
void markUnknown(fwk::dtype::JobComponent& job, char const* loggerName) {
    env::Trace::traceDebugFormat("%s -  Job is not running. Setting state to UNKNOWN...", loggerName);
    // A commit like any other, so that the journal holds what the job shows.
    std::unique_ptr<fwk::dtype::RepositoryObject> change(job.deepCopy(true));
    auto* carrier = dynamic_cast<fwk::dtype::JobComponent*>(change.get());
    QVK_VERIFY(carrier != nullptr, loggerName, "Job pointer is null");
    carrier->updateJobComponent(JOB_UNKNOWN, -1);
    commitWhileRunning(std::move(change));
}

// A restored fast initialisation job still running: the card's log tells whether its
// initialisation still runs (it stays), how it ended (it takes that end at the time logged), or
// nothing, its start not logged (cleared or overwritten since): the unknown state, as how it went
// cannot be known. `logs` keeps each controller's log once read.
void syncFastInitialization(vxk::dtype::StorageJobComponent& job, std::map<uint32_t, ControllerLog>& logs,
                            char const* loggerName) {
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(job.getTopLevelSystem());
    int target = 0;
    long long start = 0;
    if (controller == nullptr || !fastInitOf(job, target, start))
        return;  // nothing to look for; a refresh ends a job whose volume is gone
    uint32_t const ctrlId = controller->getControllerId();
    auto log = logs.find(ctrlId);
    if (log == logs.end())
        log = logs.emplace(ctrlId, controllerLog(*controller)).first;
    auto const own = log->second.startOf.find(&job);
    if (own == log->second.startOf.end()) {
        markUnknown(job, loggerName);
        return;
    }
    uint32_t at = 0;
    long long const end = loggedEnd(log->second.events, own->second, at);
    if (end == JOB_RUNNING) {
        // Its end is still to come, and the handler, registered already, will take it.
        env::Trace::traceDebugFormat("%s -  the fast initialization still runs on the card", loggerName);
        return;
    }
    env::Trace::traceDebugFormat("%s -  the card's log tells how the fast initialization ended: state %d", loggerName,
                                 static_cast<int>(end));
    commitWhileRunning(job.stateChangeAt(end, end == JOB_COMPLETED ? 100 : -1, at));
}

}  // namespace

uint32_t VexKitFacade::getLDJobStatus(unsigned ctrlId, unsigned targetId, _QV_LD_PROGRESS& progress) {
    env::FunctionLogger fl("VexKitFacade::getJobLDStatus");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_GET_PROGRESS, ctrlId, &progress, sizeof progress);
    p.devRef.ld.ldTargetId = static_cast<uint8_t>(targetId);
    return traceProgressFailure(fireVexkitCommand(p, fl.name()), fl.name(), "%s -  Target ID not found");
}

uint32_t VexKitFacade::getPDJobStatus(unsigned ctrlId, unsigned deviceId, _QV_PD_PROGRESS& progress) {
    env::FunctionLogger fl("VexKitFacade::getJobPDStatus");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PD_GET_PROGRESS, ctrlId, &progress, sizeof progress);
    p.devRef.pd.pdDeviceId = static_cast<uint16_t>(deviceId);
    return traceProgressFailure(fireVexkitCommand(p, fl.name()), fl.name(), "%s -  Device ID not found");
}

uint32_t VexKitFacade::syncJobObjects() {
    env::FunctionLogger fl("VexKitFacade::syncJobObjects");
    // The kinds whose operation the card reports, and the fast initialisation, which it reports
    // by events alone.
    std::type_info const* const TYPES[] = {
        &typeid(vxk::dtype::BackgroundInitializationJobComponent), &typeid(vxk::dtype::BadBlockScanJobComponent),
        &typeid(vxk::dtype::CheckConsistencyJobComponent),         &typeid(vxk::dtype::CopybackJobComponent),
        &typeid(vxk::dtype::ForegroundInitializationJobComponent), &typeid(vxk::dtype::LdReconstructionJobComponent),
        &typeid(vxk::dtype::PdRebuildJobComponent),                &typeid(vxk::dtype::LdInitializationJobComponent)};
    fwk::rep::RepositoryObjectList jobs;
    fwk::dtype::IntegralValue running(JOB_RUNNING);
    for (std::type_info const* type : TYPES) {
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(
            fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(running, dtype::jobattr::JOB_STATE, *type));
        if (found)
            jobs.insert(jobs.end(), found->begin(), found->end());
    }
    // Each controller's log, read once for the fast initialisations found running.
    std::map<uint32_t, ControllerLog> logs;
    std::set<fwk::dtype::RepositoryObject const*> const madeAnew = endJobsOfVolumesMadeAnew(logs, fl.name());
    uint32_t result = 0;
    for (fwk::dtype::RepositoryObject* object : jobs) {
        auto* job = dynamic_cast<fwk::dtype::JobComponent*>(object);
        QVK_VERIFY(job != nullptr, fl.name(), "Job pointer is null");
        if (madeAnew.count(job) != 0)
            continue;
        // The job of a controller this start did not read stays as restored: how its operation
        // stands on the card is not known.
        auto const* root = dynamic_cast<vxk::dtype::InternalController const*>(job->getTopLevelSystem());
        if (root != nullptr && !root->readFromCard()) {
            env::Trace::traceDebugFormat("%s -  job %s kept as restored: its controller was not read", fl.name(),
                                         job->getValueAttributeStr(dtype::jobattr::JOB_ID).c_str());
            continue;
        }
        auto* storage = dynamic_cast<vxk::dtype::StorageJobComponent*>(job);
        if (typeid(*job) == typeid(vxk::dtype::LdInitializationJobComponent) && storage != nullptr) {
            syncFastInitialization(*storage, logs, fl.name());
            continue;
        }
        int state = STATE_UNREPORTED;
        float progress = 0;
        try {
            result = job->getJobStatus(state, progress);
            // A class whose status query reports no state (background initialisation, copyback,
            // reconstruction) is asked through its progress record.
            if (result == 0 && state == STATE_UNREPORTED && storage != nullptr)
                result = storage->stateOnCard(state);
        } catch (env::QelaException const& e) {
            // One job whose query fails must not end the start-up; it stays as restored.
            env::Trace::traceErrorFormat("%s -  getJobStatus Failed! %s", fl.name(), e.toStr().c_str());
            continue;
        }
        if (result != 0) {
            env::Trace::traceErrorFormat("%s -  getJobStatus Failed!", fl.name());
            continue;
        }
        if (state != JOB_RUNNING && state != STATE_UNREPORTED)
            markUnknown(*job, fl.name());
    }
    return result;
}


namespace {

// The stored jobs of exactly `type` of the controller `ctrlId` whose affected element is the text
// `element`, in the order of the repository's answers (system by system, each system's in OID
// order): those at work, by the repository's keys of the jobs at work on each element
// (StorageJobComponent::activeKeysFor), and with `finishedSince` the finished ones started at or
// after it, from its census of finished jobs by start time. A target id comes back with every
// volume made on it: the finished jobs of the volumes it named before are never walked. Throws
// code 1 "job object is NULL" when a job found is no job component.
std::vector<fwk::dtype::JobComponent*> jobsOn(char const* loggerName, int ctrlId, std::type_info const& type,
                                              std::string const& element, std::optional<long long> finishedSince) {
    std::vector<std::string> const keys = vxk::dtype::StorageJobComponent::activeKeysFor(element);
    std::vector<fwk::dtype::JobComponent*> jobs;
    std::unique_ptr<fwk::rep::RepositoryObjectList> systems(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
    for (fwk::dtype::RepositoryObject* object : *systems) {
        auto* system = dynamic_cast<vxk::dtype::InternalController*>(object);
        if (system == nullptr || system->getControllerId() != static_cast<uint32_t>(ctrlId))
            continue;
        fwk::rep::RepositoryObjectList found;
        for (std::string const& key : keys) {
            std::unique_ptr<fwk::rep::RepositoryObjectList> atWork(
                fwk::rep::RepositoryQueryIntf::getActiveJobsOf(system, key));
            found.splice(found.end(), *atWork);
        }
        if (finishedSince) {
            // Every finished job started outside [LLONG_MIN, since - 1]: at or after `since`.
            fwk::rep::JobCensus census;
            fwk::rep::RepositoryQueryIntf::getJobCensus(system, std::numeric_limits<long long>::min(),
                                                        *finishedSince - 1, 0, {}, census);
            found.splice(found.end(), census.startedOutside);
        }
        std::vector<fwk::dtype::JobComponent*> own;
        for (fwk::dtype::RepositoryObject* candidate : found) {
            if (typeid(*candidate) != type)
                continue;
            auto* job = dynamic_cast<fwk::dtype::JobComponent*>(candidate);
            QVK_VERIFY(job != nullptr, loggerName, "job object is NULL");
            fwk::dtype::ValueAttribute* affected = job->getValueAttributePermissive(dtype::jobattr::AFFECTED_ELEMENT);
            if (affected != nullptr && affected->getKind() == fwk::dtype::ValueAttribute::KIND_STRING &&
                affected->getStrValue(false) == element)
                own.push_back(job);
        }
        std::sort(own.begin(), own.end(), [](fwk::dtype::JobComponent* a, fwk::dtype::JobComponent* b) {
            return a->getOID() < b->getOID();
        });
        jobs.insert(jobs.end(), own.begin(), own.end());
    }
    return jobs;
}

}  // namespace

fwk::dtype::RepositoryObject* VexKitFacade::getJob(int ctrlId, int targetId, std::type_info const& type,
                                                   std::string key) {
    env::FunctionLogger fl("VexKitFacade::getJob");
    return findJob(fl.name(), ctrlId, targetId, type, std::move(key), std::nullopt, [&](fwk::dtype::JobComponent& job) {
        fwk::dtype::ValueAttribute* stateValue = job.getValueAttributePermissive(dtype::jobattr::JOB_STATE);
        long long const state = stateValue == nullptr ? 0 : stateValue->getIntValue();
        env::Trace::traceDebugFormat("%s - job state %u", fl.name(), static_cast<unsigned>(state));
        return state == 5 || state == 4 || state == 3 || state == 2;
    });
}

fwk::dtype::RepositoryObject* VexKitFacade::getJobStartedSince(int ctrlId, int targetId, std::type_info const& type,
                                                               std::string key, uint32_t since) {
    env::FunctionLogger fl("VexKitFacade::getJobStartedSince");
    long long const earliest = static_cast<long long>(since);
    return findJob(fl.name(), ctrlId, targetId, type, std::move(key), earliest, [&](fwk::dtype::JobComponent& job) {
        fwk::dtype::ValueAttribute* start =
            job.getValueAttributePermissive(vxk::dtype::StorageJobComponent::KEY_START_TIME);
        return start != nullptr && start->getIntValue() >= earliest;
    });
}

fwk::dtype::RepositoryObject* VexKitFacade::findJob(char const* loggerName, int ctrlId, int targetId,
                                                    std::type_info const& type, std::string key,
                                                    std::optional<long long> finishedSince,
                                                    std::function<bool(fwk::dtype::JobComponent&)> const& wanted) {
    env::Lock lock(&m_jobMutex);
    if (key.empty())
        key = env::System::unsignedLongLongToString(static_cast<unsigned long long>(targetId));
    // The jobs found stay readable while they are walked, also when a commit removes one.
    fwk::dtype::AttributeGrace::ReaderSection section;
    std::vector<fwk::dtype::JobComponent*> const found = jobsOn(loggerName, ctrlId, type, key, finishedSince);
    if (found.empty()) {
        env::Trace::traceDebugFormat("%s - No job found", loggerName);
        return nullptr;
    }
    // Refreshed first, as a refreshing query of the repository hands its objects out; one whose
    // refresh fails is taken as it is held.
    for (fwk::dtype::JobComponent* job : found)
        env::catchAndTrace(loggerName, [&] { fwk::rep::RepositoryQueryIntf::getInstance(job->getOID(), true); });
    for (fwk::dtype::JobComponent* job : found)
        if (wanted(*job))
            return job;
    return nullptr;
}

void VexKitFacade::removeJob(int ctrlId, int targetId, std::type_info const& type) {
    env::FunctionLogger fl("VexKitFacade::removeJob");
    fwk::dtype::RepositoryObject* job = getJob(ctrlId, targetId, type, std::string());
    if (job == nullptr)
        return;
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), job);
    transaction.end();
}

unsigned VexKitFacade::getDeviceIdFromDescriptor(unsigned ctrlId, std::string descriptor) {
    env::FunctionLogger fl("VexKitFacade::getDeviceIdFromDescriptor");
    fwk::dtype::StringValue value(descriptor.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        value, vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(vxk::dtype::PhysicalDrive)));
    if (found) {
        for (fwk::dtype::RepositoryObject* object : *found) {
            auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(object);
            QVK_VERIFY(drive != nullptr, fl.name(), "pd dynamic_cast failed");
            // Only a drive of the controller the request is for: the same descriptor text may
            // name a drive of another controller.
            auto* controller = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
            if (controller != nullptr && controller->getControllerId() == ctrlId)
                return static_cast<unsigned>(drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID));
        }
    }
    env::Trace::traceErrorFormat("%s: Drive not found for descriptor %s", fl.name(), descriptor.c_str());
    throw QVK_EXCEPTION(fl.name(), 0x2001, "");
}

}  // namespace vxk::adap
