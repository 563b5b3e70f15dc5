#include "cim/prov/smi13/dod/diagnostics/CompletionRecordProviders.h"

#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;

namespace {

// The self-check's completion event.
constexpr uint32_t COMPLETION_SELF_CHECK_DONE = 217;

// ---- the disk default record ----

const kit::KeyCodec DISK_COMPLETION_KEY{
    "InstanceID", kit::KeyForm::TEXT, "",
    {"failed to form InstanceId from path", env::TRACE_ERROR, false, true, kit::AbsentKey::REFUSED}};

// clang-format off
const kit::PropertyRow<CompletionView> COMPLETION_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const CompletionView& v) -> kit::Value { return v.instanceId; }},
};
const kit::PropertyRow<CompletionView> DISK_COMPLETION_PROPERTIES[] = {
    {"SystemName",         cim::adap::STRING,   [](const CompletionView& v) -> kit::Value { return v.sas; }},
    {"RecordData",         cim::adap::STRING,   kit::constant(DiskDefaultCompletionRecordProvider::DIAGNOSTIC_COMPLETE)},
    {"RecordFormat",       cim::adap::STRING,   kit::constant("")},
    {"RecordType",         cim::adap::UINT16,   kit::constant(DiskDefaultCompletionRecordProvider::RESULTS)},
    {"ExpirationDate",     cim::adap::DATETIME, &diagRecordExpiry},
    {"ManagedElementName", cim::adap::STRING,   [](const CompletionView& v) -> kit::Value { return v.managedElement; }},
    {"ServiceName",        cim::adap::STRING,   [](const CompletionView&) -> kit::Value { return env::VENDOR_STRING + ":" + DISK_DEFAULT_DIAGNOSTIC; }},
    {"ErrorCount",         cim::adap::UINT32,   kit::constantList({"0"})},
    {"ErrorCode",          cim::adap::STRING,   kit::constantList({"0"})},
    {"CompletionState",    cim::adap::UINT16,   [](const CompletionView& v) -> kit::Value {
         return v.jobState == DIAG_JOB_COMPLETED ? DiskDefaultCompletionRecordProvider::STATE_OK
                                                       : DiskDefaultCompletionRecordProvider::STATE_FAILED; }},
    {"Job",                cim::adap::STRING,   [](const CompletionView& v) -> kit::Value { return v.jobId; }},
    {"CreationTimeStamp",  cim::adap::DATETIME, [](const CompletionView& v) -> kit::Value { return v.creationTime; }},
};
// clang-format on
const kit::ClassRows<CompletionView> DISK_COMPLETION_ROWS{"DiskDefaultCompletionRecordProvider",
                                                          "DiskDefaultCompletionRecord", DISK_COMPLETION_KEY,
                                                          kit::rows(COMPLETION_KEYS), kit::rows(DISK_COMPLETION_PROPERTIES)};

// ---- the self-check record ----

const kit::KeyCodec SELF_COMPLETION_KEY{
    "InstanceID", kit::KeyForm::FIRST_UNDERSCORE, "",
    {"failed to form InstanceId from path", env::TRACE_DEBUG, false, true, kit::AbsentKey::FAILS}};

// clang-format off
const kit::PropertyRow<CompletionView> SELF_COMPLETION_PROPERTIES[] = {
    {"RecordFormat",       cim::adap::STRING,   kit::constant("")},
    {"CreationTimeStamp",  cim::adap::DATETIME, [](const CompletionView& v) -> kit::Value { return v.creationTime; }},
    {"RecordType",         cim::adap::UINT16,   kit::constant("2")},
    {"ExpirationDate",     cim::adap::DATETIME, &diagRecordExpiry},
    {"ManagedElementName", cim::adap::STRING,   [](const CompletionView&) -> kit::Value { return env::VENDOR_STRING + QUORVANHBA; }},
    {"ServiceName",        cim::adap::STRING,   kit::constant(SELFCHECKTESTNAME)},
    {"ErrorCount",         cim::adap::UINT32,   kit::constantList({"0"})},
    {"ErrorCode",          cim::adap::STRING,   kit::constantList({"217"})},
    // The uint16 of the DMTF class, as the disk default record sends it.
    {"CompletionState",    cim::adap::UINT16,   [](const CompletionView& v) -> kit::Value {
         return v.jobState == DIAG_JOB_COMPLETED ? DiskDefaultCompletionRecordProvider::STATE_OK
                                                       : DiskDefaultCompletionRecordProvider::STATE_FAILED; }},
    {"SystemName",         cim::adap::STRING,   [](const CompletionView& v) -> kit::Value { return v.sas; }},
    {"Job",                cim::adap::STRING,   [](const CompletionView& v) -> kit::Value { return v.jobId; }},
    {"RecordData",         cim::adap::STRING,   [](const CompletionView& v) -> kit::Value { return v.recordData; }},
};
// clang-format on
const kit::ClassRows<CompletionView> SELF_COMPLETION_ROWS{"SelfCheckCompletionRecordProvider",
                                                          "SelfCheckCompletionRecord", SELF_COMPLETION_KEY,
                                                          kit::rows(COMPLETION_KEYS), kit::rows(SELF_COMPLETION_PROPERTIES)};

// The jobs of `type` that `keep` accepts (the job numbers compared as text).
template <typename Keep>
kit::ObjectList completionJobsWhere(const std::type_info& type, Keep&& keep) {
    kit::ObjectList found = diagJobs(type);
    auto kept = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* job : *found)
        if (job != nullptr && keep(job))
            kept->push_back(job);
    return kept;
}

std::string completionTime(fwk::dtype::RepositoryObject* job, int attribute) {
    return vxk::dtype::InternalController::convertFirmwareTimeToDateTime(
        env::System::stringToUnsignedInt(job->getValueAttributeStr(attribute)));
}

} // namespace

// ---- the disk default record ----

DiskDefaultCompletionRecordProvider::DiskDefaultCompletionRecordProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, DISK_COMPLETION_ROWS) {}

kit::ObjectList DiskDefaultCompletionRecordProvider::all() {
    return diagJobs(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent));
}

kit::ObjectList DiskDefaultCompletionRecordProvider::byKey(const kit::ParsedKey& key) {
    kit::ObjectList found = completionJobsWhere(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent),
                                                [&](fwk::dtype::RepositoryObject* job) { return diagJobId(job) == key.head; });
    // The first job of that number, when it has completed.
    if (!found->empty() && diagJobState(found->front()) != DIAG_JOB_COMPLETED)
        found->clear();
    if (found->size() > 1)
        found->resize(1);
    return found;
}

CompletionView DiskDefaultCompletionRecordProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    CompletionView view;
    auto* job = diskDefaultRecordOf(object, "DiskDefaultCompletionRecordProvider::populateNonKeyAttributes", view);
    view.creationTime = completionTime(job, vxk::dtype::DiskDefaultDiagnosticJobComponent::KEY_CREATION_TIMESTAMP);
    return view;
}

// ---- the self-check record ----

SelfCheckCompletionRecordProvider::SelfCheckCompletionRecordProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, SELF_COMPLETION_ROWS) {}

kit::ObjectList SelfCheckCompletionRecordProvider::all() {
    return completionJobsWhere(typeid(vxk::dtype::SelfCheckJobComponent),
                               [](fwk::dtype::RepositoryObject* job) { return diagJobEnded(job); });
}

kit::ObjectList SelfCheckCompletionRecordProvider::byKey(const kit::ParsedKey& key) {
    return completionJobsWhere(typeid(vxk::dtype::SelfCheckJobComponent), [&](fwk::dtype::RepositoryObject* job) {
        return diagJobId(job) == key.head && diagJobEnded(job);
    });
}

CompletionView SelfCheckCompletionRecordProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    const char* const step = "SelfCheckCompletionRecordProvider::populateKeyAttributes";
    auto* job = dynamic_cast<vxk::dtype::SelfCheckJobComponent*>(object);
    QVK_VERIFY(job != nullptr, step, "job object is NULL");
    CompletionView view;
    view.sequenceNumbers = selfCheckSequenceNumbers(job, step);
    QVK_VERIFY(!view.sequenceNumbers.empty(), step, "eventInfo is empty");
    view.jobId = diagJobId(job);
    view.instanceId = view.jobId + "_" + view.sequenceNumbers.back();
    view.jobState = diagJobState(job);
    view.creationTime = completionTime(job, vxk::dtype::StorageJobComponent::KEY_COMPLETION_TIME);
    view.controller = selfCheckControllerOf(job, "SelfCheckCompletionRecordProvider::populateNonKeyAttributes");
    view.sas = blockservices::controllerSasAddress(view.controller);
    return view;
}

void SelfCheckCompletionRecordProvider::readCard(CompletionView& view) {
    for (std::string const& number : view.sequenceNumbers) {
        vxk::dtype::InternalController::_FW_EVT_LOG event;
        if (view.controller->getEventInfo(event, env::System::stringToUnsignedInt(number)) == 0 &&
            event.code == COMPLETION_SELF_CHECK_DONE) {
            view.recordData = event.description;
            return;
        }
    }
}

} // namespace cim::prov::smi13::dod::diagnostics
