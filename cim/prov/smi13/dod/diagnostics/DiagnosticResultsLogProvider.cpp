/*
 * Serves one results log per self-check job and lets clients walk its records through named
 * iterations. A job's list is built on first use: sourceOf() gathers under the repository read
 * hold what the build needs, then createNewEventCache() reads the controller's events and files
 * the list in m_EventCacheMap. positionToFirstRecord() opens an iteration on a filed list;
 * getRecord(), positionAtRecord() and cancelIteration() find it again in m_IteratorMap by its
 * identifier. m_CacheMutex guards both maps and the counters m_Filings and m_Uses. An iteration
 * holds an iterator into its list, so a job's iterations are erased before its list.
 */
#include "cim/prov/smi13/dod/diagnostics/DiagnosticResultsLogProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/LocalizedStrings.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimValue;
using logs::Event;
using logs::LogUtilities;

namespace {

// Self check passed, failed and done; drive test cannot start; test time not sufficient.
constexpr std::uint32_t RESULTS_WINDOW_CODES[] = {217, 215, 216, 229, 230};

const kit::KeyCodec RESULTS_LOG_KEY{
    "Name", kit::KeyForm::TEXT, "",
    {"failed to InstanceId from path", env::TRACE_ERROR, kit::EMPTY_LIST, kit::WITH_PATH,
     kit::AbsentKey::REFUSED}};

// The figures of a list: its size, and the sequence number and time of its last record.
ResultsLogFigures resultsLogFiguresOf(const logs::LogEventList& list) {
    // The record before the end is read without a test, so the list must hold at least one. Lists
    // from createNewEventCache() do, because an identity record is put in front of the events
    // found.
    ResultsLogFigures figures;
    figures.records = list.getEventListSize();
    Event const& last = *std::prev(list.getListIteratorEnd());
    figures.lastSequence = last.seqNum;
    figures.lastTime = last.timeStamp;
    return figures;
}

// Capabilities: moves backward (4), ordinal record moves (7), records of variable length (8).
// OverwritePolicy 7: never overwrites. LastChange 1: add. CharacterSet 2: ASCII.
// clang-format off
const kit::PropertyRow<ResultsLogView> RESULTS_LOG_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_DiagnosticResultsLog")},
    {"Name",              cim::adap::STRING, [](const ResultsLogView& v) -> kit::Value { return v.jobId; }},
};
const kit::PropertyRow<ResultsLogView> RESULTS_LOG_PROPERTIES[] = {
    {"Caption",                cim::adap::STRING,   [](const ResultsLogView&) -> kit::Value {
         return env::i18n::LocalizedStrings::getString("DIAGRESULTS_PROPERTY_CAPTION"); }},
    {"Description",            cim::adap::STRING,   [](const ResultsLogView&) -> kit::Value {
         return env::i18n::LocalizedStrings::getString("DIAGRESULTS_PROPERTY_DESCRIPTION"); }},
    {"ElementName",            cim::adap::STRING,   [](const ResultsLogView& v) -> kit::Value { return v.sas + " Results"; }},
    {"MaxNumberOfRecords",     cim::adap::UINT64,   kit::constant("0")},
    {"CurrentNumberOfRecords", cim::adap::UINT64,   [](const ResultsLogView& v) -> kit::Value {
         return std::to_string(v.figures->records); }},
    {"Capabilities",           cim::adap::UINT16,   kit::constantList({"4", "7", "8"})},
    {"MaxLogSize",             cim::adap::UINT64,   kit::constant("0")},
    {"SizeOfHeader",           cim::adap::UINT64,   kit::constant("0")},
    {"MaxRecordSize",          cim::adap::UINT64,   kit::constant("256")},
    {"SizeOfRecordHeader",     cim::adap::UINT64,   kit::constant("0")},
    {"OverwritePolicy",        cim::adap::UINT16,   kit::constant("7")},
    {"LastChange",             cim::adap::UINT16,   kit::constant("1")},
    {"TimeOfLastChange",       cim::adap::DATETIME, [](const ResultsLogView& v) -> kit::Value {
         return vxk::dtype::InternalController::convertFirmwareTimeToDateTime(v.figures->lastTime); }},
    {"RecordLastChanged",      cim::adap::UINT64,   [](const ResultsLogView& v) -> kit::Value {
         return std::to_string(v.figures->lastSequence); }},
    {"IsFrozen",               cim::adap::BOOLEAN,  kit::constant("false")},
    {"CharacterSet",           cim::adap::UINT16,   kit::constant("2")},
    // Pairs with the self-check test's SystemName: left out when the job names no controller.
    {"TestName",               cim::adap::STRING,   kit::textOf(&ResultsLogView::sas)},
};
// clang-format on

const kit::ClassRows<ResultsLogView> RESULTS_LOG_ROWS{"DiagnosticResultsLogProvider", "DiagnosticResultsLog",
                                                      RESULTS_LOG_KEY, kit::rows(RESULTS_LOG_KEYS),
                                                      kit::rows(RESULTS_LOG_PROPERTIES)};

// Every method and the frame around them: a CimException is traced and raised again as it was,
// anything else raised as one.
[[noreturn]] void resultsLogCaught(const char* step) {
    // Works on the exception being handled, so it may be called only from within a catch block.
    kit::raiseCaughtAsCim(step, "%s: caught CimException: %s, rethrowing...");
}
constexpr kit::FailurePolicy RESULTS_LOG_FAILURE = kit::catching().tracedBy(&resultsLogCaught);

// GetRecord answers "4" for a parameter it cannot use; the other two fail with CIM status 4, a
// missing or NULL parameter with the texts they name it by.
// clang-format off
const kit::ParameterRow GET_RECORD_ARGUMENTS[] = {
    {"IterationIdentifier", cim::adap::STRING,  kit::Shape::ONE, kit::Presence::REQUIRED},
    {"PositionToNext",      cim::adap::BOOLEAN, kit::Shape::ONE, kit::Presence::REQUIRED},
};
// The three are marked OPTIONAL although positionAtRecord() needs them all: a missing one reaches
// the method, which then raises "Required parameter not found" itself.
const kit::ParameterRow POSITION_AT_ARGUMENTS[] = {
    {"IterationIdentifier", cim::adap::STRING,  kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"MoveAbsolute",        cim::adap::BOOLEAN, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"RecordNumber",        cim::adap::SINT64,  kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// OPTIONAL for the same reason: cancelIteration() has separate texts for an identifier that is
// absent and one that is NULL.
const kit::ParameterRow CANCEL_ARGUMENTS[] = {
    {"IterationIdentifier", cim::adap::STRING, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
using ResultsLogRow = kit::MethodRow<DiagnosticResultsLogProvider, cim::adap::CimObjectPath>;
// A new method needs a row here and also a place in the name test of executeMethod(); with the row
// alone its calls are refused there as not supported.
const ResultsLogRow RESULTS_LOG_METHODS[] = {
    {"getrecord",             "DiagnosticResultsLogProvider::getRecord",             RESULTS_LOG_FAILURE, &DiagnosticResultsLogProvider::getRecord,
     kit::arguments(GET_RECORD_ARGUMENTS, kit::answering("4"))},
    {"positiontofirstrecord", "DiagnosticResultsLogProvider::positionToFirstRecord", RESULTS_LOG_FAILURE, &DiagnosticResultsLogProvider::positionToFirstRecord,
     kit::noArguments()},
    {"positionatrecord",      "DiagnosticResultsLogProvider::positionAtRecord",      RESULTS_LOG_FAILURE, &DiagnosticResultsLogProvider::positionAtRecord,
     kit::arguments(POSITION_AT_ARGUMENTS, kit::INVALID_PARAMETER_STATUS)},
    {"canceliteration",       "DiagnosticResultsLogProvider::cancelIteration",       RESULTS_LOG_FAILURE, &DiagnosticResultsLogProvider::cancelIteration,
     kit::arguments(CANCEL_ARGUMENTS, kit::INVALID_PARAMETER_STATUS)},
};
// clang-format on
const kit::PathFrameRows RESULTS_LOG_FRAME{"DiagnosticResultsLogProvider::executeMethod", nullptr,
                                           DiagnosticResultsLogProvider::RETURN_FAILED, RESULTS_LOG_FAILURE};
const kit::PathMethodFrame<DiagnosticResultsLogProvider> RESULTS_LOG_METHOD_RUNNER{RESULTS_LOG_FRAME,
                                                                                   kit::rows(RESULTS_LOG_METHODS)};

// A boolean parameter: false only for the text "FALSE" in any case.
bool resultsLogFlag(const std::string& upperText) { return upperText != cim::adap::BOOLEAN_FALSE; }

// Changes a to z only and so does not depend on the locale. "false" and "False" both become
// "FALSE", which resultsLogFlag() reads as false; "0" or "no" count as true. The methods refuse an
// empty text before they ask for the flag.
std::string resultsLogUpper(const CimValue& value) {
    std::string text = value.getValue();
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The line is a parameter so that the exception names the place of the throw; __LINE__ written in
// here would give this line for every failure.
CimException resultsLogFailure(const char* context, int code, const char* message, int line) {
    return CimException(context, code, message, line, __FILE__);
}

} // namespace

// snapshot() and sourceOf() take m_CacheMutex while the repository read hold is in force. Code
// that has m_CacheMutex locked must therefore not ask for the repository hold, or two threads
// could wait for each other.
DiagnosticResultsLogProvider::DiagnosticResultsLogProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, RESULTS_LOG_ROWS), m_CacheMutex(env::LockRank::DIAGNOSTIC_RESULTS_CACHES) {}

DiagnosticResultsLogProvider::~DiagnosticResultsLogProvider() = default;

// ---- instances ----

kit::ObjectList DiagnosticResultsLogProvider::all() {
    // The state of the job is not looked at, so a self check that is still running has a results
    // log too.
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::SelfCheckJobComponent)));
}

kit::ObjectList DiagnosticResultsLogProvider::byKey(const kit::ParsedKey& key) {
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    // A number that matches no self-check job gives an empty list and not an exception.
    if (auto* job = diagnosticJob(typeid(vxk::dtype::SelfCheckJobComponent), key.head))
        found->push_back(job);
    return found;
}

// Reads the job number and nothing else, so a view that needs just the key costs no search for
// events. snapshot() starts from the same view. An object that is null or not a self-check job
// fails here with an invalid-parameter status, before any attribute is read.
ResultsLogView DiagnosticResultsLogProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    static char const* const NAME = "DiagnosticResultsLogProvider::populateKeyAttributes";
    auto* job = dynamic_cast<vxk::dtype::SelfCheckJobComponent*>(object);
    if (job == nullptr)
        throw resultsLogFailure(NAME, cim::adap::CIM_STATUS_INVALID_PARAMETER, "NULL pointer passed", __LINE__);
    ResultsLogView view;
    view.jobId = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
    return view;
}

// Leaves the view in one of two conditions. If the job's list is cached, figures is set and
// readCard() has nothing to do. Otherwise source holds what readCard() needs to build the list, or
// is empty when sourceOf() could not trace the job to its controller.
ResultsLogView DiagnosticResultsLogProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    static char const* const NAME = "DiagnosticResultsLogProvider::populateNonKeyAttributes";
    ResultsLogView view = keySnapshot(object, request);
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, NAME, "the job has no controller");
    view.sas = blockservices::controllerSasAddress(controller);
    {
        // The figures are copied while the lock is held, because cached() returns a bare pointer
        // into a map from which another request may drop the list. The block ends before
        // sourceOf() is called, since that takes the same mutex.
        env::Lock lock(&m_CacheMutex);
        if (const LogEventList* list = cached(view.jobId)) {
            env::Trace::traceDebugFormat("%s: Associated events FOUND for %s", NAME, view.jobId.c_str());
            view.figures = resultsLogFiguresOf(*list);
            return view;
        }
    }
    env::Trace::traceDebugFormat("%s: Associated events for %s NOT FOUND, searching...", NAME, view.jobId.c_str());
    // Only repository data is gathered here; the events themselves are left to readCard(). An
    // empty result is not a failure, but an exception from sourceOf(), such as for a job without a
    // start time, ends the request.
    view.source = cim::adap::cimBoundary(QVK_CALL_SITE("DiagnosticResultsLogProvider::createNewEventCache"),
                                         cim::adap::CimExceptionStep::KEEP_CODE, [&]() { return sourceOf(view.jobId); });
    return view;
}

// Second half of snapshot(): it builds and files the list when none was cached. The filed list
// then serves later requests for this job and the iterations opened on it.
void DiagnosticResultsLogProvider::readCard(ResultsLogView& view) {
    static char const* const NAME = "DiagnosticResultsLogProvider::populateNonKeyAttributes";
    if (view.figures)
        return;
    // The list is null when snapshot() found no source. createNewEventCache() itself returns a
    // filed list or throws, so a failure during the build does not end in the substitute figures
    // below.
    std::shared_ptr<const LogEventList> const list = view.source ? createNewEventCache(*view.source) : nullptr;
    if (list == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to find %s in event cache.  Generating safe data...", NAME,
                                     view.jobId.c_str());
        view.figures = resultsLogFiguresOf(LogEventList());
        return;
    }
    view.figures = resultsLogFiguresOf(*list);
}

// ---- the event cache ----

const logs::LogEventList* DiagnosticResultsLogProvider::cached(const std::string& jobId) const {
    // The caller must hold m_CacheMutex, and may use the pointer only for as long as it does. Code
    // that needs the list after unlocking takes the shared pointer from
    // getEventCacheByInstanceId() instead.
    auto const found = m_EventCacheMap.find(jobId);
    return found == m_EventCacheMap.end() ? nullptr : found->second.list.get();
}

// The way to a list for the iteration methods: the filed one, or one built now. Must be called
// without m_CacheMutex, which it locks itself. The result is null when sourceOf() finds no usable
// job.
std::shared_ptr<const logs::LogEventList> DiagnosticResultsLogProvider::getEventCacheByInstanceId(const std::string& jobId) {
    static char const* const NAME = "DiagnosticResultsLogProvider::getEventCacheByInstanceId";
    {
        env::Lock lock(&m_CacheMutex);
        auto const found = m_EventCacheMap.find(jobId);
        if (found != m_EventCacheMap.end()) {
            env::Trace::traceDebugFormat("%s: Associated events FOUND for %s", NAME, jobId.c_str());
            // The returned copy shares ownership, so the list outlives the lock even if another
            // request drops it from the map. That the list is still filed is a separate question,
            // which positionToFirstRecord() asks again.
            return found->second.list;
        }
    }
    env::Trace::traceDebugFormat("%s: Associated events for %s NOT FOUND, searching...", NAME, jobId.c_str());
    std::optional<ResultsLogSource> source;
    {
        // The hold covers just the gathering of the source and ends with this block, so the
        // repository is not held while createNewEventCache() reads events and firmware clocks.
        fwk::rep::RepositoryReadLock hold;
        source = cim::adap::cimBoundary(QVK_CALL_SITE("DiagnosticResultsLogProvider::createNewEventCache"),
                                        cim::adap::CimExceptionStep::KEEP_CODE, [&]() { return sourceOf(jobId); });
    }
    return source ? createNewEventCache(*source) : nullptr;
}

// Collects what the build of a list needs: the job's start time and controller, the source of its
// events, and the numbers of all self-check jobs present. The caller must have the repository read
// hold and must not have m_CacheMutex locked. A job that is unknown or cannot be traced to its
// controller is traced and gives nullopt; a missing start time is an exception instead.
std::optional<ResultsLogSource> DiagnosticResultsLogProvider::sourceOf(const std::string& jobId) {
    static char const* const NAME = "DiagnosticResultsLogProvider::createNewEventCache";
    ResultsLogSource source;
    {
        // Under the read hold: a list filed before this count whose job is not among those below
        // belongs to a job that is gone.
        env::Lock lock(&m_CacheMutex);
        source.filedBefore = m_Filings;
    }
    kit::ObjectList const jobs =
        base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::SelfCheckJobComponent)));
    fwk::dtype::JobComponent* job = nullptr;
    std::size_t matched = 0;
    source.liveJobs.reserve(jobs->size());
    for (fwk::dtype::RepositoryObject* candidate : *jobs) {
        if (candidate == nullptr)
            continue;
        // The number of each job is kept, not just that of the job sought, because
        // dropListsOfJobsGone() compares the filed lists with them. For the same reason the loop
        // does not stop at the first match.
        source.liveJobs.push_back(candidate->getValueAttributeStr(fwk::dtype::JOB_ID_KEY));
        if (source.liveJobs.back() != jobId)
            continue;
        // The first match is used and further ones are merely counted. If the cast fails, job
        // stays null while matched is above 0, so the two failures get traces of their own below.
        if (matched++ == 0)
            job = dynamic_cast<fwk::dtype::JobComponent*>(candidate);
    }
    if (matched == 0) {
        env::Trace::traceErrorFormat("%s: failed to match identifier(%s) with jobs from the repository", NAME,
                                     jobId.c_str());
        return std::nullopt;
    }
    env::Trace::traceDebugFormat("%s: Repository search for %s returned %d objects.", NAME, jobId.c_str(),
                                 static_cast<int>(matched));
    if (job == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to cast repository job to JobComponent", NAME);
        return std::nullopt;
    }
    source.jobId = jobId;
    source.jobSystem = dynamic_cast<vxk::dtype::InternalController*>(job->getTopLevelSystem());
    if (source.jobSystem == nullptr) {
        env::Trace::traceErrorFormat("%s: job %s has no controller", NAME, jobId.c_str());
        return std::nullopt;
    }
    // The job leads to an InternalController, but the event source is made from a Controller
    // object. The SAS address joins the two: it is obtained through the controller's id and then
    // used to query for the Controller.
    std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(source.jobSystem->getControllerId());
    source.controller = sas;
    kit::ObjectList const controllers = base::controllersBySasAddress(sas);
    if (controllers->empty()) {
        env::Trace::traceErrorFormat("%s: failed to match controller with %s", NAME, sas.c_str());
        return std::nullopt;
    }
    env::Trace::traceDebugFormat(
        "%s: Repository search for %s returned %d objects                     (should NEVER be greater than 1).", NAME,
        sas.c_str(), static_cast<int>(controllers->size()));
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    if (controller == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to cast Controller", NAME);
        return std::nullopt;
    }
    source.events = LogUtilities::sourceOf(controller);
    if (source.events.system == nullptr) {
        env::Trace::traceDebugFormat("%s: unable to cast QuorvanHba object", NAME);
        return std::nullopt;
    }
    // A job without its start time cannot be described: the lookup's failure passes on.
    source.startTime = static_cast<std::uint32_t>(job->getValueAttributeInt(vxk::dtype::StorageJobComponent::KEY_START_TIME));
    return source;
}

// Must be called without m_CacheMutex. The events and clocks are read first and the lock is taken
// just to file the result, so that a slow read does not hold up clients walking other lists. Two
// requests may thus build a list for the same job at once; the one filed first is kept and
// returned to both.
std::shared_ptr<const logs::LogEventList> DiagnosticResultsLogProvider::createNewEventCache(const ResultsLogSource& source) {
    env::FunctionLogger fl("DiagnosticResultsLogProvider::createNewEventCache");
    auto list = cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::KEEP_CODE, [&]() {
        EventList const all = LogUtilities::getAllEvents(source.events);
        env::Trace::traceDebugFormat("%s: getAllEvents returned %d events", fl.name(), static_cast<int>(all.size()));
        // The window ends at the job controller's clock now (its status is not looked at).
        std::uint32_t end = 0;
        source.jobSystem->getFirmwareTimeSeconds(end);
        EventList records = windowOf(all, source.startTime, end);
        env::Trace::traceDebugFormat("%s: getEventWindow returned %d events", fl.name(), static_cast<int>(records.size()));

        // The identity record: the seconds since the job started, on the controller's clock
        // (unsigned: a clock set back gives the remainder modulo 2^32), stamped with a second reading.
        Event identity;
        // Sequence number 0 and the log settings code set this record apart from the events that
        // windowOf() selects, as that code is not among those written out in its selection by
        // number.
        identity.seqNum = 0;
        identity.code = LogUtilities::LOG_SETTINGS_EVENT_CODE;
        identity.locale = LogUtilities::LOG_SETTINGS_CATEGORY;
        identity.evtClass = 0;
        std::uint32_t now = 0;
        source.events.system->getFirmwareTimeSeconds(now);
        // With a start time of 1000, a clock at 1090 gives "90"; a clock set back to 990 gives
        // "4294967286".
        identity.description = env::System::unsignedLongLongToString(static_cast<std::uint32_t>(now - source.startTime));
        std::uint32_t stamp = 0;
        std::uint32_t const status = source.events.system->getFirmwareTimeSeconds(stamp);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s: Unable to obtain firmware time using controller %u with retVal %u",
                                         fl.name(), source.events.system->getControllerId(), status);
            // Set to 0 again so that nothing the failed call may have written gets into the
            // record. The list is still built, with an identity record stamped 0.
            stamp = 0;
        }
        identity.timeStamp = stamp;
        // In front, so it is record 0 of the log and the first event is record 1. It also keeps
        // the list from being empty when the window holds no event, which resultsLogFiguresOf()
        // and the first getRecord() of an iteration rely on.
        records.push_front(identity);
        env::Trace::traceDebugFormat("%s: Inserting identity record into list.  Size AFTER = %d", fl.name(),
                                     static_cast<int>(records.size()));
        // The list is const from here on. Iterations keep iterators into it and several requests
        // share it, so a record added or removed later would upset their positions and counts.
        return std::make_shared<const LogEventList>(source.jobId, records);
    });
    env::Lock lock(&m_CacheMutex);
    // Built by another request meanwhile: the list filed first is the job's while the job exists.
    auto const [filed, added] = m_EventCacheMap.emplace(source.jobId, CachedList{std::move(list), source.controller, 0});
    // Filings are numbered from a rising counter. If the source noted filedBefore = 4 and nothing
    // was filed since, this list gets 5, which marks it as newer than the source's copy of the
    // jobs.
    if (added)
        filed->second.filed = ++m_Filings;
    // The entry just filed or found survives this call, because sourceOf() put source.jobId among
    // the live jobs. The iterator filed therefore stays valid for the return below.
    dropListsOfJobsGone(source);
    // Returned from the map entry and not from the local variable, which was moved from above and
    // may not be the list that was kept.
    return filed->second.list;
}

// The caller must hold m_CacheMutex. Example with filedBefore = 4: a list with filing number 3
// whose job is not among the live ones is dropped; a list with number 5 stays even if its job is
// not among them, and a later build with a newer copy of the jobs decides on it.
void DiagnosticResultsLogProvider::dropListsOfJobsGone(const ResultsLogSource& source) {
    static char const* const NAME = "DiagnosticResultsLogProvider::dropListsOfJobsGone";
    // Sorted because binary_search needs it, and copied because the source is const.
    std::vector<std::string> live = source.liveJobs;
    std::sort(live.begin(), live.end());
    for (auto entry = m_EventCacheMap.begin(); entry != m_EventCacheMap.end();) {
        // A list filed after the source's copy may belong to a job made since: it stays.
        if (entry->second.filed > source.filedBefore || std::binary_search(live.begin(), live.end(), entry->first)) {
            ++entry;
            continue;
        }
        env::Trace::traceDebugFormat("%s: job %s is gone, dropping its list", NAME, entry->first.c_str());
        // The job's iterations go first, since each holds an iterator into the list about to be
        // released. A client that still uses such an identifier is then told that it was not
        // found.
        for (auto iteration = m_IteratorMap.begin(); iteration != m_IteratorMap.end();) {
            if (iteration->second.walk.getLogEventListId() == entry->first)
                iteration = m_IteratorMap.erase(iteration);
            else
                ++iteration;
        }
        entry = m_EventCacheMap.erase(entry);
    }
}

// Called with m_CacheMutex held and before the new iteration is added, so the one being opened
// cannot be among those dropped.
void DiagnosticResultsLogProvider::makeRoomForIteration(const std::string& controller) {
    logs::dropIterationsNamedLongestAgo(m_IteratorMap, controller, MAX_OPEN_ITERATIONS,
                                        "DiagnosticResultsLogProvider::makeRoomForIteration");
}

// The caller must hold m_CacheMutex for as long as it uses the pointer, because another request
// may erase the entry once the lock is free. Null means that the identifier is not open: never
// issued, cancelled, or dropped.
DiagnosticResultsLogProvider::OpenIteration* DiagnosticResultsLogProvider::useIteration(const std::string& identifier) {
    auto const found = m_IteratorMap.find(identifier);
    if (found == m_IteratorMap.end())
        return nullptr;
    // Each lookup counts as a use, even if the request then fails on an invalid move. The rising
    // counter orders iterations by last use without a clock, so equal times cannot occur.
    found->second.lastUse = ++m_Uses;
    return &found->second;
}

// An estimate of the memory in the two maps. Strings count with their capacity, what they have
// reserved, and not their length; the overhead of map nodes and of the allocator is left out. A
// list already dropped from the map but still held by a running request is not counted.
ResultsLogCacheSize DiagnosticResultsLogProvider::cacheSize() const {
    ResultsLogCacheSize size;
    env::Lock lock(&m_CacheMutex);
    for (auto const& [jobId, entry] : m_EventCacheMap) {
        ++size.lists;
        size.bytes += jobId.capacity() + entry.controller.capacity() + sizeof(LogEventList);
        for (auto record = entry.list->getListIteratorBegin(); record != entry.list->getListIteratorEnd(); ++record) {
            ++size.records;
            size.bytes += sizeof(Event) + record->description.capacity();
        }
    }
    for (auto const& [identifier, iteration] : m_IteratorMap) {
        ++size.iterations;
        size.bytes += sizeof(OpenIteration) + identifier.capacity() + iteration.controller.capacity() +
                      iteration.walk.getIterId().capacity() + iteration.walk.getLogEventListId().capacity();
    }
    return size;
}

// Keeps the order of the input and includes both bounds. With start 1000 and end 1600, an event of
// code 217 at 1000 or 1600 is taken, one of code 215 at 999 is not, and neither is one of another
// code at 1200. If end lies before start the window is empty.
logs::EventList DiagnosticResultsLogProvider::windowOf(const EventList& events, std::uint32_t start, std::uint32_t end) {
    static char const* const NAME = "DiagnosticResultsLogProvider::getEventWindow";
    EventList window;
    for (Event const& event : events) {
        bool const diagnostic = std::find(std::begin(RESULTS_WINDOW_CODES), std::end(RESULTS_WINDOW_CODES),
                                          event.code) != std::end(RESULTS_WINDOW_CODES);
        if (diagnostic && start <= event.timeStamp && event.timeStamp <= end) {
            env::Trace::traceDebugFormat("%s: adding event (%u) to WINDOW!!!", NAME, event.seqNum);
            window.push_back(event);
        }
    }
    return window;
}

// ---- methods ----

CimValue DiagnosticResultsLogProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                                     const cim::adap::CimPropertyMap& inArgs,
                                                     cim::adap::CimPropertyMap& outArgs) {
    static char const* const NAME = "DiagnosticResultsLogProvider::executeMethod";
    std::string const lower = cim::adap::toLowerAscii(methodName);
    env::Trace::traceDebugFormat("%s: methodName: %s", NAME, lower.c_str());
    // The test uses the lower-cased name, so clients may write a method name in any case. It comes
    // before the runner, so an unknown name is refused without its arguments being looked at.
    if (lower != METHOD_GETRECORD && lower != METHOD_POSITIONTOFIRST && lower != METHOD_POSITIONATRECORD &&
        lower != METHOD_CANCELITERATION) {
        env::Trace::traceErrorFormat("%s: method (%s) not supported ", NAME, lower.c_str());
        try {
            // Thrown and caught on the spot because resultsLogCaught() needs an exception in
            // handling. It does not return, so an unsupported method does not reach the runner
            // below.
            throw resultsLogFailure(NAME, cim::adap::CIM_STATUS_NOT_SUPPORTED, "method not supported", __LINE__);
        } catch (...) {
            resultsLogCaught(NAME);  // traced as every failure of the frame
        }
    }
    return RESULTS_LOG_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> DiagnosticResultsLogProvider::methodSignatures() const {
    return RESULTS_LOG_METHOD_RUNNER.signatures();
}

// Opens a new iteration on the log named by the object path and returns its identifier, which the
// other three methods expect. The job is taken from the path's Name key; the method has no input
// parameters.
CimValue DiagnosticResultsLogProvider::positionToFirstRecord(Call& call) {
    CimValue const key = call.target.getKey(PROPERTY_NAME);
    if (key.isNul()) {
        env::Trace::traceErrorFormat("%s: failed to resolve %s from %s", call.name, PROPERTY_NAME,
                                     call.target.toStr(false).c_str());
        throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER,
                                "Could not find Name key in object path", __LINE__);
    }
    std::string const jobId = key.getValue();
    env::Trace::traceDebugFormat("%s: jobIdentifier = %s", call.name, jobId.c_str());
    // Done before the lock is taken: the call locks m_CacheMutex itself and may have to read the
    // events from the card.
    std::shared_ptr<const LogEventList> const list = getEventCacheByInstanceId(jobId);
    std::string const wanted = jobId + "_" + env::System::getCurrentTimeDateTime();
    std::string identifier = wanted;
    {
        env::Lock lock(&m_CacheMutex);
        // The list must still be filed: one dropped meanwhile (its job gone) has no log to walk.
        auto const filed = list == nullptr ? m_EventCacheMap.end() : m_EventCacheMap.find(jobId);
        // Compares the list itself and not just the job number. The iterator created below points
        // into this list, so the entry has to hold the same one; if another was filed under the
        // number meanwhile, the request fails as well.
        if (filed == m_EventCacheMap.end() || filed->second.list != list) {
            env::Trace::traceErrorFormat("%s: failed to find or create %s in event cache", call.name, jobId.c_str());
            throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_FAILED,
                                    "Failed to find or obtain firmware events for log", __LINE__);
        }
        // Every client walks a position of its own: a second iteration opened on the job within
        // the same millisecond gets "_<n>" appended, n the first number no open iteration holds.
        for (unsigned int n = 1; m_IteratorMap.find(identifier) != m_IteratorMap.end(); ++n)
            identifier = wanted + "_" + std::to_string(n);
        // Comes after the identifier is chosen: dropping iterations only frees names, so the
        // chosen one stays unique. Room is made for the controller recorded with the list, which
        // is also stored in the new iteration.
        makeRoomForIteration(filed->second.controller);
        // Record number 0 and the iterator to the first record belong together, and each later
        // move changes both. The first record delivered is thus the identity record, not an event.
        m_IteratorMap.emplace(identifier, OpenIteration{LogIterator(identifier, jobId, 0, list->getListIteratorBegin()),
                                                        filed->second.controller, ++m_Uses});
    }
    env::Trace::traceDebugFormat("%s: jobIdentifier = %s", call.name, identifier.c_str());
    call.outArgs[PARAMETER_ITERID] = CimValue(identifier, cim::adap::STRING);
    return kit::returnCode(RETURN_SUCCESS);
}

// Moves an open iteration to a record number, or by a signed distance, and returns the number it
// then stands at. Failures here are exceptions, unlike in getRecord(), which answers with a return
// code.
CimValue DiagnosticResultsLogProvider::positionAtRecord(Call& call) {
    std::string identifier;
    std::string moveAbsolute;
    std::string recordNumber;
    for (auto const& [name, value] : call.inArgs) {
        // Tested before the name is looked at, so a NULL value is refused whichever parameter
        // carries it.
        if (value.isNul()) {
            env::Trace::traceErrorFormat("%s: failed to parse required parameter value of key: %s", call.name,
                                         name.c_str());
            throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "Could not parse NULL parameter",
                                    __LINE__);
        }
        if (name == PARAMETER_ITERID)
            identifier = value.getValue();
        else if (name == PARAMETER_MOVEABSOLUTE)
            moveAbsolute = resultsLogUpper(value);
        else if (name == PARAMETER_RECORDNUM)
            recordNumber = value.getValue();
        else
            env::Trace::traceErrorFormat("%s: unmatched parameter: %s", call.name, value.toStr(false).c_str());
    }
    // A missing parameter and one with an empty value look alike here and are refused alike.
    if (identifier.empty() || moveAbsolute.empty() || recordNumber.empty()) {
        env::Trace::traceErrorFormat("%s: failed to parse required parameter, iterid = %s,                 ismoveabs = %s, "
                                     "recordnum = %s",
                                     call.name, identifier.c_str(), moveAbsolute.c_str(), recordNumber.c_str());
        throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "Required parameter not found",
                                __LINE__);
    }
    // The number as a signed 32-bit value (a longer one is taken modulo 2^32).
    auto const n = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<unsigned long long>(env::System::stringToLongLong(recordNumber))));

    // Held to the end of the method: the iteration, its list and its position must not change
    // between the check of the move and the move itself.
    env::Lock lock(&m_CacheMutex);
    OpenIteration* const found = useIteration(identifier);
    if (found == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to find iteration identifier %s in map", call.name, identifier.c_str());
        throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "IterationIdentifier not found",
                                __LINE__);
    }
    LogIterator& iteration = found->walk;
    // Example for a relative move from record 3: n = -2 adds 4294967294, and the 32-bit sum is 1,
    // so the target is record 1. With n = -5 the sum read as a signed value is -2, which
    // isValidMove() refuses.
    std::uint32_t const current = iteration.getRecordNumber();
    // Relative moves add on 32 bits: one that wraps lands below 0 and is refused.
    std::int32_t const target = resultsLogFlag(moveAbsolute)
                                    ? n
                                    : static_cast<std::int32_t>(current + static_cast<std::uint32_t>(n));
    // Checked before anything is changed, so after a refused move the iteration stands where it
    // was. It also keeps std::advance below within the list.
    if (!isValidMove(&iteration, target)) {
        env::Trace::traceErrorFormat("%s: invalid move to entry (%d) requested", call.name, target);
        throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "Invalid move requested", __LINE__);
    }
    // Computed in 64 bits with a sign, since a subtraction of unsigned values could not give a
    // backward distance: from record 3 to record 1 it is -2.
    long long const diff = static_cast<long long>(target) - current;
    env::Trace::traceDebugFormat("%s: Curr = %u, New = %u, diff = %d", call.name, current,
                                 static_cast<std::uint32_t>(target), static_cast<int>(diff));
    // The number and the iterator must move together. isValidMove() checks the number alone, so if
    // the two drifted apart a later move could pass the check and still leave the list.
    iteration.setRecordNumber(static_cast<std::uint32_t>(target));
    std::advance(iteration.position(), diff);
    call.outArgs[PARAMETER_ITERID] = CimValue(identifier, cim::adap::STRING);
    call.outArgs[PARAMETER_RECORDNUM] = CimValue(std::to_string(target), cim::adap::SINT64);
    return kit::returnCode(RETURN_SUCCESS);
}

// Delivers the current record and, if asked, moves on by one. Problems with the parameters, the
// identifier or the move give RETURN_FAILED, with no output parameters set.
CimValue DiagnosticResultsLogProvider::getRecord(Call& call) {
    std::string identifier;
    std::string positionToNext;
    for (auto const& [name, value] : call.inArgs) {
        if (value.isNul()) {
            // A NULL value is skipped and not raised: its variable stays empty, and the test after
            // the loop answers for it.
            env::Trace::traceDebugFormat("%s: NULL value for key: %s", call.name, name.c_str());
            continue;
        }
        if (name == PARAMETER_ITERID)
            identifier = value.getValue();
        else if (name == PARAMETER_POSITION_TO_NEXT)
            positionToNext = resultsLogUpper(value);
        else
            env::Trace::traceErrorFormat("%s: unmatched parameter: %s", call.name, value.toStr(false).c_str());
    }
    if (positionToNext.empty() || identifier.empty()) {
        env::Trace::traceErrorFormat("%s: failed to parse required parameter", call.name);
        return kit::returnCode(RETURN_FAILED);
    }
    env::Lock lock(&m_CacheMutex);
    OpenIteration* const found = useIteration(identifier);
    if (found == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to find iteration identifier %s in map", call.name, identifier.c_str());
        return kit::returnCode(RETURN_FAILED);
    }
    LogIterator& iteration = found->walk;
    // Read before any move, because the RecordNumber returned belongs to the record delivered and
    // not to the one the iteration stands at afterwards.
    std::uint32_t const current = iteration.getRecordNumber();
    // The position can be read without a test: it starts at the first record of a list that is not
    // empty, and each move is checked against the list's size beforehand.
    std::string const text = recordText(*iteration.position());
    env::Trace::traceDebugFormat("%s: Obtained record: %s", call.name, text.c_str());
    if (resultsLogFlag(positionToNext)) {
        long long const next = static_cast<long long>(current) + 1;
        // With 3 records and the iteration at number 2, next is 3 and the move is refused: the
        // client gets RETURN_FAILED without the record, and the position stays. The last record is
        // delivered when PositionToNext is "FALSE".
        if (!isValidMove(&iteration, next)) {
            env::Trace::traceErrorFormat("%s: invalid move to entry (%d) requested", call.name, static_cast<int>(next));
            return kit::returnCode(RETURN_FAILED);
        }
        ++iteration.position();
        iteration.setRecordNumber(static_cast<std::uint32_t>(next));
    }
    std::vector<std::string> bytes;
    // RecordData is an array of UINT8, so the text is handed over one character per element.
    CimValue::addStringToVectorByChar(bytes, text);
    call.outArgs[PARAMETER_ITERID] = CimValue(identifier, cim::adap::STRING);
    call.outArgs[PARAMETER_RECORDDATA] = CimValue(bytes, cim::adap::UINT8);
    call.outArgs[PARAMETER_RECORDNUM] = CimValue(std::to_string(current), cim::adap::SINT64);
    return kit::returnCode(RETURN_SUCCESS);
}

// Closes one iteration. Others on the same job go on, since each has an entry of its own.
CimValue DiagnosticResultsLogProvider::cancelIteration(Call& call) {
    auto const given = call.inArgs.find(PARAMETER_ITERID);
    if (given == call.inArgs.end()) {
        env::Trace::traceErrorFormat("%s: IterationIdentifier not found in parameters", call.name);
        throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER,
                                "IterationIdentifier not found in parameters", __LINE__);
    }
    if (given->second.isNul()) {
        env::Trace::traceErrorFormat("%s: IterationIdentifier not found", call.name);
        throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "IterationIdentifier value is NULL",
                                __LINE__);
    }
    std::string const identifier = given->second.getValue();
    env::Lock lock(&m_CacheMutex);
    // Looks in the map directly and not through useIteration(), because the entry is erased and
    // its last use no longer matters. Cancelling the same identifier a second time fails.
    auto const found = m_IteratorMap.find(identifier);
    if (found == m_IteratorMap.end()) {
        env::Trace::traceErrorFormat("%s: failed to find iteration identifier %s in map", call.name, identifier.c_str());
        throw resultsLogFailure(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER,
                                "IterationIdentifier not found internally", __LINE__);
    }
    // The job's list stays cached while the job exists.
    m_IteratorMap.erase(found);
    return kit::returnCode(RETURN_SUCCESS);
}

// The caller must hold m_CacheMutex, as cached() requires. With 4 records the numbers 0 to 3 are
// valid. The parameter is 64 bits wide so that a negative target and the successor of the largest
// 32-bit number both arrive unchanged.
bool DiagnosticResultsLogProvider::isValidMove(const LogIterator* iteration, long long recordNumber) const {
    static char const* const NAME = "DiagnosticResultsLogProvider::isValidMove";
    if (iteration == nullptr) {
        env::Trace::traceErrorFormat("%s: NULL DiagIter pointer passed in", NAME);
        return false;
    }
    if (recordNumber < 0) {
        env::Trace::traceErrorFormat("%s:record number is negative (%d)", NAME, static_cast<int>(recordNumber));
        return false;
    }
    // The size comes from the list filed under the job's number. This is the list the iteration
    // walks, because a job's iterations are erased together with its list.
    const LogEventList* list = cached(iteration->getLogEventListId());
    if (list == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to locate %s in m_EventCacheMap", NAME,
                                     iteration->getLogEventListId().c_str());
        return false;
    }
    auto const size = static_cast<long long>(list->getEventListSize());
    if (recordNumber >= size) {
        env::Trace::traceErrorFormat("%s: record number exceed maximum. size = %d, new = %d", NAME, static_cast<int>(size),
                                     static_cast<int>(recordNumber));
        return false;
    }
    return true;
}

// Six fields with a delimiter between them: sequence number, time, code, class, locale and
// description. The numbers are decimal, so code 217 appears as "217". Nothing is escaped; the free
// text comes last, so a delimiter inside it does not shift the fields before it. Clients split the
// text by this order, so a new field would change what they read.
std::string DiagnosticResultsLogProvider::recordText(const Event& event) {
    return std::to_string(event.seqNum) + DELIMITER_STRING +
           vxk::dtype::InternalController::convertFirmwareTimeToDateTime(event.timeStamp) + DELIMITER_STRING +
           std::to_string(event.code) + DELIMITER_STRING + LogUtilities::getClassStringFromEvent(event) +
           DELIMITER_STRING + LogUtilities::getLocaleStringFromEvent(event) + DELIMITER_STRING + event.description;
}

} // namespace cim::prov::smi13::dod::diagnostics
