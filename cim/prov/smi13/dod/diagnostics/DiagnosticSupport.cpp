#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/System.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <climits>
#include <memory>

namespace cim::prov::smi13::dod::diagnostics {

DiagController diagControllerOf(fwk::dtype::RepositoryObject* object, const char* context) {
    vxk::dtype::Controller* controller = base::asController(object, context, "Controller Object is NULL");
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(root != nullptr, context, "Top Level Syatem  is NULL");
    return DiagController{base::attrText(controller, base::ctrlattr::SAS_ADDRESS),
                          base::systemClassName(root->isQVController(), controller->isITControllerType(),
                                                "InitiatorTargetController")};
}

std::vector<cim::prov::kit::PropertyRow<DiagController>> diagServiceKeys(const char* classWord, const char* nameWord) {
    using cim::prov::kit::Value;
    return {
        {"SystemName", cim::adap::STRING, [](const DiagController& c) -> Value { return c.sas; }},
        {"SystemCreationClassName", cim::adap::STRING, [](const DiagController& c) -> Value { return c.systemClass; }},
        {"CreationClassName", cim::adap::STRING,
         [classWord](const DiagController&) -> Value { return cim::prov::kit::creationClassName(classWord); }},
        {"Name", cim::adap::STRING, [nameWord](const DiagController&) -> Value { return env::VENDOR_STRING + ":" + nameWord; }},
    };
}

vxk::dtype::StorageJobComponent* diagnosticJob(const std::type_info& jobType, const std::string& jobId) {
    return blockservices::storageJobById(jobType, jobId);
}

cim::prov::kit::ObjectList diagJobs(const std::type_info& jobType) {
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(jobType));
}

std::string diagJobId(fwk::dtype::RepositoryObject* job) { return job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY); }

long long diagJobState(fwk::dtype::RepositoryObject* job) {
    return base::attrInt(job, vxk::dtype::StorageJobComponent::KEY_JOB_STATE);
}

cim::prov::kit::Value diagRecordExpiry(const DiagRecordView&) {
    return env::System::getTimeIntervalFromTimeMillis(86400000);
}

vxk::dtype::DiskDefaultDiagnosticJobComponent* diskDefaultRecordOf(fwk::dtype::RepositoryObject* object, const char* step,
                                                                   DiagRecordView& view) {
    auto* job = dynamic_cast<vxk::dtype::DiskDefaultDiagnosticJobComponent*>(object);
    QVK_VERIFY(job != nullptr, step, "job object is NULL");
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(job->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, step, " topLevelSystem  is NULL");
    view.jobId = diagJobId(job);
    view.instanceId = view.jobId;
    view.jobState = diagJobState(job);
    view.sas = blockservices::controllerSasAddress(controller);
    view.managedElement =
        testedDriveName(controller, job->getValueAttributeStr(vxk::dtype::StorageJobComponent::KEY_AFFECTED_ELEMENT));
    return job;
}

std::vector<std::string> selfCheckSequenceNumbers(fwk::dtype::RepositoryObject* job, const char* step) {
    fwk::dtype::CollectionAttribute* events = job->getCollectionAttribute(vxk::dtype::SelfCheckJobComponent::KEY_SEQ_NUM);
    QVK_VERIFY(events != nullptr, step, "eventInfo is NULL");
    std::vector<std::string> numbers;
    fwk::dtype::CollectionIterator it(*events);
    while (it.hasNext())
        numbers.push_back(it.nextValue()->getStrValue(false));
    return numbers;
}

vxk::dtype::InternalController* selfCheckControllerOf(fwk::dtype::RepositoryObject* job, const char* step) {
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(job->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, step, "dynamic cast on topLevelSystem failed");
    return controller;
}

vxk::dtype::InternalController* diagControllerBySas(const std::string& sas, const char* context, const char* notController) {
    fwk::rep::RepositoryReadLock hold;
    cim::prov::kit::ObjectList const found = base::controllersBySasAddress(sas);
    if (found->empty())
        return nullptr;
    base::asController(found->front(), context, notController);
    return base::controllerObjectOf(found->front(), context, "InternalController Object is NULL");
}

cim::adap::CimValue diagnosticStarted(cim::prov::ProviderFacade* facade, cim::prov::kit::MethodCall<cim::adap::CimObjectPath>& call,
                                      const char* jobClass, const std::type_info& jobType, const std::string& jobId) {
    fwk::rep::RepositoryReadLock hold;
    std::string const reference = blockservices::jobReference(facade, jobClass, jobType, jobId, call.name);
    env::Trace::traceDebugFormat("%s: got the output job path: %s", call.name, reference.c_str());
    call.outArgs.emplace("Job", cim::adap::CimValue(reference, cim::adap::REF));
    env::Trace::traceDebugFormat("%s: inserted output parameters", call.name);
    blockservices::recordMethodCall(diagnosticJob(jobType, jobId), "rundiagnostic", call.inArgs, call.outArgs, RETURN_SUCCESS);
    env::Trace::traceDebugFormat("%s: to return", call.name);
    return cim::prov::kit::returnCode(RETURN_SUCCESS);
}

std::optional<std::string> selfCheckTestTime(const std::string& text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char const c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return std::nullopt;
    return text;
}

std::optional<std::string> testedDriveName(vxk::dtype::InternalController* controller, const std::string& affected) {
    namespace dl = cim::prov::smi13::dod::diskdrivelite;
    if (affected.empty() || affected.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    dl::ObjectList const drives = dl::objectsWithInt(controller, env::System::stringToInt(affected),
                                                     dl::pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    if (drives->empty())
        return std::nullopt;
    return drives->front()->getValueAttributeStr(dl::pdattr::ENCL_DEVICE_ID) + "_" + affected;
}

} // namespace cim::prov::smi13::dod::diagnostics
