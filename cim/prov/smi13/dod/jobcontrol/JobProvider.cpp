/*
 * Presents a storage controller's jobs to CIM clients and carries out their state changes and
 * deletions. Properties come from a row table over a JobView, so a value reaches a client by being
 * put in the view. The view is built in two steps: snapshot runs under the repository read hold
 * and, for a volatile job, may note no more than which job is meant; readCard then runs with no
 * hold, refreshes and describes that job, and asks the controller for what only it knows. Client
 * requests pass from executeMethod to requestStateChange, which keeps the configuration mutex for
 * the length of the command, while deleteJob works inside an update transaction.
 */
#include "cim/prov/smi13/dod/jobcontrol/JobProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/jobcontrol/JobControlConstants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <typeinfo>

namespace cim::prov::smi13::dod::jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::StorageJobComponent;

namespace {

namespace kit = cim::prov::kit;

// A reader of a text a kind adds (none for the base).
kit::Reader<JobView> kindText(std::string JobView::*member) {
    // Texts read this way are plain strings, so an unfilled one could not be told from an empty
    // one; kindShown decides for all of them together. A view that holds only the common values
    // therefore yields an empty Value for each of these rows instead of an empty text.
    return [member](const JobView& v) -> kit::Value { return v.kindShown ? kit::Value(v.*member) : kit::Value(); };
}
// Here each member decides for itself: the optional goes to the Value as it stands, so a kind adds
// such a property by setting the member, without regard to kindShown.
kit::Reader<JobView> jobOptional(std::optional<std::string> JobView::*member) {
    return [member](const JobView& v) -> kit::Value { return v.*member; };
}

// clang-format off
const kit::PropertyRow<JobView> JOB_KEYS[] = {
    {KEY_INSTANCEID,                     cim::adap::STRING,   [](const JobView& v) -> kit::Value { return v.jobId; }},
};
// One table serves every kind, and absent values are how kinds differ: a row is never left out,
// its reader returns an empty Value. Two rows do not look at the view at all, the
// deletion-on-completion flag and the time before removal, so they are the same for every job.
const kit::PropertyRow<JobView> JOB_PROPERTIES[] = {
    {PROPERTY_NAME,                      cim::adap::STRING,   [](const JobView& v) -> kit::Value { return v.name; }},
    {PROPERTY_DELETE_ON_COMPLETION,      cim::adap::BOOLEAN,  [](const JobView&) { return kit::boolean(true); }},
    {PROPERTY_PERCENT_COMPLETE,          cim::adap::UINT16,   [](const JobView& v) -> kit::Value { return v.percentComplete; }},
    {PROPERTY_TIME_BEFORE_REMOVAL,       cim::adap::DATETIME, [](const JobView&) -> kit::Value {
         return env::System::getTimeIntervalFromTimeMillis(ONE_DAY_MILLIS); }},
    {PROPERTY_START_TIME,                cim::adap::DATETIME, [](const JobView& v) -> kit::Value { return v.startTime; }},
    {PROPERTY_ELAPSED_TIME,              cim::adap::DATETIME, jobOptional(&JobView::elapsedTime)},
    {PROPERTY_CARD_NAME,                 cim::adap::STRING,   [](const JobView& v) -> kit::Value { return v.cardName; }},
    {PROPERTY_LOCAL_OR_UTC_TIME,         cim::adap::UINT16,   [](const JobView& v) -> kit::Value {
         return v.submitted ? kit::Value("2") : kit::Value(); }},
    {PROPERTY_TIME_SUBMITTED,            cim::adap::DATETIME, [](const JobView& v) -> kit::Value {
         return v.submitted ? kit::Value(v.startTime) : kit::Value(); }},
    {PROPERTY_TEST_DURATION,             cim::adap::STRING,   jobOptional(&JobView::testDuration)},
    {PROPERTY_ELEMENT_NAME,              cim::adap::STRING,   kindText(&JobView::elementName)},
    {PROPERTY_JOBSTATE,                  cim::adap::UINT16,   kindText(&JobView::jobState)},
    {PROPERTY_ERROR_CODE,                cim::adap::UINT16,   kindText(&JobView::errorCode)},
    {AFFECTEDCOMPONENT,                  cim::adap::STRING,   jobOptional(&JobView::affectedComponent)},
    {"SourceDrive",                      cim::adap::STRING,   jobOptional(&JobView::sourceDrive)},
    {"DestDrive",                        cim::adap::STRING,   jobOptional(&JobView::destDrive)},
    {PROPERTY_TIME_OF_LAST_STATE_CHANGE, cim::adap::DATETIME, kindText(&JobView::lastStateChange)},
    {NUMBER_OF_PATROLREAD_ITERATIONS,    cim::adap::UINT32,   jobOptional(&JobView::patrolReadIterations)},
    {"Tag",                              cim::adap::STRING,   jobOptional(&JobView::tag)},
    {"DriveID",                          cim::adap::STRING,   jobOptional(&JobView::driveId)},
    {PROPERTY_TIME_LEFT,                 cim::adap::DATETIME, jobOptional(&JobView::timeLeft)},
    {"OperationalStatus",                cim::adap::UINT16,   [](const JobView& v) -> kit::Value {
         return v.kindShown ? kit::Value::list(v.operationalStatus) : kit::Value(); }},
    {PROPERTY_STATUS_DESCRIPTIONS,       cim::adap::STRING,   [](const JobView& v) -> kit::Value {
         return v.kindShown ? kit::Value::list({v.description}) : kit::Value(); }},
    {"JobStatus",                        cim::adap::STRING,   kindText(&JobView::jobStatus)},
};
// clang-format on

// The elapsed time of `seconds`.
std::string elapsedInterval(uint32_t seconds) {
    // The ULL factor makes the product 64 bits wide. In 32 bits it would wrap from 4,294,968
    // seconds on, which is a little under 50 days.
    return env::System::getTimeIntervalFromTimeMillis(1000ULL * seconds);
}

} // namespace

const kit::KeyCodec JOB_KEY{KEY_INSTANCEID, kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

namespace {

// A job's RequestStateChange takes the state only, and answers "1" for one it cannot take.
const kit::ParameterRow JOB_STATE_ARGUMENTS[] = {
    {"RequestedState", cim::adap::UINT16, kit::Shape::ONE, kit::Presence::REQUIRED},
};
const kit::MethodSignature JOB_SIGNATURES[] = {
    {"requeststatechange", kit::arguments(JOB_STATE_ARGUMENTS, kit::answering("1"))},
};

} // namespace

AbstractJobProvider::~AbstractJobProvider() = default;

// Answer for a provider that adds no methods: the arguments are ignored, the output map stays
// untouched and the result is a default-constructed value, not an exception.
CimValue AbstractJobProvider::executeMethod(const cim::adap::CimObjectPath&, const std::string&,
                                            const cim::adap::CimPropertyMap&, cim::adap::CimPropertyMap&) {
    return CimValue();
}

// Only the names and the key codec vary between job classes; the key and property tables are
// shared, so a row added to them shows up in every class built through here.
kit::ClassRows<JobView> JobProvider::jobRows(const char* providerName, const char* classWord, const kit::KeyCodec& key) {
    return kit::ClassRows<JobView>{providerName, classWord, key, kit::rows(JOB_KEYS), kit::rows(JOB_PROPERTIES)};
}

JobProvider::~JobProvider() = default;

// The checks run from cheap to costly: method name, presence of the state, its value, and only
// then the look-up of the job. Every refusal gives the same return code, so a client cannot tell a
// bad state from an unknown job; the trace tells a missing state from an invalid one. The output
// map is never filled.
CimValue JobProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                    const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("JobProvider::executeMethod");
    // The client's spelling is lowered first, so "RequestStateChange" and "requeststatechange" are
    // the same method. This works only while the constant itself is all lower case.
    if (cim::adap::toLowerAscii(methodName) != REQUEST_STATE_CHANGE)
        return methodReturn(RETURN_NOT_SUPPORTED);
    auto const found = inArgs.find(REQUESTED_STATE);
    if (found == inArgs.end()) {
        env::Trace::traceErrorFormat("%s: Error::REQUESTED_STATE not populated in input param list.", fl.name());
        return methodReturn(RETURN_NOT_SUPPORTED);
    }
    std::string const requested = found->second.getValue();
    // This filter is what requestStateChange relies on: it has no refusal of its own for a state
    // outside these four.
    if (requested != TERMINATE_STATE && requested != SUSPEND && requested != KILL_STATE && requested != RESUME) {
        env::Trace::traceErrorFormat("%s: Error::REQUESTED_STATE is Invalid.", fl.name());
        return methodReturn(RETURN_NOT_SUPPORTED);
    }
    std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&path);
    if (list == nullptr || list->empty())
        return methodReturn(RETURN_NOT_SUPPORTED);
    // Declared after the list, so it is destroyed before it: do_cleanup still sees a live list,
    // both after a normal return and when the command throws. An empty or null list has already
    // returned above and needs no clean-up.
    struct Cleanup {
        JobProvider* provider;
        fwk::rep::RepositoryObjectList* list;
        ~Cleanup() { provider->do_cleanup(list); }
    } cleanup{this, list.get()};
    return requestStateChange(list.get(), requested);
}

kit::Rows<kit::MethodSignature> JobProvider::methodSignatures() const { return kit::rows(JOB_SIGNATURES); }

std::unique_ptr<cim::adap::CimObjectPath> JobProvider::updateInstance(const cim::adap::CimObjectPath&,
                                                                      const cim::adap::CimInstance&) {
    env::FunctionLogger fl("JobProvider::updateInstance");
    env::Trace::traceDebugFormat("%s - updateInstance is not supported", fl.name());
    throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_NOT_SUPPORTED, "updateInstance is not supported",
                                  __LINE__, __FILE__);
}

// A concrete provider has to override this; the base has no job class to list, so it traces an
// error and gives null.
kit::ObjectList JobProvider::all() {
    env::Trace::traceErrorFormat("%s - Invalid object", "JobProvider::getMappedObjectList");
    return nullptr;
}

// The key is ignored, so a provider that overrides only all() gets its whole listing here and not
// a single job. Override this as well where a look-up by number should not walk every job.
kit::ObjectList JobProvider::byKey(const kit::ParsedKey&) { return all(); }

// Reads the job number and nothing else. No controller is looked up, so the names of jobs can be
// given even where commonOf would reject the job for having none.
JobView JobProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    fwk::dtype::JobComponent* job = asJob(object, " Job Provider : populateKeyAttributes", " Job Component  Object is NULL");
    JobView view;
    view.jobId = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
    return view;
}

JobView JobProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    // These cases are described at once. A null object goes through on purpose, so that the type
    // check in describe reports it; a job that is not volatile needs no refresh; and while an
    // indication is being built the job is described as it stands on the committing thread.
    if (object == nullptr || !object->isVolatile() || kit::buildingIndication())
        return describe(object);
    // A request for names only pairs by what the repository holds of the job: no refresh.
    if (request.namesOnly()) {
        // A scope guard: it has to stay a named local, alive until describe has returned, or the
        // attribute reads would no longer be confined to stored values.
        fwk::rep::Repository::StoredValuesOnly const held;
        return describe(object);
    }
    JobView view;
    // A set job pointer is the sign to readCard that the description is still owed. The number is
    // copied now because the later refresh looks the job up by it.
    view.job = object;
    view.jobId = object->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
    return view;
}

// Adds the submission properties to the common ones: with the flag set, the time submitted repeats
// the start time. A kind that must not show them builds on commonOf directly.
JobView JobProvider::describe(fwk::dtype::RepositoryObject* object) {
    JobView view = commonOf(object);
    view.submitted = true;
    return view;
}

// Fills what all kinds share, and makes no call to the card: a value that needs one is only marked
// as asked, for readCard to fetch. The job must belong to an InternalController, as both its SAS
// address and its clock come from there.
JobView JobProvider::commonOf(fwk::dtype::RepositoryObject* object) {
    char const* const step = "JobProvider::populateNonKeyAttributes";
    fwk::dtype::JobComponent* job =
        asJob(object, "Job Provider : populateNonKeyAttributes", " Job Component  Object is NULL");
    vxk::dtype::InternalController* controller = jobController(job, step, "topLevelSystem object is null");
    JobView view;
    std::string const id = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
    // Kept as a number beside the formatted text, since readCard still has to subtract it from the
    // controller's clock.
    view.start = env::System::stringToUnsignedInt(job->getValueAttributeStr(StorageJobComponent::KEY_START_TIME));
    view.startTime = vxk::dtype::InternalController::convertFirmwareTimeToDateTime(view.start);
    view.name = "Job " + id;
    view.percentComplete = job->getValueAttributeStr(StorageJobComponent::KEY_PERCENT_COMPLETE);
    // Seconds between the job's start and its end, or now while it runs. A job that ended keeps the
    // span it had (its completion time is its end), so its elapsed time stops growing; the clock of
    // a job that has not ended is the controller's, asked after the hold.
    uint32_t end = 0;
    if (job->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE) >= StorageJobComponent::STATE_COMPLETED)
        end = env::System::stringToUnsignedInt(job->getValueAttributeStr(StorageJobComponent::KEY_COMPLETION_TIME));
    // Zero covers a job that has not ended and also an ended one whose completion time reads as
    // zero; both are left to the clock. The comparison guards the unsigned subtraction: start 5000
    // and end 5600 give 600 seconds, while end 4990 gives 0 and not 4294967286.
    if (end != 0)
        view.elapsedTime = elapsedInterval(end > view.start ? end - view.start : 0);
    else
        view.clockAsked = true;
    // Kept as an OID and not as a pointer, because it is used after the hold has gone; readCard
    // resolves it again and copes with a controller that is no longer found.
    view.controller = controller->getOID();
    view.cardName = sasAddressOf(controller);
    return view;
}

// The controller's clock may not be readable: an integrated-RAID controller may not answer, and
// that must cost the client one property, not the request.
void JobProvider::readCard(JobView& view) {
    // Completes a view that snapshot put off. The refresh comes first, with no lock held; the lock
    // and the stored-values guard then cover the description alone, and both end with this block,
    // so the controller is queried below without the repository lock.
    if (view.job != nullptr) {
        fwk::dtype::RepositoryObject* current = refreshedAfterTheHold(view.job, view.jobId);
        fwk::rep::RepositoryReadLock hold;
        fwk::rep::Repository::StoredValuesOnly const held;
        view = describe(current);
    }
    // Must come after the block above: the flags are set while describing, so a view that was put
    // off has neither of them until then.
    if (!view.clockAsked && !view.patrolReadAsked)
        return;
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(kit::RequestScope::resolve(view.controller));
    // With no controller to ask, the view goes out as it is, without the values that were asked
    // for.
    if (controller == nullptr)
        return;
    if (view.clockAsked) {
        try {
            uint32_t end = 0;
            // A non-zero result leaves the elapsed time unset, just as a caught QelaException
            // does, so the property is absent and not reported as zero. A clock behind the job's
            // start gives zero seconds.
            if (controller->getFirmwareTimeSeconds(end) == 0)
                view.elapsedTime = elapsedInterval(end > view.start ? end - view.start : 0);
        } catch (const env::QelaException& e) {
            env::Trace::traceDebugFormat("%s: firmware time not available: %s", "JobProvider::populateNonKeyAttributes",
                                         e.toStr().c_str());
        }
    }
    if (view.patrolReadAsked) {
        _QV_PR_STATUS status{};
        // A failure here costs only the iteration count, and is traced under the concrete
        // provider's name, taken from its class rows.
        if (controller->getPatrolReadStatusInfo(status) != 0) {
            env::Trace::traceDebugFormat("%s getPatrolReadStatusInfo failed",
                                         kit::stepName(classRows().providerName, "populateNonKeyAttributes").c_str());
        } else {
            uint32_t iterations = 0;
            // The count is the first four bytes of the field in the host's byte order; copying
            // them avoids any demand on the field's type or alignment.
            std::memcpy(&iterations, status.reserved0, sizeof iterations);
            view.patrolReadIterations = env::System::unsignedLongLongToString(iterations);
        }
    }
}

CimValue JobProvider::requestStateChange(fwk::rep::RepositoryObjectList* objects, const std::string& requestedState) {
    env::FunctionLogger fl("JobProvider::requestStateChange");
    // Only the first job of the list is acted on. A null or empty list becomes a null object, so
    // it fails in the same check as an object of the wrong type.
    fwk::dtype::JobComponent* job =
        asJob(objects == nullptr || objects->empty() ? nullptr : objects->front(), fl.name(), "jcomp object is null");
    // The card reports by events what the request's command does (a stop's end, a pause): the
    // command and the job's record of it take their turn with the handling of the card's events,
    // as configuration changes do, so that no such report is handled in between and taken for the
    // card's own doing (the end event of a patrol read the request stopped would complete its job
    // at 100 percent, and the request's record would then be refused or keep that progress).
    env::Lock serial(&vxk::dtype::InternalController::configurationMutex());
    // Zero counts as success, so a state matching no branch below would be answered as done
    // without any command; callers must pass one of the four states executeMethod lets through.
    unsigned int status = 0;
    if (requestedState == KILL_STATE)
        status = job->cancelJob(vxk::dtype::InternalController::JOB_STATE_ENUM(9));
    else if (requestedState == TERMINATE_STATE)
        status = job->cancelJob(vxk::dtype::InternalController::JOB_STATE_ENUM(8));
    else if (requestedState == SUSPEND || requestedState == RESUME)
        status = job->suspendResumeJob(requestedState);
    // The command's own error number is not passed on; any non-zero status becomes the one failure
    // code.
    return methodReturn(status != 0 ? RETURN_FAILED : RETURN_SUCCESS);
}

// ---- shared pieces ----

CimValue methodReturn(const std::string& text) {
    return CimValue(text, cim::adap::UINT32);
}

// The cast gives null both for a null object and for one of another type, so one check covers the
// two, and callers may use the result without testing it. The context and message are the
// caller's, so a failure names the step it came from.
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

// Takes any component in spite of the parameter's name; batteryOfSas passes batteries. An object
// that is no component and one whose top-level system is another kind of system fail with the same
// message.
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

// The order of the tests matters. State "7" with error 0 is a completed job, but "7" with any
// other error falls through to the last row and is reported as an error. The rows for the other
// states ignore the error code, so "4" with error 3 still counts as running. A state text not
// named here, an empty one included, also ends in the last row.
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

std::unique_ptr<fwk::rep::RepositoryObjectList> jobsById(const std::type_info& type, const std::string& jobId) {
    fwk::dtype::StringValue const value(jobId.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(
        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(value, StorageJobComponent::KEY_JOB_ID, type));
    // A query that gives null becomes an empty list, so callers test only for emptiness. The move
    // is needed: a conditional expression would otherwise copy the named pointer, and a unique_ptr
    // cannot be copied.
    return list != nullptr ? std::move(list) : std::make_unique<fwk::rep::RepositoryObjectList>();
}

// The job must not be null, since its dynamic type selects the query. The listing's result is
// dropped because only its refreshing effect is wanted.
fwk::dtype::RepositoryObject* refreshedAfterTheHold(fwk::dtype::RepositoryObject* job, const std::string& jobId) {
    // Listed again with no lock held, which refreshes the job from the firmware; a job deleted
    // meanwhile is described as it was (the request keeps it).
    jobsById(typeid(*job), jobId);
    // Resolved anew by OID, so that the caller describes the object the repository now holds for
    // the job and not the pointer taken under the earlier hold.
    fwk::dtype::RepositoryObject* current = kit::RequestScope::resolve(job->getOID());
    return current != nullptr ? current : job;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> heldValuesUnderTheHold(
    const std::function<std::unique_ptr<fwk::rep::RepositoryObjectList>()>& list) {
    // The guard is wanted only when this runs inside a read hold, yet it must outlive the if. A
    // local declared in the branch would end before list() is called; the optional lives until the
    // function returns.
    std::optional<fwk::rep::Repository::StoredValuesOnly> held;
    if (fwk::rep::repositoryReadDepth() > 0)
        held.emplace();
    return list();
}

// Each battery's type is checked before keep sees it, so a predicate may count on a BBU. With
// firstOnly the walk ends at the first match, and batteries after it are neither checked nor
// offered. No match gives an empty list, never null.
std::unique_ptr<fwk::rep::RepositoryObjectList> batteriesWhere(
    const char* context, bool firstOnly, const std::function<bool(fwk::dtype::RepositoryObject*)>& keep) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> batteries =
        heldValuesUnderTheHold([]() { return allOfType(typeid(vxk::dtype::BBU)); });
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *batteries) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::BBU*>(object) != nullptr, context, "BBU object is NULL");
        if (!keep(object))
            continue;
        result->push_back(object);
        if (firstOnly)
            break;
    }
    return result;
}

// A battery met before the match that has no controller fails the whole look-up through
// jobController; it is not passed over.
std::unique_ptr<fwk::rep::RepositoryObjectList> batteryOfSas(const std::string& sas, const char* context,
                                                             const char* noController) {
    return batteriesWhere(context, true, [&](fwk::dtype::RepositoryObject* battery) {
        return sasAddressOf(jobController(battery, context, noController)) == sas;
    });
}

std::unique_ptr<fwk::rep::RepositoryObjectList> allOfType(const std::type_info& type) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    return list != nullptr ? std::move(list) : std::make_unique<fwk::rep::RepositoryObjectList>();
}

// Runs in three stages: refusals based on the id's text alone, the look-up with the optional state
// check, then the deletion under a transaction. Whatever goes wrong leaves as a CimException,
// since both handlers at the end throw one.
void deleteJob(const cim::adap::CimObjectPath& path, const DeletionRules& rules) {
    const char* const name = rules.loggerName;
    try {
        std::string const id = path.getKey(KEY_INSTANCEID).getValue();
        if (rules.defaultNameGuard && id == diagnostics::SELFCHECKTESTNAME) {
            env::Trace::traceErrorFormat("%s: cannot delete default instance.", name);
            throw cim::adap::CimException(name, 1, "cannot delete default instance", __LINE__, __FILE__);
        }
        // Matches the word anywhere in the id, in this exact case: "DiskPool_3" is refused,
        // "diskpool_3" is not.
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
            // Only ended jobs pass. A suspended job (5) is refused like a running one (4), with
            // the same message.
            if (state != 7 && state != 8 && state != 9) {
                env::Trace::traceDebugFormat("%s: job is running... Cannot be deleted...", name);
                throw cim::adap::CimException(name, 1, "Job is running, Cannot be deleted.", __LINE__, __FILE__);
            }
        }
        fwk::dvapi::UpdateTransaction transaction;
        // The job monitor or the event thread may have removed the job since the look-up; now
        // that the transaction holds the distributor's lock nobody else can.
        std::unique_ptr<fwk::rep::RepositoryObjectList> again = jobsById(*rules.type, id);
        // Compares addresses only, so the old pointer is not followed until it is known to be
        // listed still. A different object that has meanwhile taken the same number counts as
        // gone, and is not deleted in its place.
        bool const gone = std::find(again->begin(), again->end(), job) == again->end();
        if (!gone)
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), job);
        // Ended on both paths before the not-found error is thrown, so losing the race closes an
        // empty transaction in the normal way and does not leave it to stack unwinding.
        transaction.end();
        if (gone) {
            env::Trace::traceErrorFormat("%s: job object not found", name);
            throw cim::adap::CimException(name, 1, "job object not found", __LINE__, __FILE__);
        }
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
        // Keeps the framework's own error code and the original exception; the handler below has
        // neither to offer and reports code 1.
        throw cim::adap::CimException(e.getErrorCode(), e);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", name);
        throw cim::adap::CimException(name, 1, "Unexpected system exception", __LINE__, __FILE__);
    }
}

} // namespace cim::prov::smi13::dod::jobcontrol
