#include "cim/prov/smi13/dod/diagnostics/ServiceRecordProviders.h"

#include "cim/adap/CimException.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <set>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;

namespace {

// ---- the disk default record ----

const kit::KeyCodec DISK_SERVICE_KEY{
    "InstanceID", kit::KeyForm::TEXT, "",
    {"failed to form InstanceId from path", env::TRACE_ERROR, kit::EMPTY_LIST, kit::WITH_PATH,
     kit::AbsentKey::REFUSED}};

// clang-format off
const kit::PropertyRow<ServiceRecordView> SERVICE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ServiceRecordView& v) -> kit::Value { return v.instanceId; }},
};
const kit::PropertyRow<ServiceRecordView> DISK_SERVICE_PROPERTIES[] = {
    {"RecordData",         cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value {
         return v.jobState == DIAG_JOB_COMPLETED ? DiskDefaultServiceRecordProvider::TEST_PASSED
                                                    : DiskDefaultServiceRecordProvider::TEST_FAILED; }},
    {"RecordFormat",       cim::adap::STRING,   kit::constant("")},
    {"RecordType",         cim::adap::UINT16,   kit::constant(DiskDefaultServiceRecordProvider::RESULTS)},
    {"ExpirationDate",     cim::adap::DATETIME, &diagRecordExpiry},
    {"ServiceName",        cim::adap::STRING,   [](const ServiceRecordView&) -> kit::Value { return env::VENDOR_STRING + DISK_DEFAULT_DIAGNOSTIC; }},
    {"ErrorCount",         cim::adap::UINT32,   kit::constantList({"1"})},
    {"ErrorCode",          cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value {
         return kit::Value::list({v.jobState == DIAG_JOB_COMPLETED ? "0" : "1"}); }},
    {"SystemName",         cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value { return v.sas; }},
    {"Job",                cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value { return v.jobId; }},
    {"ManagedElementName", cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value { return v.managedElement; }},
};
// clang-format on
const kit::ClassRows<ServiceRecordView> DISK_SERVICE_ROWS{"DiskDefaultServiceRecordProvider", "DiskDefaultServiceRecord",
                                                          DISK_SERVICE_KEY, kit::rows(SERVICE_KEYS),
                                                          kit::rows(DISK_SERVICE_PROPERTIES)};

// ---- the self-check record ----

const kit::KeyCodec SELF_SERVICE_KEY{
    "InstanceID", kit::KeyForm::LAST_UNDERSCORE, "",
    {"failed to form InstanceId from path", env::TRACE_DEBUG, kit::EMPTY_LIST, kit::WITH_PATH,
     kit::AbsentKey::EMPTY_TEXT}};

// clang-format off
const kit::PropertyRow<ServiceRecordView> SELF_SERVICE_PROPERTIES[] = {
    {"RecordFormat",       cim::adap::STRING,   kit::constant("")},
    {"RecordType",         cim::adap::UINT16,   kit::constant("2")},
    {"RecordData",         cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value { return v.eventDescription; }},
    {"CreationTimeStamp",  cim::adap::DATETIME, [](const ServiceRecordView& v) -> kit::Value { return v.eventTime; }},
    {"ManagedElementName", cim::adap::STRING,   [](const ServiceRecordView&) -> kit::Value { return env::VENDOR_STRING + QUORVANHBA; }},
    {"ServiceName",        cim::adap::STRING,   kit::constant(SELFCHECKTESTNAME)},
    {"ErrorCount",         cim::adap::UINT32,   kit::constantList({"1"})},
    {"ErrorCode",          cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value { return kit::Value::list({v.eventCode}); }},
    {"ExpirationDate",     cim::adap::DATETIME, &diagRecordExpiry},
    {"SystemName",         cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value { return v.sas; }},
    {"Job",                cim::adap::STRING,   [](const ServiceRecordView& v) -> kit::Value { return v.jobId; }},
};
// clang-format on
const kit::ClassRows<ServiceRecordView> SELF_SERVICE_ROWS{"SelfCheckServiceRecordProvider", "SelfCheckServiceRecord",
                                                          SELF_SERVICE_KEY, kit::rows(SERVICE_KEYS),
                                                          kit::rows(SELF_SERVICE_PROPERTIES)};

// The ended self-check jobs, in repository order.
std::vector<fwk::dtype::RepositoryObject*> serviceEndedSelfChecks(const kit::ObjectList& jobs) {
    std::vector<fwk::dtype::RepositoryObject*> ended;
    for (fwk::dtype::RepositoryObject* object : *jobs) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::SelfCheckJobComponent*>(object) != nullptr,
                   "SelfCheckServiceRecordProvider::getMappedObjectList", "job object is NULL");
        if (diagJobEnded(object))
            ended.push_back(object);
    }
    return ended;
}

ServiceRecordView serviceSelfCheckView(fwk::dtype::RepositoryObject* job, vxk::dtype::InternalController* controller,
                                       const std::string& sas, const std::string& number) {
    ServiceRecordView view;
    view.jobId = diagJobId(job);
    view.jobState = diagJobState(job);
    view.sas = sas;
    view.controller = controller;
    view.sequenceNumber = number;
    view.instanceId = sas + "_" + number;
    return view;
}

} // namespace

// ---- the disk default record ----

DiskDefaultServiceRecordProvider::DiskDefaultServiceRecordProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, DISK_SERVICE_ROWS) {}

kit::ObjectList DiskDefaultServiceRecordProvider::all() {
    return diagJobs(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent));
}

kit::ObjectList DiskDefaultServiceRecordProvider::byKey(const kit::ParsedKey& key) {
    kit::ObjectList found = diagJobs(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent));
    auto named = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* job : *found) {
        if (job == nullptr || diagJobId(job) != key.head)
            continue;
        // The first job of that number names the record, when its test has completed.
        if (diagJobState(job) == DIAG_JOB_COMPLETED)
            named->push_back(job);
        break;
    }
    return named;
}

ServiceRecordView DiskDefaultServiceRecordProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    ServiceRecordView view;
    diskDefaultRecordOf(object, "DiskDefaultServiceRecord::populateNonKeyAttributes", view);
    return view;
}

// ---- the self-check record ----

SelfCheckServiceRecordProvider::SelfCheckServiceRecordProvider(cim::prov::ProviderFacade* dispatcher)
    : DetailProvider(dispatcher, SELF_SERVICE_ROWS, "dynamic cast on SelfCheckJob failed") {}

kit::ObjectList SelfCheckServiceRecordProvider::all() {
    kit::ObjectList const jobs = diagJobs(typeid(vxk::dtype::SelfCheckJobComponent));
    std::vector<fwk::dtype::RepositoryObject*> const ended = serviceEndedSelfChecks(jobs);
    fwk::rep::RepositoryObjectList sources(ended.begin(), ended.end());
    // Jobs stored by an earlier release share event numbers (each one's window began at the
    // previous self-check's last result): a record is listed once, for the first job holding its
    // number, the one a get of its name answers from.
    std::set<std::string> listed;
    return detailsOf(sources, [&listed](fwk::dtype::RepositoryObject* job, std::vector<ServiceRecordView>& records) {
        const char* const step = "SelfCheckServiceRecordProvider::enumerateInstances";
        std::vector<std::string> const numbers = selfCheckSequenceNumbers(job, step);
        if (numbers.empty())
            return;
        vxk::dtype::InternalController* controller = selfCheckControllerOf(job, step);
        std::string const sas = blockservices::controllerSasAddress(controller);
        for (std::string const& number : numbers)
            if (listed.insert(sas + "_" + number).second)
                records.push_back(serviceSelfCheckView(job, controller, sas, number));
    });
}

kit::ObjectList SelfCheckServiceRecordProvider::byKey(const kit::ParsedKey& key) {
    const char* const step = "SelfCheckServiceRecordProvider::getInstance";
    kit::ObjectList const jobs = diagJobs(typeid(vxk::dtype::SelfCheckJobComponent));
    // A key that names a controller's SAS address looks at that controller's jobs only: another
    // controller's job with the same sequence number is another record.
    bool const ofOneController = !base::controllersBySasAddress(key.head)->empty();
    auto named = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* job : serviceEndedSelfChecks(jobs)) {
        std::vector<std::string> const numbers = selfCheckSequenceNumbers(job, step);
        bool held = false;
        for (std::string const& number : numbers)
            held = held || number == key.tail;
        if (!held)
            continue;
        vxk::dtype::InternalController* controller = selfCheckControllerOf(job, step);
        std::string const sas = blockservices::controllerSasAddress(controller);
        if (ofOneController && sas != key.head)
            continue;
        add(*named, serviceSelfCheckView(job, controller, sas, key.tail));
        break;
    }
    return named;
}

void SelfCheckServiceRecordProvider::readCard(ServiceRecordView& view) {
    const char* const step = "SelfCheckServiceRecordProvider::populateNonKeyAttributes";
    vxk::dtype::InternalController::_FW_EVT_LOG event;
    if (view.controller->getEventInfo(event, env::System::stringToUnsignedInt(view.sequenceNumber)) != 0) {
        env::Trace::traceErrorFormat("%s: event is not available (%s)", step, view.instanceId.c_str());
        throw cim::adap::CimException(step, cim::adap::CIM_STATUS_NOT_FOUND, "event is not available", __LINE__,
                                      __FILE__);
    }
    view.eventDescription = event.description;
    view.eventCode = std::to_string(event.code);
    view.eventTime = vxk::dtype::InternalController::convertFirmwareTimeToDateTime(event.timeStamp);
}

} // namespace cim::prov::smi13::dod::diagnostics
