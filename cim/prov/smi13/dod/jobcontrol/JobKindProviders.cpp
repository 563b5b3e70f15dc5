#include "cim/prov/smi13/dod/jobcontrol/JobKindProviders.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/jobcontrol/JobControlConstants.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <cstring>

namespace cim::prov::smi13::dod::jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::StorageJobComponent;

namespace {
const char* const TOP_LEVEL_SYSTEM = "topLevelSystem object is null";
const char* const TOP_LEVEL_SYSTEM_LOWER = "topLevelsystem object is null";

// Copyback's drive texts.
constexpr int COPYBACK_SOURCE_DRIVE = 6;
constexpr int COPYBACK_DEST_DRIVE = 7;
} // namespace

// clang-format off
const JobKind FOREGROUND_INITIALIZATION_KIND{"ForegroundInitializationJob", "ForegroundInitializationJobProvider",
    &typeid(vxk::dtype::ForegroundInitializationJobComponent), "Volume Foreground Initialization Job",
    AffectedForm::ELEMENT, KindExtra::NONE, true, true, false, true,
    "ForegroundInitializationJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
const JobKind BACKGROUND_INITIALIZATION_KIND{"BackgroundInitializationJob", "BackgroundInitializationJobProvider",
    &typeid(vxk::dtype::BackgroundInitializationJobComponent), "Volume Background Initialization Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, true, true, false, true,
    "BackgroundInitializationJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
const JobKind LD_RECONSTRUCTION_KIND{"LdReconstructionJob", "LdReconstructionJobProvider",
    &typeid(vxk::dtype::LdReconstructionJobComponent), "Volume Reconstruction Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, true, true, true, false,
    "LdReconstructionJobProvider for pool configuration events", TOP_LEVEL_SYSTEM_LOWER};
const JobKind LD_POOL_EXPANSION_KIND{"LdPoolExpansionJob", "LdPoolExpansionJobProvider",
    &typeid(vxk::dtype::LdPoolExpansionJobComponent), "Pool Reconstruction Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, true, true, true, false,
    "LdPoolExpansionJobProvider for pool configuration events", TOP_LEVEL_SYSTEM_LOWER};
const JobKind PD_REBUILD_KIND{"PdRebuildJob", "PdRebuildJobProvider",
    &typeid(vxk::dtype::PdRebuildJobComponent), "Drive Rebuild Job",
    AffectedForm::DISK_EXTENT, KindExtra::NONE, true, false, true, false,
    "PdRebuildJobProvider", TOP_LEVEL_SYSTEM};
const JobKind SELF_CHECK_KIND{"SelfCheckJob", "SelfCheckJobProvider",
    &typeid(vxk::dtype::SelfCheckJobComponent), "SelfCheck Job",
    AffectedForm::NONE, KindExtra::TEST_DURATION, false, true, true, false,
    "SelfCheckJobProvider for pool configuration events", TOP_LEVEL_SYSTEM_LOWER};
const JobKind BAD_BLOCK_SCAN_KIND{"BadBlockScanJob", "BadBlockScanJobProvider",
    &typeid(vxk::dtype::BadBlockScanJobComponent), "BadBlock Scan Job",
    AffectedForm::NONE, KindExtra::PATROL_READ, true, true, true, false,
    "BadBlockScanJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
const JobKind COPYBACK_KIND{"CopybackJob", "CopybackJobProvider",
    &typeid(vxk::dtype::CopybackJobComponent), "Drive Copyback Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::COPYBACK_DRIVES, true, true, true, false,
    "CopybackJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
const JobKind LD_INITIALIZATION_KIND{"LdInitializationJob", "LdInitializationJobProvider",
    &typeid(vxk::dtype::LdInitializationJobComponent), "Volume Initialization Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, false, true, true, false,
    "LdInitializationJobProvider for pool configuration events", TOP_LEVEL_SYSTEM_LOWER};
const JobKind LD_SECURE_ERASE_KIND{"LdSecureEraseJob", "LdSecureEraseJobProvider",
    &typeid(vxk::dtype::LdSecureEraseJobComponent), "LD Secure Erase Start Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, true, true, true, false,
    "LdSecureEraseJobProvider", TOP_LEVEL_SYSTEM_LOWER};
const JobKind PD_SECURE_ERASE_KIND{"PdSecureEraseJob", "PdSecureEraseJobProvider",
    &typeid(vxk::dtype::PdSecureEraseJobComponent), "PD Secure Erarse start Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, true, true, true, false,
    "PdSecureEraseJobProvider", TOP_LEVEL_SYSTEM_LOWER};
const JobKind DISK_DEFAULT_DIAGNOSTIC_KIND{"DiskDefaultDiagnosticJob", "DiskDefaultDiagnosticJobProvider",
    &typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), "Disk Default Diagnostic Job",
    AffectedForm::NONE, KindExtra::DRIVE_UNDER_TEST, false, true, true, true,
    "DiskDefaultDiagnosticJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
const JobKind CHECK_CONSISTENCY_KIND{"CheckConsistencyJob", "CheckConsistencyJobProvider",
    &typeid(vxk::dtype::CheckConsistencyJobComponent), "Volume CheckConsistency Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, true, true, true, false,
    "CheckConsistencyJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
// clang-format on

JobKindProvider::JobKindProvider(cim::prov::ProviderFacade* dispatcher, const JobKind& kind)
    : JobProvider(dispatcher),
      LifecycleHooks(*this, cim::prov::kit::ListenRow{
                                kind.providerName, kind.indications ? kind.jobType : nullptr, kind.listenerName,
                                [message = kind.noControllerMessage](fwk::dtype::RepositoryObject* object,
                                                                     const char* step) {
                                    return sasAddressOf(jobController(object, step, message));
                                },
                                nullptr, nullptr}),
      m_Kind(kind) {}

JobKindProvider::~JobKindProvider() = default;

std::string JobKindProvider::context(const char* operation) const {
    return std::string(m_Kind.providerName) + "::" + operation;
}

std::string JobKindProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + m_Kind.classWord;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> JobKindProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    std::string const name = context("getMappedObjectList");
    env::FunctionLogger fl(name.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> list =
        path == nullptr ? allOfType(*m_Kind.jobType) : jobsById(*m_Kind.jobType, path->getKey(KEY_INSTANCEID).getValue());
    for (fwk::dtype::RepositoryObject* object : *list)
        QVK_VERIFY(object != nullptr && typeid(*object) == *m_Kind.jobType, fl.name(), "job object is NULL");
    return list;
}

void JobKindProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                               fwk::dtype::RepositoryObject* object) {
    std::string const name = context("populateNonKeyAttributes");
    env::FunctionLogger fl(name.c_str());
    StorageJobComponent* job = asStorageJob(object, fl.name(), " Job Component  Object is NULL");
    JobProvider::populateNonKeyAttributes(properties, job);
    addKindProperties(properties, job);
}

void JobKindProvider::addKindProperties(cim::adap::CimPropertyMap& properties, StorageJobComponent* job) {
    std::string const name = context("populateNonKeyAttributes");
    const vxk::dtype::JobTraits& keys = job->traits();
    if (m_Kind.extra == KindExtra::TEST_DURATION || m_Kind.extra == KindExtra::DRIVE_UNDER_TEST)
        properties.emplace(PROPERTY_TEST_DURATION,
                           CimValue(job->getValueAttributeStr(vxk::dtype::SelfCheckJobComponent::KEY_TEST_DURATION),
                                    cim::adap::STRING));
    properties.emplace(PROPERTY_ELEMENT_NAME, CimValue(m_Kind.elementName, cim::adap::STRING));
    std::string const state = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_STATE);
    long long const error = job->getValueAttributeInt(keys.errorCodeKey);
    properties.emplace(PROPERTY_JOBSTATE, CimValue(state, cim::adap::UINT16));
    properties.emplace(PROPERTY_ERROR_CODE, CimValue(job->getValueAttributeStr(keys.errorCodeKey), cim::adap::UINT16));
    vxk::dtype::InternalController* controller = jobController(job, name.c_str(), m_Kind.noControllerMessage);
    std::string const element = job->getValueAttributeStr(StorageJobComponent::KEY_AFFECTED_ELEMENT);
    switch (m_Kind.affected) {
    case AffectedForm::ELEMENT:
        properties.emplace(AFFECTEDCOMPONENT, CimValue(element, cim::adap::STRING));
        break;
    case AffectedForm::SAS_AND_ELEMENT:
        properties.emplace(AFFECTEDCOMPONENT, CimValue(sasAddressOf(controller) + element, cim::adap::STRING));
        break;
    case AffectedForm::DISK_EXTENT:
        properties.emplace(AFFECTEDCOMPONENT,
                           CimValue("DiskExtent_" + env::System::unsignedLongLongToString(controller->getControllerId()) +
                                        "_" + element,
                                    cim::adap::STRING));
        break;
    case AffectedForm::NONE:
        break;
    }
    if (m_Kind.extra == KindExtra::COPYBACK_DRIVES) {
        properties.emplace("SourceDrive", CimValue(job->getValueAttributeStr(COPYBACK_SOURCE_DRIVE), cim::adap::STRING));
        properties.emplace("DestDrive", CimValue(job->getValueAttributeStr(COPYBACK_DEST_DRIVE), cim::adap::STRING));
    }
    properties.emplace(PROPERTY_TIME_OF_LAST_STATE_CHANGE,
                       CimValue(firmwareDateTime(job->getValueAttributeStr(keys.lastStateChangeKey)), cim::adap::DATETIME));
    if (m_Kind.extra == KindExtra::PATROL_READ) {
        _QV_PR_STATUS status{};
        if (controller->getPatrolReadStatusInfo(status) != 0) {
            env::Trace::traceDebugFormat("%s getPatrolReadStatusInfo failed", name.c_str());
        } else {
            uint32_t iterations = 0;
            std::memcpy(&iterations, status.reserved0, sizeof iterations);
            properties.emplace(NUMBER_OF_PATROLREAD_ITERATIONS,
                               CimValue(env::System::unsignedLongLongToString(iterations), cim::adap::UINT32));
        }
    }
    if (m_Kind.extra == KindExtra::DRIVE_UNDER_TEST && !element.empty()) {
        fwk::dtype::IntegralValue const device(std::stoll(element));
        std::unique_ptr<fwk::rep::RepositoryObjectList> drives(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            controller, device, vxk::dtype::pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive)));
        QVK_VERIFY(drives != nullptr, name.c_str(), "physicalDriveList is NULL");
        if (!drives->empty()) {
            auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(drives->front());
            QVK_VERIFY(drive != nullptr, name.c_str(), "physicalDrive Object pointer is NULL");
            vxk::dtype::InternalController* owner = jobController(drive, name.c_str(), "QuorvanHBA Object is NULL");
            std::string const driveId = drive->getValueAttributeStr(vxk::dtype::pdattr::ENCL_DEVICE_ID) + "_" +
                                        drive->getValueAttributeStr(vxk::dtype::pdattr::REF_DEVICE_ID);
            properties.emplace("Tag", CimValue(sasAddressOf(owner) + "_" + driveId, cim::adap::STRING));
            properties.emplace("DriveID", CimValue(driveId, cim::adap::STRING));
        }
    }
    JobStatusRow const row = statusRowOf(state, error);
    if (m_Kind.timeLeft && row.running && keys.remainingTimeKey >= 0)
        properties.emplace(PROPERTY_TIME_LEFT,
                           CimValue(remainingInterval(job->getValueAttributeInt(keys.remainingTimeKey)), cim::adap::DATETIME));
    addStatusRow(properties, row);
    if (m_Kind.timeLeft)
        properties.emplace(PROPERTY_TIME_LEFT, CimValue(remainingInterval(0), cim::adap::DATETIME));
}

void JobKindProvider::deleteInstance(const cim::adap::CimObjectPath& path) {
    std::string const name = context("deleteInstance");
    env::FunctionLogger fl(name.c_str());
    deleteJob(path, DeletionRules{fl.name(), m_Kind.jobType, m_Kind.defaultNameGuard, false, m_Kind.stateGuard});
}

// ---- consistency check ----

CheckConsistencyJobProvider::CheckConsistencyJobProvider(cim::prov::ProviderFacade* dispatcher)
    : JobKindProvider(dispatcher, CHECK_CONSISTENCY_KIND) {}

void CheckConsistencyJobProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                           fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("CheckConsistencyJobProvider::populateNonKeyAttributes");
    StorageJobComponent* job = asStorageJob(object, fl.name(), "CheckConsistencyDetails Object is NULL");
    const vxk::dtype::JobTraits& keys = job->traits();
    std::string const id = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
    std::string const state = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_STATE);
    properties.emplace(PROPERTY_NAME, CimValue("Job " + id, cim::adap::STRING));
    properties.emplace(PROPERTY_JOBSTATE, CimValue(state, cim::adap::UINT16));
    properties.emplace(PROPERTY_DELETE_ON_COMPLETION, CimValue(cim::adap::BOOLEAN_TRUE, cim::adap::BOOLEAN));
    properties.emplace(PROPERTY_PERCENT_COMPLETE,
                       CimValue(job->getValueAttributeStr(StorageJobComponent::KEY_PERCENT_COMPLETE), cim::adap::UINT16));
    properties.emplace(PROPERTY_TIME_BEFORE_REMOVAL,
                       CimValue(env::System::getTimeIntervalFromTimeMillis(ONE_DAY_MILLIS), cim::adap::DATETIME));
    vxk::dtype::InternalController* controller = jobController(job, fl.name(), "job object is NULL");
    std::string const sas = sasAddressOf(controller);
    properties.emplace(AFFECTEDCOMPONENT,
                       CimValue(sas + job->getValueAttributeStr(StorageJobComponent::KEY_AFFECTED_ELEMENT), cim::adap::STRING));
    properties.emplace(PROPERTY_CARD_NAME, CimValue(sas, cim::adap::STRING));
    // Start and elapsed time as every job shows them; the base's other properties are not part
    // of this class.
    cim::adap::CimPropertyMap common;
    JobProvider::populateNonKeyAttributes(common, job);
    for (const char* shared : {PROPERTY_START_TIME, PROPERTY_ELAPSED_TIME}) {
        auto const found = common.find(shared);
        if (found != common.end())
            properties.emplace(shared, found->second);
    }
    properties.emplace(PROPERTY_ERROR_CODE, CimValue(job->getValueAttributeStr(keys.errorCodeKey), cim::adap::UINT16));
    properties.emplace(PROPERTY_ELEMENT_NAME, CimValue(CHECK_CONSISTENCY_KIND.elementName, cim::adap::STRING));
    properties.emplace(PROPERTY_TIME_OF_LAST_STATE_CHANGE,
                       CimValue(firmwareDateTime(job->getValueAttributeStr(keys.lastStateChangeKey)), cim::adap::DATETIME));
    JobStatusRow const row = statusRowOf(state, job->getValueAttributeInt(keys.errorCodeKey));
    addStatusRow(properties, row);
    properties.emplace(PROPERTY_TIME_LEFT,
                       CimValue(remainingInterval(row.running ? job->getValueAttributeInt(keys.remainingTimeKey) : 0),
                                cim::adap::DATETIME));
}

void CheckConsistencyJobProvider::deleteInstance(const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl("CheckConsistencyJobProvider::deleteInstance");
    deleteJob(path, DeletionRules{fl.name(), CHECK_CONSISTENCY_KIND.jobType, true, true, false});
}

// ---- drive default diagnostic ----

DiskDefaultDiagnosticJobProvider::DiskDefaultDiagnosticJobProvider(cim::prov::ProviderFacade* dispatcher)
    : JobKindProvider(dispatcher, DISK_DEFAULT_DIAGNOSTIC_KIND) {}

std::unique_ptr<fwk::rep::RepositoryObjectList> DiskDefaultDiagnosticJobProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("DiskDefaultDiagnosticJobProvider::getMappedObjectList");
    env::Trace::traceDebugFormat("%s", fl.name());
    std::unique_ptr<fwk::rep::RepositoryObjectList> all = allOfType(*kind().jobType);
    if (path == nullptr)
        return all;
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    CimValue const key = path->getKey(KEY_INSTANCEID);
    if (key.getType() == cim::adap::NUL) {
        env::Trace::traceErrorFormat("%s: failed to form InstanceId from path (%s)", fl.name(), path->toStr(false).c_str());
        return result;
    }
    std::string const id = key.getValue();
    for (fwk::dtype::RepositoryObject* object : *all) {
        auto* job = dynamic_cast<vxk::dtype::DiskDefaultDiagnosticJobComponent*>(object);
        QVK_VERIFY(job != nullptr, fl.name(), "job object is NULL");
        if (job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID) == id)
            result->push_back(job);
    }
    return result;
}

CimValue DiskDefaultDiagnosticJobProvider::executeMethod(const cim::adap::CimObjectPath&, const std::string&,
                                                         const cim::adap::CimPropertyMap&, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("DiskDefaultDiagnosticJobProvider::executeMethod");
    env::Trace::traceErrorFormat("%s: method not supported", fl.name());
    return CimValue(RETURN_NOT_SUPPORTED, cim::adap::UINT32);
}

} // namespace cim::prov::smi13::dod::jobcontrol
