// Logical-drive initialisation and reconstruction, the flash-module formats, and what the
// operations that start long-running work share: the controller look-up, the job maker and the
// hand-over of a started job to the repository.

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacade.h"

#include "env/Lock.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"

namespace vxk::adap {

namespace {

// The registered job maker and the waits; written at start-up or by tests, read by operations.
// The mutex is made once and never destroyed: an operation may still read while the process ends.
env::Mutex& g_SettingsMutex = *new env::Mutex{env::LockRank::FACADE_SETTINGS};
VexKitFacade::JobFactory g_JobFactory QVK_GUARDED_BY(g_SettingsMutex) = nullptr;
VexKitFacade::WaitTimes g_WaitTimes QVK_GUARDED_BY(g_SettingsMutex);

template <class Job>
fwk::dtype::JobComponent* bareJob(VexKitFacade::JobRequest const& request) {
    auto* job = new Job(request.oid, request.system);
    job->addAttribute(fwk::dtype::JOB_ID_KEY, new fwk::dtype::IntegralValue(request.number));
    return job;
}

// Reconstruction record sent with 3/12 (cardlib/records/DriveRecords.h).
using ReconDrive = _QV_RECON_DRIVE;
using ReconstructionRecord = _QV_RECON_PARAMS;

constexpr uint32_t STATUS_LEVEL_MISMATCH = 0x1006;

// RAID level -> the firmware's level code of a reconstruction; RAID 1E migrates as RAID 1.
struct LevelRow {
    uint32_t level;
    uint8_t code;
};
constexpr LevelRow RECON_LEVELS[] = {{0, 0}, {1, 1}, {5, 5}, {6, 6}, {10, 10}, {18, 1}, {50, 50}, {60, 60}};

// Steps shared by both reconstructions once the drive entries are filled: the controller
// information, the level code, the logical drive's sequence number, the command.
uint32_t sendReconstruction(VexKitFacade& facade, char const* name, uint32_t ctrlId, uint8_t targetId,
                            vxk::dtype::InternalController::RAIDLevel level, ReconstructionRecord& record,
                            _VK_LIB_CMD_PARAM_T& p) {
    auto info = std::make_unique<_QV_CTRL_INFO>();
    uint32_t status = facade.getControllerInfo(ctrlId, *info);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - failed to get controller information", name);
        return status;
    }
    LevelRow const* row = nullptr;
    for (LevelRow const& candidate : RECON_LEVELS)
        if (candidate.level == static_cast<uint32_t>(level)) row = &candidate;
    if (row == nullptr) return STATUS_LEVEL_MISMATCH;
    record.raidLevel = row->code;
    uint16_t sequence = 0;
    status = facade.getLDSequenceNumber(ctrlId, targetId, sequence);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - %s", name, facade::failedReadText("GetLDSequenceNumber", status).c_str());
        return status;
    }
    p.devRef.ld.ldSeqNum = sequence;
    record.seqNum = sequence;
    return facade.fireVexkitCommand(p, name);
}

}  // namespace

// ---- shared by the operations that start jobs ----

void VexKitFacade::setJobFactory(JobFactory factory) {
    env::Lock lock(&g_SettingsMutex);
    g_JobFactory = factory;
}

void VexKitFacade::setWaitTimes(WaitTimes const& times) {
    env::Lock lock(&g_SettingsMutex);
    g_WaitTimes = times;
}

VexKitFacade::WaitTimes VexKitFacade::waitTimes() {
    env::Lock lock(&g_SettingsMutex);
    return g_WaitTimes;
}

fwk::dtype::JobComponent* VexKitFacade::makeJob(JobRequest const& request) {
    JobFactory factory = nullptr;
    {
        env::Lock lock(&g_SettingsMutex);
        factory = g_JobFactory;
    }
    if (factory != nullptr) return factory(request);
    switch (request.kind) {
    case JobKind::CHECK_CONSISTENCY: return bareJob<vxk::dtype::CheckConsistencyJobComponent>(request);
    case JobKind::SELF_CHECK: return bareJob<vxk::dtype::SelfCheckJobComponent>(request);
    case JobKind::PATROL_READ: return bareJob<vxk::dtype::BadBlockScanJobComponent>(request);
    case JobKind::FULL_INITIALIZATION: return bareJob<vxk::dtype::ForegroundInitializationJobComponent>(request);
    case JobKind::FAST_INITIALIZATION: return bareJob<vxk::dtype::LdInitializationJobComponent>(request);
    case JobKind::DRIVE_DIAGNOSTIC: return bareJob<vxk::dtype::DiskDefaultDiagnosticJobComponent>(request);
    }
    return nullptr;
}

fwk::dtype::TopLevelSystem* VexKitFacade::controllerSystem(uint32_t ctrlId, char const* loggerName, bool strict) {
    fwk::dtype::IntegralValue const wanted(static_cast<long long>(ctrlId));
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        wanted, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    if (!found || found->empty()) return nullptr;
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
    if (controller == nullptr) {
        if (!strict) return nullptr;
        QVK_VERIFY(false, loggerName, "repCtrl dynamic_cast failed");
    }
    fwk::dtype::TopLevelSystem* system = controller->getTopLevelSystem();
    if (system == nullptr) env::Trace::traceDebugFormat("%s - TLS not found.", loggerName);
    return system;
}

env::Mutex& VexKitFacade::m_JobRecordMutex = *new env::Mutex{env::LockRank::JOB_RECORDS};

env::Mutex& VexKitFacade::jobRecordMutex() { return m_JobRecordMutex; }

void VexKitFacade::recordJob(std::unique_ptr<fwk::dtype::JobComponent> job, std::string& jobId) {
    std::string const number = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
    createOrModifyRepositoryObject(job.release(), false);
    jobId = number;
}

uint32_t VexKitFacade::fireAndRecordJob(_VK_LIB_CMD_PARAM_T& p, char const* loggerName, JobRequest const& request,
                                        char const* noJobText, std::string& jobId) {
    // The card reports the job's start at once, and the event thread records a job for that report
    // unless a stored one stands for it: it must not look before this job is stored.
    env::Lock records(&jobRecordMutex());
    uint32_t const status = fireVexkitCommand(p, loggerName);
    if (status != 0) return status;
    std::unique_ptr<fwk::dtype::JobComponent> job(makeJob(request));
    QVK_VERIFY(job != nullptr, loggerName, noJobText);
    recordJob(std::move(job), jobId);
    return 0;
}

// ---- initialisation ----

uint32_t VexKitFacade::startInitialization(uint32_t ctrlId, uint8_t targetId, bool full, std::string& jobId) {
    env::FunctionLogger fl("VexKitFacade::startInitialization");
    fwk::dtype::TopLevelSystem* system = controllerSystem(ctrlId, fl.name());
    if (system == nullptr) return 1;
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_START_INIT, ctrlId);
    p.devRef.ld.ldTargetId = targetId;
    p.cmdParam = full ? 1 : 0;
    auto const number = static_cast<uint32_t>(fwk::dtype::JobComponent::getJobCounter());
    std::string const text = env::System::unsignedLongLongToString(number);
    JobRequest const request{full ? JobKind::FULL_INITIALIZATION : JobKind::FAST_INITIALIZATION,
                             computl::Util::makeOid(nullptr, text.c_str()), number, targetId, system,
                             full ? "StorageVolume" : ""};
    uint16_t sequence = 0;
    uint32_t const status = getLDSequenceNumber(ctrlId, targetId, sequence);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - %s", fl.name(), facade::failedReadText("GetLDSequenceNumber", status).c_str());
        return status;
    }
    p.devRef.ld.ldSeqNum = sequence;
    return fireAndRecordJob(p, fl.name(), request, "memory allocation for job failed", jobId);
}

// ---- reconstruction ----

uint32_t VexKitFacade::startReconstruction(uint32_t ctrlId, uint8_t targetId,
                                           vxk::dtype::InternalController::ReconstructionType type,
                                           vxk::dtype::InternalController::RAIDLevel level,
                                           std::list<std::string> descriptors) {
    env::FunctionLogger fl("VexKitFacade::startReconstruction");
    ReconstructionRecord record;
    std::memset(&record, 0, sizeof record);
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_START_RECON, ctrlId, &record, sizeof record, false);
    p.devRef.ld.ldTargetId = targetId;
    if (descriptors.size() > sizeof record.drives / sizeof record.drives[0]) return facade::STATUS_DRIVES_UNUSABLE;
    record.targetId = targetId;
    record.type = static_cast<uint8_t>(type);
    record.driveCount = static_cast<uint8_t>(descriptors.size());
    size_t i = 0;
    for (std::string const& descriptor : descriptors) {
        ReconDrive& entry = record.drives[i++];
        try {
            entry.deviceId = static_cast<uint16_t>(getDeviceIdFromDescriptor(ctrlId, descriptor));
        } catch (env::QelaException&) {
            env::Trace::traceErrorFormat("%s - Error in retrieving deviceId of drive with descriptor %s...", fl.name(),
                                         descriptor.c_str());
            return facade::STATUS_DRIVES_UNUSABLE;
        }
        uint16_t sequence = 0;
        uint32_t const status = getPDSequenceNumber(ctrlId, entry.deviceId, sequence);
        entry.seqNum = sequence;
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - Failed to retrieve sequence number for drive %d", fl.name(),
                                         static_cast<int>(entry.deviceId));
            return status;
        }
    }
    return sendReconstruction(*this, fl.name(), ctrlId, targetId, level, record, p);
}

uint32_t VexKitFacade::startNewReconstruction(uint32_t ctrlId, uint8_t targetId,
                                              vxk::dtype::InternalController::ReconstructionType type, int expansion,
                                              vxk::dtype::InternalController::RAIDLevel level) {
    env::FunctionLogger fl("VexKitFacade::startNewReconstruction");
    ReconstructionRecord record;
    std::memset(&record, 0, sizeof record);
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_START_RECON, ctrlId, &record, sizeof record, false);
    p.devRef.ld.ldTargetId = targetId;
    record.targetId = targetId;
    record.type = static_cast<uint8_t>(type);
    record.expansion = static_cast<uint8_t>(expansion);
    return sendReconstruction(*this, fl.name(), ctrlId, targetId, level, record, p);
}

// ---- flash modules ----

uint32_t VexKitFacade::formatSSD(uint32_t ctrlId, uint32_t moduleIndex) {
    env::FunctionLogger fl("VexKitFacade::formatSSD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_FLASH_FORMAT_SSD, ctrlId);
    p.devRef.pd.pdDeviceId = static_cast<uint16_t>(moduleIndex);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::formatDD(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacade::formatDD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_FLASH_FORMAT_DD, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

}  // namespace vxk::adap
