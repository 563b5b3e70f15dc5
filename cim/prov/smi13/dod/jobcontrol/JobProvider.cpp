#include "cim/prov/smi13/dod/jobcontrol/JobProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/jobcontrol/JobControlConstants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <algorithm>

namespace cim::prov::smi13::dod::jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::StorageJobComponent;

namespace {

// Seconds between the job's start and its end, or now while it runs. A job that ended keeps the
// span it had (its completion time is its end), so its elapsed time stops growing. False when the
// controller's clock cannot be read: an integrated-RAID controller may not answer, and that must
// cost the client one property, not the request.
bool elapsedSeconds(fwk::dtype::JobComponent* job, vxk::dtype::InternalController* controller, uint32_t start,
                    uint32_t& seconds) {
    uint32_t end = 0;
    long long const state = job->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE);
    if (state >= StorageJobComponent::STATE_COMPLETED)
        end = env::System::stringToUnsignedInt(job->getValueAttributeStr(StorageJobComponent::KEY_COMPLETION_TIME));
    if (end == 0) {
        try {
            if (controller->getFirmwareTimeSeconds(end) != 0)
                return false;
        } catch (const env::QelaException& e) {
            env::Trace::traceDebugFormat("%s: firmware time not available: %s", "JobProvider::populateNonKeyAttributes",
                                         e.toStr().c_str());
            return false;
        }
    }
    seconds = end > start ? end - start : 0;
    return true;
}

} // namespace

AbstractJobProvider::~AbstractJobProvider() = default;

CimValue AbstractJobProvider::executeMethod(const cim::adap::CimObjectPath&, const std::string&,
                                            const cim::adap::CimPropertyMap&, cim::adap::CimPropertyMap&) {
    return CimValue();
}

JobProvider::~JobProvider() = default;

CimValue JobProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                    const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("JobProvider::executeMethod");
    if (cim::adap::toLowerAscii(methodName) != REQUEST_STATE_CHANGE)
        return methodReturn(RETURN_NOT_SUPPORTED);
    auto const found = inArgs.find(REQUESTED_STATE);
    if (found == inArgs.end()) {
        env::Trace::traceErrorFormat("%s: Error::REQUESTED_STATE not populated in input param list.", fl.name());
        return methodReturn(RETURN_NOT_SUPPORTED);
    }
    std::string const requested = found->second.getValue();
    if (requested != TERMINATE_STATE && requested != SUSPEND && requested != KILL_STATE && requested != RESUME) {
        env::Trace::traceErrorFormat("%s: Error::REQUESTED_STATE is Invalid.", fl.name());
        return methodReturn(RETURN_NOT_SUPPORTED);
    }
    std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&path);
    if (list == nullptr || list->empty())
        return methodReturn(RETURN_NOT_SUPPORTED);
    struct Cleanup {
        JobProvider* provider;
        fwk::rep::RepositoryObjectList* list;
        ~Cleanup() { provider->do_cleanup(list); }
    } cleanup{this, list.get()};
    return requestStateChange(list.get(), requested);
}

std::unique_ptr<cim::adap::CimObjectPath> JobProvider::updateInstance(const cim::adap::CimObjectPath&,
                                                                      const cim::adap::CimInstance&) {
    env::FunctionLogger fl("JobProvider::updateInstance");
    env::Trace::traceDebugFormat("%s - updateInstance is not supported", fl.name());
    throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_NOT_SUPPORTED, "updateInstance is not supported",
                                  __LINE__, __FILE__);
}

std::unique_ptr<fwk::rep::RepositoryObjectList> JobProvider::getMappedObjectList(const cim::adap::CimObjectPath*) {
    env::FunctionLogger fl("JobProvider::getMappedObjectList");
    env::Trace::traceErrorFormat("%s - Invalid object", fl.name());
    return nullptr;
}

void JobProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("JobProvider::populateKeyAttributes");
    fwk::dtype::JobComponent* job = asJob(object, " Job Provider : populateKeyAttributes", " Job Component  Object is NULL");
    properties.emplace(KEY_INSTANCEID, CimValue(job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID), cim::adap::STRING));
}

void JobProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                           fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("JobProvider::populateNonKeyAttributes");
    fwk::dtype::JobComponent* job =
        asJob(object, "Job Provider : populateNonKeyAttributes", " Job Component  Object is NULL");
    vxk::dtype::InternalController* controller = jobController(job, fl.name(), "topLevelSystem object is null");
    std::string const id = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
    uint32_t const start = env::System::stringToUnsignedInt(job->getValueAttributeStr(StorageJobComponent::KEY_START_TIME));
    std::string const startText = vxk::dtype::InternalController::convertFirmwareTimeToDateTime(start);
    properties.emplace(PROPERTY_NAME, CimValue("Job " + id, cim::adap::STRING));
    properties.emplace(PROPERTY_DELETE_ON_COMPLETION, CimValue(cim::adap::BOOLEAN_TRUE, cim::adap::BOOLEAN));
    properties.emplace(PROPERTY_PERCENT_COMPLETE,
                       CimValue(job->getValueAttributeStr(StorageJobComponent::KEY_PERCENT_COMPLETE), cim::adap::UINT16));
    properties.emplace(PROPERTY_TIME_BEFORE_REMOVAL,
                       CimValue(env::System::getTimeIntervalFromTimeMillis(ONE_DAY_MILLIS), cim::adap::DATETIME));
    properties.emplace(PROPERTY_START_TIME, CimValue(startText, cim::adap::DATETIME));
    uint32_t elapsed = 0;
    if (elapsedSeconds(job, controller, start, elapsed))
        properties.emplace(PROPERTY_ELAPSED_TIME,
                           CimValue(env::System::getTimeIntervalFromTimeMillis(1000ULL * elapsed), cim::adap::DATETIME));
    properties.emplace(PROPERTY_CARD_NAME, CimValue(sasAddressOf(controller), cim::adap::STRING));
    properties.emplace(PROPERTY_LOCAL_OR_UTC_TIME, CimValue("2", cim::adap::UINT16));
    properties.emplace(PROPERTY_TIME_SUBMITTED, CimValue(startText, cim::adap::DATETIME));
}

CimValue JobProvider::requestStateChange(fwk::rep::RepositoryObjectList* objects, const std::string& requestedState) {
    env::FunctionLogger fl("JobProvider::requestStateChange");
    fwk::dtype::JobComponent* job =
        asJob(objects == nullptr || objects->empty() ? nullptr : objects->front(), fl.name(), "jcomp object is null");
    unsigned int status = 0;
    if (requestedState == KILL_STATE)
        status = job->cancelJob(vxk::dtype::InternalController::JOB_STATE_ENUM(9));
    else if (requestedState == TERMINATE_STATE)
        status = job->cancelJob(vxk::dtype::InternalController::JOB_STATE_ENUM(8));
    else if (requestedState == SUSPEND || requestedState == RESUME)
        status = job->suspendResumeJob(requestedState);
    return methodReturn(status != 0 ? RETURN_FAILED : RETURN_SUCCESS);
}

// ---- shared pieces ----

CimValue methodReturn(const std::string& text) {
    return CimValue(text, cim::adap::UINT32);
}

fwk::dtype::JobComponent* asJob(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    auto* job = dynamic_cast<fwk::dtype::JobComponent*>(object);
    QVK_VERIFY(job != nullptr, context, message);
    return job;
}

StorageJobComponent* asStorageJob(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    auto* job = dynamic_cast<StorageJobComponent*>(object);
    QVK_VERIFY(job != nullptr, context, message);
    return job;
}

vxk::dtype::InternalController* jobController(fwk::dtype::RepositoryObject* job, const char* context,
                                              const char* message) {
    auto* component = dynamic_cast<fwk::dtype::Component*>(job);
    auto* controller = component == nullptr
                           ? nullptr
                           : dynamic_cast<vxk::dtype::InternalController*>(component->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

std::string sasAddressOf(vxk::dtype::InternalController* controller) {
    return diskdrivelite::sasAddressOf(controller);
}

std::string firmwareDateTime(const std::string& firmwareSeconds) {
    return vxk::dtype::InternalController::convertFirmwareTimeToDateTime(env::System::stringToUnsignedInt(firmwareSeconds));
}

std::string remainingInterval(long long seconds) {
    uint32_t const millis = static_cast<uint32_t>(seconds) * static_cast<uint32_t>(THOUSAND);
    return env::System::getTimeIntervalFromTimeMillis(static_cast<unsigned long long>(millis));
}

JobStatusRow statusRowOf(const std::string& jobState, long long errorCode) {
    if (errorCode == 0 && jobState == "7")
        return {{OPERATIONALSTATUS_OK, OPERATIONALSTATUS_COMPLETED}, COMPLETED, COMPLETED, false};
    if (jobState == "3" || jobState == "4")
        return {{"8"}, "Starting/Running", "Starting/Running", true};
    // A job a client suspended is neither failed nor finished: OperationalStatus Other, and the
    // word for the state.
    if (jobState == "5")
        return {{"1"}, SUSPENDED, SUSPENDED, false};
    if (jobState == "9")
        return {{"14"}, ABORTED, ABORTED, false};
    if (jobState == "8")
        return {{"10"}, STOPPED, TERMINATED, false};
    return {{OPERATIONALSTATUS_ERROR, OPERATIONALSTATUS_COMPLETED}, STR_ERROR, EXCEPTION, false};
}

void addStatusRow(cim::adap::CimPropertyMap& properties, const JobStatusRow& row) {
    properties.emplace(OPERATIONALSTATUS, CimValue(row.operationalStatus, cim::adap::UINT16));
    properties.emplace(PROPERTY_STATUS_DESCRIPTIONS,
                       CimValue(std::vector<std::string>{row.description}, cim::adap::STRING));
    properties.emplace(JOBSTATUS, CimValue(row.jobStatus, cim::adap::STRING));
}

std::unique_ptr<fwk::rep::RepositoryObjectList> jobsById(const std::type_info& type, const std::string& jobId) {
    fwk::dtype::StringValue const value(jobId.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(
        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(value, StorageJobComponent::KEY_JOB_ID, type));
    return list != nullptr ? std::move(list) : std::make_unique<fwk::rep::RepositoryObjectList>();
}

std::unique_ptr<fwk::rep::RepositoryObjectList> allOfType(const std::type_info& type) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    return list != nullptr ? std::move(list) : std::make_unique<fwk::rep::RepositoryObjectList>();
}

void deleteJob(const cim::adap::CimObjectPath& path, const DeletionRules& rules) {
    const char* const name = rules.loggerName;
    try {
        std::string const id = path.getKey(KEY_INSTANCEID).getValue();
        if (rules.defaultNameGuard && id == diagnostics::SELFCHECKTESTNAME) {
            env::Trace::traceErrorFormat("%s: cannot delete default instance.", name);
            throw cim::adap::CimException(name, 1, "cannot delete default instance", __LINE__, __FILE__);
        }
        if (rules.poolGuard && id.find("Pool") != std::string::npos) {
            env::Trace::traceDebugFormat("%s: Deletion of this job is not supported.", name);
            throw cim::adap::CimException(name, 1, "Deletion of this job is not supported.", __LINE__, __FILE__);
        }
        std::unique_ptr<fwk::rep::RepositoryObjectList> list = jobsById(*rules.type, id);
        if (list->empty()) {
            env::Trace::traceErrorFormat("%s: job object not found", name);
            throw cim::adap::CimException(name, 1, "job object not found", __LINE__, __FILE__);
        }
        env::Trace::traceDebugFormat("%s: job object found, to delete", name);
        fwk::dtype::JobComponent* job = asJob(list->front(), name, "Job Object is NULL");
        if (rules.stateGuard) {
            long long const state = job->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE);
            if (state != 7 && state != 8 && state != 9) {
                env::Trace::traceDebugFormat("%s: job is running... Cannot be deleted...", name);
                throw cim::adap::CimException(name, 1, "Job is running, Cannot be deleted.", __LINE__, __FILE__);
            }
        }
        fwk::dvapi::UpdateTransaction transaction;
        // The job monitor or the event thread may have removed the job since the look-up; now
        // that the transaction holds the distributor's lock nobody else can.
        std::unique_ptr<fwk::rep::RepositoryObjectList> again = jobsById(*rules.type, id);
        bool const gone = std::find(again->begin(), again->end(), job) == again->end();
        if (!gone)
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), job);
        transaction.end();
        if (gone) {
            env::Trace::traceErrorFormat("%s: job object not found", name);
            throw cim::adap::CimException(name, 1, "job object not found", __LINE__, __FILE__);
        }
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
        throw cim::adap::CimException(e.getErrorCode(), e);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", name);
        throw cim::adap::CimException(name, 1, "Unexpected system exception", __LINE__, __FILE__);
    }
}

} // namespace cim::prov::smi13::dod::jobcontrol
