/*
 * Serves the storage jobs of a controller as CIM instances, with one shared provider driven by a
 * constant descriptor for each job kind. Jobs are selected under the repository hold, checked
 * against the kind's exact type, and then described in two steps: the part common to all jobs
 * first, the kind's own fields after it. Associations run the other way, taking an
 * AffectedComponent value apart to find its jobs, so building and parsing that text must stay in
 * step. The consistency check replaces the description and the deletion rules, and the drive
 * diagnostic replaces the key, the job selection and the method call.
 */
#include "cim/prov/smi13/dod/jobcontrol/JobKindProviders.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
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
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>


namespace cim::prov::smi13::dod::jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::StorageJobComponent;

namespace {
// The two texts differ only in the case of one letter. Each descriptor names the one its kind
// uses, and it is handed to jobController as the message for a job without a controller.
const char* const TOP_LEVEL_SYSTEM = "topLevelSystem object is null";
const char* const TOP_LEVEL_SYSTEM_LOWER = "topLevelsystem object is null";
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
// The one kind with the DISK_EXTENT form: its affected component is built from the controller's
// number instead of its SAS address.
const JobKind PD_REBUILD_KIND{"PdRebuildJob", "PdRebuildJobProvider",
    &typeid(vxk::dtype::PdRebuildJobComponent), "Drive Rebuild Job",
    AffectedForm::DISK_EXTENT, KindExtra::NONE, true, false, true, false,
    "PdRebuildJobProvider", TOP_LEVEL_SYSTEM};
// With AffectedForm::NONE the kind puts no affected component of its own, and relatedBy answers
// null for it.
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
// KindExtra::DRIVE_UNDER_TEST makes describeKind treat the affected element as a device number and
// look up the drive, besides reading the test duration.
const JobKind DISK_DEFAULT_DIAGNOSTIC_KIND{"DiskDefaultDiagnosticJob", "DiskDefaultDiagnosticJobProvider",
    &typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), "Disk Default Diagnostic Job",
    AffectedForm::NONE, KindExtra::DRIVE_UNDER_TEST, false, true, true, true,
    "DiskDefaultDiagnosticJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
const JobKind CHECK_CONSISTENCY_KIND{"CheckConsistencyJob", "CheckConsistencyJobProvider",
    &typeid(vxk::dtype::CheckConsistencyJobComponent), "Volume CheckConsistency Job",
    AffectedForm::SAS_AND_ELEMENT, KindExtra::NONE, true, true, true, false,
    "CheckConsistencyJobProvider for pool configuration events", TOP_LEVEL_SYSTEM};
// clang-format on

namespace {

// A path without "InstanceID" maps nothing, with an ERROR trace.
const cim::prov::kit::KeyCodec DIAGNOSTIC_JOB_KEY{KEY_INSTANCEID, cim::prov::kit::KeyForm::TEXT, "",
                                                  {"failed to form InstanceId from path", env::TRACE_ERROR, cim::prov::kit::EMPTY_LIST, cim::prov::kit::WITH_PATH,
                                                   
                                                   cim::prov::kit::AbsentKey::REFUSED}};

} // namespace

// Kinds without a key of their own share JOB_KEY; the drive diagnostic calls the other constructor
// with its own codec.
JobKindProvider::JobKindProvider(cim::prov::ProviderFacade* dispatcher, const JobKind& kind)
    : JobKindProvider(dispatcher, kind, JOB_KEY) {}

// Both bases are built before m_Kind, so their rows must read the parameter and not the member. A
// kind whose indications flag is off hands the listener a null job type. The lambda copies only
// the message pointer, which points to a string literal for the kinds defined above.
JobKindProvider::JobKindProvider(cim::prov::ProviderFacade* dispatcher, const JobKind& kind,
                                 const cim::prov::kit::KeyCodec& key)
    : JobProvider(dispatcher, jobRows(kind.providerName, kind.classWord, key)),
      LifecycleHooks(*this, cim::prov::kit::ListenRow{
                                kind.providerName, kind.indications ? kind.jobType : nullptr, kind.listenerName,
                                [message = kind.noControllerMessage](fwk::dtype::RepositoryObject* object,
                                                                     const char* step) {
                                    // The address comes from the job's controller, not from the
                                    // job itself; step is the caller's name for the message.
                                    return sasAddressOf(jobController(object, step, message));
                                },
                                nullptr, nullptr}),
      m_Kind(kind) {}

JobKindProvider::~JobKindProvider() = default;

std::string JobKindProvider::context(const char* operation) const {
    return std::string(m_Kind.providerName) + "::" + operation;
}

// Compares the exact dynamic type, so an object of a class derived from the kind's type fails as
// well. The null test has to come first, because typeid on a dereferenced null pointer throws
// std::bad_typeid. The list itself must not be null, while an empty one passes unchanged.
cim::prov::kit::ObjectList JobKindProvider::checkedJobs(cim::prov::kit::ObjectList jobs) const {
    std::string const name = context("getMappedObjectList");
    for (fwk::dtype::RepositoryObject* object : *jobs)
        QVK_VERIFY(object != nullptr && typeid(*object) == *m_Kind.jobType, name.c_str(), "job object is NULL");
    return jobs;
}

cim::prov::kit::ObjectList JobKindProvider::all() {
    return checkedJobs(heldValuesUnderTheHold([this]() { return allOfType(*m_Kind.jobType); }));
}

// Like all(), but the query starts at one system, so only jobs found below it are listed.
cim::prov::kit::ObjectList JobKindProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return checkedJobs(heldValuesUnderTheHold([this, system]() {
        return fwk::rep::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, *m_Kind.jobType));
    }));
}

// The id is looked up among jobs of this kind only, so the number of a job of another kind is not
// found here.
cim::prov::kit::ObjectList JobKindProvider::byKey(const cim::prov::kit::ParsedKey& key) {
    return checkedJobs(heldValuesUnderTheHold([&]() { return jobsById(*m_Kind.jobType, key.head); }));
}

// Finds the jobs of one system whose affected component is among the values, by stripping the
// controller prefix and querying for the rest. Null means that this lookup cannot answer the
// question; an empty list means that it can and no job matches. Callers must keep the two apart,
// as relatedInEverySystemBy does.
cim::prov::kit::ObjectList JobKindProvider::relatedBy(const std::string& property, const std::vector<std::string>& values,
                                                     const fwk::dtype::OID& system) {
    // CIM property names are case-insensitive, hence the lower case on both sides.
    if (cim::adap::toLowerAscii(property) != cim::adap::toLowerAscii(AFFECTEDCOMPONENT))
        return nullptr;
    auto* controller =
        dynamic_cast<vxk::dtype::InternalController*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
    // The jobs of a system that is no controller fail to be described: none is listed.
    if (controller == nullptr)
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    // The prefix must equal what describeKind puts before the element. For controller number 0 in
    // the DISK_EXTENT form it is "DiskExtent_0_", so the value "DiskExtent_0_12" leaves the
    // element "12".
    std::string prefix;
    switch (m_Kind.affected) {
    case AffectedForm::SAS_AND_ELEMENT:
        prefix = sasAddressOf(controller);
        break;
    case AffectedForm::DISK_EXTENT:
        prefix = "DiskExtent_" + env::System::unsignedLongLongToString(controller->getControllerId()) + "_";
        break;
    // These forms put no controller prefix before the element, so there is nothing to tie a value
    // to this system.
    case AffectedForm::ELEMENT:
    case AffectedForm::NONE:
        return nullptr;
    }
    // Every string starts with an empty prefix, so going on would take each whole value for an
    // element.
    if (prefix.empty())
        return nullptr;
    std::string const lowerPrefix = cim::adap::toLowerAscii(prefix);
    std::set<std::string> elements;
    for (std::string const& value : values) {
        // A value that belongs to another controller is skipped and does not end the lookup. The
        // length is tested first so that a shorter value is never taken for a match.
        if (value.size() < prefix.size() || cim::adap::toLowerAscii(value.substr(0, prefix.size())) != lowerPrefix)
            continue;
        std::string element = value.substr(prefix.size());
        // A single letter in the remainder gives up the whole lookup, even if other values were
        // usable: with the prefix "5001ab", "5001ab7" yields "7" but "5001abx7" yields null. The
        // parameter is unsigned char because std::isalpha is undefined for negative values other
        // than EOF.
        if (std::any_of(element.begin(), element.end(), [](unsigned char c) { return std::isalpha(c) != 0; }))
            return nullptr;
        // The set makes a repeated value cost one query. A value equal to the prefix adds the
        // empty element, which matches how a job with an empty affected element is shown.
        elements.insert(std::move(element));
    }
    std::unique_ptr<fwk::rep::RepositoryObjectList> held;
    try {
        // All elements are queried inside one call, so the jobs found belong to the same hold.
        held = heldValuesUnderTheHold([&]() {
            auto jobs = std::make_unique<fwk::rep::RepositoryObjectList>();
            for (std::string const& element : elements) {
                fwk::dtype::StringValue const text(element.c_str());
                // The returned list is owned here and freed at the end of each turn; a null list
                // counts as no match. The splice moves its nodes, so the jobs themselves are not
                // copied.
                std::unique_ptr<fwk::rep::RepositoryObjectList> of(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                    controller, text, StorageJobComponent::KEY_AFFECTED_ELEMENT, *m_Kind.jobType));
                if (of != nullptr)
                    jobs->splice(jobs->end(), *of);
            }
            return jobs;
        });
    } catch (const env::QelaException& e) {
        // An affected element held as another kind of value cannot be looked up by text.
        env::Trace::traceInfoFormat("%s: jobs not found by their affected element: %s", context("relatedBy").c_str(),
                                    e.toStr().c_str());
        return nullptr;
    }
    // In the listing's order, each once.
    std::vector<fwk::dtype::RepositoryObject*> found;
    // Nulls must go before the sort, whose comparison dereferences both jobs. Jobs already marked
    // deleted are dropped too.
    for (fwk::dtype::RepositoryObject* job : *held)
        if (job != nullptr && !job->isDeleted())
            found.push_back(job);
    std::sort(found.begin(), found.end(), [](fwk::dtype::RepositoryObject* a, fwk::dtype::RepositoryObject* b) {
        return a->getOID() < b->getOID();
    });
    // std::unique removes only neighbouring equals, so it relies on the sort by OID: A, B, A
    // becomes A, A, B and then A, B.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return checkedJobs(std::make_unique<fwk::rep::RepositoryObjectList>(found.begin(), found.end()));
}

// Joins the answers of relatedBy over all top-level systems. One null answer makes the whole
// result null and discards the jobs gathered so far, since a partial list would look complete.
// Systems that are not controllers just add nothing, and without any system the result is an empty
// list.
cim::prov::kit::ObjectList JobKindProvider::relatedInEverySystemBy(const std::string& property,
                                                                  const std::vector<std::string>& values) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> systems(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
    auto jobs = std::make_unique<fwk::rep::RepositoryObjectList>();
    if (systems == nullptr)
        return jobs;
    for (fwk::dtype::RepositoryObject* system : *systems) {
        if (system == nullptr)
            continue;
        cim::prov::kit::ObjectList of = relatedBy(property, values, system->getOID());
        if (of == nullptr)
            return nullptr;
        jobs->splice(jobs->end(), *of);
    }
    return jobs;
}

// The common view comes first because describeKind writes into it and overwrites fields such as
// the state and the affected component.
JobView JobKindProvider::describe(fwk::dtype::RepositoryObject* object) {
    std::string const name = context("populateNonKeyAttributes");
    StorageJobComponent* job = asStorageJob(object, name.c_str(), " Job Component  Object is NULL");
    JobView view = JobProvider::describe(job);
    describeKind(view, job);
    return view;
}

void JobKindProvider::describeKind(JobView& view, StorageJobComponent* job) {
    std::string const name = context("populateNonKeyAttributes");
    // The attribute keys for error code, last state change and remaining time come from the job's
    // own traits, so they must not be replaced by constants of one job type.
    const vxk::dtype::JobTraits& keys = job->traits();
    view.kindShown = true;
    // Both kinds read the duration under the self-check's key.
    if (m_Kind.extra == KindExtra::TEST_DURATION || m_Kind.extra == KindExtra::DRIVE_UNDER_TEST)
        view.testDuration = job->getValueAttributeStr(vxk::dtype::SelfCheckJobComponent::KEY_TEST_DURATION);
    view.elementName = m_Kind.elementName;
    std::string const state = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_STATE);
    // The error code is read twice: as a number to choose the status row, and as text to be shown.
    long long const error = job->getValueAttributeInt(keys.errorCodeKey);
    view.jobState = state;
    view.errorCode = job->getValueAttributeStr(keys.errorCodeKey);
    // Asked for whatever the form, as the controller is also needed for the drive lookup below.
    vxk::dtype::InternalController* controller = jobController(job, name.c_str(), m_Kind.noControllerMessage);
    std::string const element = job->getValueAttributeStr(StorageJobComponent::KEY_AFFECTED_ELEMENT);
    // relatedBy undoes these forms, so a change here needs the same change there. Controller
    // number 0 and element "12" give "DiskExtent_0_12"; SAS address "5001ab" and element "7" give
    // "5001ab7", without a separator.
    switch (m_Kind.affected) {
    case AffectedForm::ELEMENT:
        view.affectedComponent = element;
        break;
    case AffectedForm::SAS_AND_ELEMENT:
        view.affectedComponent = sasAddressOf(controller) + element;
        break;
    case AffectedForm::DISK_EXTENT:
        view.affectedComponent =
            "DiskExtent_" + env::System::unsignedLongLongToString(controller->getControllerId()) + "_" + element;
        break;
    case AffectedForm::NONE:
        break;
    }
    if (m_Kind.extra == KindExtra::COPYBACK_DRIVES) {
        view.sourceDrive = job->getValueAttributeStr(vxk::dtype::jobattr::copyback::SOURCE_DRIVE);
        view.destDrive = job->getValueAttributeStr(vxk::dtype::jobattr::copyback::DEST_DRIVE);
    }
    view.lastStateChange = firmwareDateTime(job->getValueAttributeStr(keys.lastStateChangeKey));
    // The iterations are the controller's: asked after the hold (readCard).
    view.patrolReadAsked = m_Kind.extra == KindExtra::PATROL_READ;
    // std::stoll throws on text without a number, so an empty element skips the lookup and leaves
    // the tag and drive id as they were. The device is searched by number, whereas relatedBy
    // searches affected elements by text.
    if (m_Kind.extra == KindExtra::DRIVE_UNDER_TEST && !element.empty()) {
        fwk::dtype::IntegralValue const device(std::stoll(element));
        std::unique_ptr<fwk::rep::RepositoryObjectList> drives(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            controller, device, vxk::dtype::pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive)));
        QVK_VERIFY(drives != nullptr, name.c_str(), "physicalDriveList is NULL");
        // A null list fails the check above, but an empty one is accepted: the job is then shown
        // without its drive. If several drives match, the first is taken.
        if (!drives->empty()) {
            auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(drives->front());
            QVK_VERIFY(drive != nullptr, name.c_str(), "physicalDrive Object pointer is NULL");
            vxk::dtype::InternalController* owner = jobController(drive, name.c_str(), "QuorvanHBA Object is NULL");
            // Enclosure 252 and device 4 give the drive id "252_4"; with the SAS address "5001ab"
            // the tag becomes "5001ab_252_4".
            std::string const driveId = drive->getValueAttributeStr(vxk::dtype::pdattr::ENCL_DEVICE_ID) + "_" +
                                        drive->getValueAttributeStr(vxk::dtype::pdattr::REF_DEVICE_ID);
            view.tag = sasAddressOf(owner) + "_" + driveId;
            view.driveId = driveId;
        }
    }
    // State and error code together choose the row, so the status, the description and the running
    // flag used for the time left agree with each other.
    JobStatusRow const row = statusRowOf(state, error);
    // The firmware's remaining time counts only while the job runs and its traits have a key for
    // it, a negative key meaning none. Otherwise the interval is made from 0, so a finished job
    // does not show a stale remainder.
    if (m_Kind.timeLeft)
        view.timeLeft = remainingInterval(row.running && keys.remainingTimeKey >= 0
                                              ? job->getValueAttributeInt(keys.remainingTimeKey)
                                              : 0);
    view.operationalStatus = row.operationalStatus;
    view.description = row.description;
    view.jobStatus = row.jobStatus;
}

// The deletion guards come from the descriptor. The name is declared before the logger, so it is
// destroyed after it and the pointer the logger was given stays valid.
void JobKindProvider::deleteInstance(const cim::adap::CimObjectPath& path) {
    std::string const name = context("deleteInstance");
    env::FunctionLogger fl(name.c_str());
    deleteJob(path, DeletionRules{fl.name(), m_Kind.jobType, m_Kind.defaultNameGuard, false, m_Kind.stateGuard});
}

// ---- consistency check ----

CheckConsistencyJobProvider::CheckConsistencyJobProvider(cim::prov::ProviderFacade* dispatcher)
    : JobKindProvider(dispatcher, CHECK_CONSISTENCY_KIND) {}

// Builds the whole view itself and does not pass through JobKindProvider::describe or
// describeKind, so a field added there does not appear here unless it is repeated. It starts from
// commonOf, the narrower base.
JobView CheckConsistencyJobProvider::describe(fwk::dtype::RepositoryObject* object) {
    char const* const step = "CheckConsistencyJobProvider::populateNonKeyAttributes";
    StorageJobComponent* job = asStorageJob(object, step, "CheckConsistencyDetails Object is NULL");
    const vxk::dtype::JobTraits& keys = job->traits();
    std::string const state = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_STATE);
    vxk::dtype::InternalController* controller = jobController(job, step, "job object is NULL");
    std::string const sas = sasAddressOf(controller);
    // Start and elapsed time as every job shows them; LocalOrUtcTime and TimeSubmitted are not part
    // of this class.
    JobView view = commonOf(job);
    view.kindShown = true;
    view.jobState = state;
    // The same text as the SAS_AND_ELEMENT form of describeKind, on which relatedBy relies for
    // this kind too.
    view.affectedComponent = sas + job->getValueAttributeStr(StorageJobComponent::KEY_AFFECTED_ELEMENT);
    view.errorCode = job->getValueAttributeStr(keys.errorCodeKey);
    view.elementName = CHECK_CONSISTENCY_KIND.elementName;
    view.lastStateChange = firmwareDateTime(job->getValueAttributeStr(keys.lastStateChangeKey));
    JobStatusRow const row = statusRowOf(state, job->getValueAttributeInt(keys.errorCodeKey));
    view.operationalStatus = row.operationalStatus;
    view.description = row.description;
    view.jobStatus = row.jobStatus;
    // A job that is not running shows an interval of 0, whatever remainder its attribute still
    // holds.
    view.timeLeft = remainingInterval(row.running ? job->getValueAttributeInt(keys.remainingTimeKey) : 0);
    return view;
}

// The rules are fixed here and not taken from the descriptor's guard flags; the fourth is true,
// where the shared deleteInstance passes false.
void CheckConsistencyJobProvider::deleteInstance(const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl("CheckConsistencyJobProvider::deleteInstance");
    deleteJob(path, DeletionRules{fl.name(), CHECK_CONSISTENCY_KIND.jobType, true, true, false});
}

// ---- drive default diagnostic ----

DiskDefaultDiagnosticJobProvider::DiskDefaultDiagnosticJobProvider(cim::prov::ProviderFacade* dispatcher)
    : JobKindProvider(dispatcher, DISK_DEFAULT_DIAGNOSTIC_KIND, DIAGNOSTIC_JOB_KEY) {}

// Adds only a debug trace; the mapping is the inherited one.
std::unique_ptr<fwk::rep::RepositoryObjectList> DiskDefaultDiagnosticJobProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::Trace::traceDebugFormat("%s", "DiskDefaultDiagnosticJobProvider::getMappedObjectList");
    return JobKindProvider::getMappedObjectList(path);
}

// Returns the list without the exact type test of checkedJobs, unlike the other kinds.
cim::prov::kit::ObjectList DiskDefaultDiagnosticJobProvider::all() {
    return heldValuesUnderTheHold([this]() { return allOfType(*kind().jobType); });
}

// Walks all diagnostic jobs and compares the id as text instead of asking jobsById, so "07" does
// not find job "7". An object of another type fails the check even if a different job would have
// matched; no match gives an empty list.
cim::prov::kit::ObjectList DiskDefaultDiagnosticJobProvider::byKey(const cim::prov::kit::ParsedKey& key) {
    char const* const step = "DiskDefaultDiagnosticJobProvider::getMappedObjectList";
    std::unique_ptr<fwk::rep::RepositoryObjectList> all =
        heldValuesUnderTheHold([this]() { return allOfType(*kind().jobType); });
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *all) {
        auto* job = dynamic_cast<vxk::dtype::DiskDefaultDiagnosticJobComponent*>(object);
        QVK_VERIFY(job != nullptr, step, "job object is NULL");
        if (job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID) == key.head)
            result->push_back(job);
    }
    return result;
}

// Answers every method with the same return code as a UINT32 value and does not throw; the path,
// the name and both parameter maps are ignored, so no output is set.
CimValue DiskDefaultDiagnosticJobProvider::executeMethod(const cim::adap::CimObjectPath&, const std::string&,
                                                         const cim::adap::CimPropertyMap&, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("DiskDefaultDiagnosticJobProvider::executeMethod");
    env::Trace::traceErrorFormat("%s: method not supported", fl.name());
    return CimValue(RETURN_NOT_SUPPORTED, cim::adap::UINT32);
}

} // namespace cim::prov::smi13::dod::jobcontrol
