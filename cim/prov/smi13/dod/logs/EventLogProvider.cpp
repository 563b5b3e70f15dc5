#include "cim/prov/smi13/dod/logs/EventLogProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/LocalizedStrings.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace cim::prov::smi13::dod::logs {

namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimValue;

env::Mutex& EventLogProvider::m_LogMutex = env::lastingObject<env::Mutex>(env::LockRank::EVENT_LOG_METHODS);
env::Mutex& EventLogProvider::m_Mutex = env::lastingObject<env::Mutex>(env::LockRank::EVENT_LOG_COUNTER);
std::uint32_t EventLogProvider::m_COUNT = 0;

namespace {

// What precedes the SAS address in the Name key; text before it is ignored. A literal: the shared
// constants are built in other sources, possibly after this row.
const char EVENT_LOG_MARKER[] = "QVK_EventLog_";

const kit::KeyCodec EVENT_LOG_KEY{"Name", kit::KeyForm::AFTER_MARKER, EVENT_LOG_MARKER,
                                  {"unable to find identifier in object path", env::TRACE_ERROR, kit::EMPTY_LIST, kit::WITHOUT_PATH,
                                   
                                   kit::AbsentKey::REFUSED}};

kit::Value eventLogElementName(const EventLogView& v) {
    return familyText(v.family, "Quorvan Event Log", "InitiatorTargetController Event Log", "IntegratedRAID Event Log");
}

// The controller line's caption is the message catalogue's entry.
kit::Value eventLogCaption(const EventLogView& v) {
    if (v.family == LogFamily::CONTROLLER_LINE)
        return env::i18n::LocalizedStrings::getString("EVENTLOG_PROPERTY_CAPTION");
    return familyText(v.family, "", "Eventlog for the InitiatorTarget PCI card",
                      "Eventlog for the IntegratedRAID PCI RAID card");
}

// The log figures exist only when the newest record came back.
kit::Value eventLogFigure(const EventLogView& v, std::uint32_t value) {
    return v.newestTime ? std::to_string(value) : std::string("0");
}

// clang-format off
const kit::PropertyRow<EventLogView> EVENT_LOG_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_EventLog")},
    {"Name",              cim::adap::STRING, [](const EventLogView& v) -> kit::Value { return EVENT_LOG_KEY.format(v.sas); }},
};
// Capabilities: moves backwards (4), can be cleared (6), ordinal record moves (7), records of
// variable length (8). OverwritePolicy 2: wraps when full. CharacterSet 2: ASCII.
const kit::PropertyRow<EventLogView> EVENT_LOG_PROPERTIES[] = {
    {"CharacterSet",           cim::adap::UINT16,   kit::constant("2")},
    {"IsFrozen",               cim::adap::BOOLEAN,  kit::constant(cim::adap::BOOLEAN_FALSE)},
    {"OverwritePolicy",        cim::adap::UINT16,   kit::constant("2")},
    {"SizeOfRecordHeader",     cim::adap::UINT64,   kit::constant("0")},
    {"MaxRecordSize",          cim::adap::UINT64,   kit::constant("256")},
    {"SizeOfHeader",           cim::adap::UINT64,   kit::constant("0")},
    {"MaxLogSize",             cim::adap::UINT64,   kit::constant("12800000")},
    {"Capabilities",           cim::adap::UINT16,   kit::constantList({"4", "6", "7", "8"})},
    {"MaxNumberOfRecords",     cim::adap::UINT64,   kit::constant("0")},
    {"ElementName",            cim::adap::STRING,   eventLogElementName},
    {"Caption",                cim::adap::STRING,   eventLogCaption},
    {"SystemName",             cim::adap::STRING,   [](const EventLogView& v) -> kit::Value { return v.sas; }},
    {"RecordLastChanged",      cim::adap::UINT64,   [](const EventLogView& v) { return eventLogFigure(v, v.newest); }},
    {"TimeOfLastChange",       cim::adap::DATETIME, [](const EventLogView& v) -> kit::Value {
         if (!v.newestTime)
             return {};
         return vxk::dtype::InternalController::convertFirmwareTimeToDateTime(*v.newestTime); }},
    // 4: the log was cleared (the newest record is the clear's), 1: a record was added.
    {"LastChange",             cim::adap::UINT16,   [](const EventLogView& v) -> kit::Value {
         if (!v.newestTime)
             return {};
         return v.newest == v.clear ? "4" : "1"; }},
    {"CurrentNumberOfRecords", cim::adap::UINT64,   [](const EventLogView& v) { return eventLogFigure(v, v.count); }},
};
// clang-format on

const kit::ClassRows<EventLogView> EVENT_LOG_ROWS{"EventLogProvider", "EventLog", EVENT_LOG_KEY,
                                                  kit::rows(EVENT_LOG_KEYS), kit::rows(EVENT_LOG_PROPERTIES)};

// Every method and the frame: every failure raised as a CimException, each traced as a caught
// QelaException (a CimException is one).
constexpr kit::FailurePolicy EVENT_LOG_POLICY = kit::RAISE_QELA_AS_CIM;

// What each method takes. PositionAtRecord reads every parameter by its own rule (a NULL one fails
// with CIM status 4, a missing one takes its default); the others answer "5" for a parameter they
// cannot read.
// clang-format off
const kit::ParameterRow POSITION_AT_ARGUMENTS[] = {
    {"IterationIdentifier", cim::adap::STRING,  kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"MoveAbsolute",        cim::adap::BOOLEAN, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"RecordNumber",        cim::adap::SINT64,  kit::Shape::ONE, kit::Presence::OPTIONAL},
};
const kit::ParameterRow GET_RECORD_ARGUMENTS[] = {
    {"IterationIdentifier", cim::adap::STRING,  kit::Shape::ONE, kit::Presence::REQUIRED},
    {"PositionToNext",      cim::adap::BOOLEAN, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
const kit::ParameterRow GET_RECORDS_ARGUMENTS[] = {
    {"PositionOfRecord",   cim::adap::UINT32, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"NumberOfRecords",    cim::adap::UINT32, kit::Shape::ONE, kit::Presence::REQUIRED},
    {"IterationDirection", cim::adap::UINT16, kit::Shape::ONE, kit::Presence::REQUIRED},
};
const kit::ParameterRow CANCEL_ARGUMENTS[] = {
    {"IterationIdentifier", cim::adap::STRING, kit::Shape::ONE, kit::Presence::REQUIRED},
};
using EventLogRow = kit::MethodRow<EventLogProvider, cim::adap::CimObjectPath>;
const EventLogRow EVENT_LOG_METHODS[] = {
    {"positiontofirstrecord", "EventLogProvider::positionToFirstRecord", EVENT_LOG_POLICY, &EventLogProvider::positionToFirstRecord,
     kit::noArguments()},
    {"positionatrecord",      "EventLogProvider::positionAtRecord",      EVENT_LOG_POLICY, &EventLogProvider::positionAtRecord,
     kit::arguments(POSITION_AT_ARGUMENTS, kit::answering("5"))},
    {"getrecord",             "EventLogProvider::getRecord",             EVENT_LOG_POLICY, &EventLogProvider::getRecord,
     kit::arguments(GET_RECORD_ARGUMENTS, kit::answering("5"))},
    {"getrecords",            "EventLogProvider::GetRecords",            EVENT_LOG_POLICY, &EventLogProvider::getRecords,
     kit::arguments(GET_RECORDS_ARGUMENTS, kit::answering("5"))},
    {"getallrecords",         "EventLogProvider::GetAllRecords",         EVENT_LOG_POLICY, &EventLogProvider::GetAllRecords,
     kit::noArguments()},
    {"getrecordssummary",     "EventLogProvider::GetRecordsSummary",     EVENT_LOG_POLICY, &EventLogProvider::getRecordsSummary,
     kit::noArguments()},
    {"canceliteration",       "EventLogProvider::cancelIteration",       EVENT_LOG_POLICY, &EventLogProvider::cancelIteration,
     kit::arguments(CANCEL_ARGUMENTS, kit::answering("5"))},
    {"clearlog",              "EventLogProvider::clearLog",              EVENT_LOG_POLICY, &EventLogProvider::clearLog,
     kit::noArguments()},
};
// clang-format on
const kit::PathFrameRows EVENT_LOG_FRAME{"EventLogProvider::executeMethod", nullptr, EventLogProvider::RETURN_NOT_SUPPORTED,
                                         EVENT_LOG_POLICY};
const kit::PathMethodFrame<EventLogProvider> EVENT_LOG_METHOD_RUNNER{EVENT_LOG_FRAME, kit::rows(EVENT_LOG_METHODS)};

CimValue summaryNumber(std::uint32_t value) { return CimValue(std::to_string(value), cim::adap::UINT32); }

// A boolean input as the record-log methods read it: false only for the text "FALSE" in any case.
bool recordLogFlag(const CimValue& value) { return cim::adap::toLowerAscii(value.getValue()) != "false"; }

// An IterationIdentifier's two parts: the iteration id before its last "_", the record number
// after it. Nothing without a "_".
std::optional<std::pair<std::string, std::uint32_t>> splitIterationIdentifier(const std::string& identifier) {
    std::string::size_type const at = identifier.rfind('_');
    if (at == std::string::npos)
        return std::nullopt;
    return std::make_pair(identifier.substr(0, at), env::System::stringToUnsignedInt(identifier.substr(at + 1)));
}

// The identifier `given` moved to record `record`: its part before the last "_", "_", the number.
std::string movedIterationIdentifier(const std::string& given, long long record) {
    std::string::size_type const at = given.rfind('_');
    return given.substr(0, at) + UNDERSCORE + std::to_string(record);
}

// The six labelled fields of an event, each value normalised, each followed by ";".
std::string labelledEventText(const Event& event) {
    std::string text;
    auto field = [&text](const char* label, std::string value) {
        text += label;
        text += EventLogProvider::normalize(std::move(value));
        text += EventLogProvider::DELIMITER_STRING;
    };
    field("Seq No : ", std::to_string(event.seqNum));
    field("TIME : ", vxk::dtype::InternalController::getDateFromFirmwareTime(event.timeStamp));
    field("CODE : ", std::to_string(event.code));
    field("CLASS : ", LogUtilities::getClassStringFromEvent(event));
    field("LOCALE : ", LogUtilities::getLocaleStringFromEvent(event));
    field("DESCRIPTION : ", event.description);
    return text;
}

} // namespace

EventLogProvider::EventLogProvider(cim::prov::ProviderFacade* facade) : RowProvider(facade, EVENT_LOG_ROWS) {}

EventLogProvider::~EventLogProvider() = default;

// ---- instances ----

kit::ObjectList EventLogProvider::all() { return base::allControllers(); }

kit::ObjectList EventLogProvider::byKey(const kit::ParsedKey& key) {
    env::Trace::traceDebugFormat("EventLogProvider::getMappedObjectList: Controller SAS addr: %s", key.head.c_str());
    return base::controllersBySasAddress(key.head);
}

EventLogView EventLogProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    static char const* const NAME = "EventLogProvider::populateNonKeyAttributes";
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
    if (controller == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to cast repository object to controller", NAME);
        throw CimException(NAME, cim::adap::CIM_STATUS_INVALID_PARAMETER, "Unable to cast Controller object", __LINE__,
                           __FILE__);
    }
    EventLogView view;
    view.sas = controller->getValueAttributeStr(vxk::dtype::ctrlattr::SAS_ADDRESS);
    view.controller = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    if (view.controller != nullptr) {
        if (view.controller->isQVController())
            view.family = LogFamily::CONTROLLER_LINE;
        else if (view.controller->isITCtrlTLS())
            view.family = LogFamily::INITIATOR_TARGET;
    }
    return view;
}

void EventLogProvider::readCard(EventLogView& view) {
    env::FunctionLogger fl("EventLogProvider::populateNonKeyAttributes");
    if (view.controller == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to cast repository object to icObj", fl.name());
        throw CimException(fl.name(), cim::adap::CIM_STATUS_INVALID_PARAMETER, "Unable to cast icObj object", __LINE__,
                           __FILE__);
    }
    // Three reads, their statuses not examined: a failed read leaves zeros or no record.
    vxk::dtype::InternalController::_FW_EVT_LOG_INFO raw{};
    view.controller->getEventSequenceInformation(raw);
    _QV_EVT_LOG_INFO sequence{};
    std::memcpy(&sequence, raw.bytes, sizeof sequence);
    EventList newest;
    view.controller->getEventDetails(newest, sequence.newestSeqNum, 1);
    std::uint32_t count = 0;
    _QV_EVT_LOG_INFO scratch{};
    view.controller->getEventCount(count, scratch);
    if (newest.empty()) {
        env::Trace::traceDebugFormat("%s: event List is NULL", fl.name());
        return;
    }
    view.newest = sequence.newestSeqNum;
    view.clear = sequence.clearSeqNum;
    view.count = count;
    view.newestTime = newest.front().timeStamp;
}

// ---- methods ----

CimValue EventLogProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                         const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) {
    env::Trace::traceDebugFormat("%s: methodName: %s", "EventLogProvider::executeMethod",
                                 cim::adap::toLowerAscii(methodName).c_str());
    env::Lock lock(&m_LogMutex);
    return EVENT_LOG_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> EventLogProvider::methodSignatures() const {
    return EVENT_LOG_METHOD_RUNNER.signatures();
}

EventLogProvider::Target EventLogProvider::lookUp(const Call& call, bool traceKey) {
    std::optional<kit::ParsedKey> key = EVENT_LOG_KEY.parse(call.target, call.name);
    if (!key) {
        env::Trace::traceErrorFormat("%s: can't parse the controller's SAS address from object path", call.name);
        throw CimException(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER,
                           "Failed to parse the controller's SAS address from object path", __LINE__, __FILE__);
    }
    if (traceKey)
        env::Trace::traceDebugFormat("%s: Controller SAS address = %s", call.name, key->head.c_str());
    fwk::rep::RepositoryReadLock hold;
    kit::ObjectList const found = base::controllersBySasAddress(key->head);
    if (found->empty()) {
        env::Trace::traceErrorFormat("%s: failed to match controller with %s", call.name, key->head.c_str());
        throw CimException(call.name, cim::adap::CIM_STATUS_FAILED, "Failed to find controller in repository", __LINE__,
                           __FILE__);
    }
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
    if (controller == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to cast Controller", call.name);
        throw CimException(call.name, cim::adap::CIM_STATUS_FAILED, "NULL controller in repository list", __LINE__,
                           __FILE__);
    }
    return Target{key->head, LogUtilities::sourceOf(controller)};
}

CimValue EventLogProvider::positionToFirstRecord(Call& call) {
    Target const target = lookUp(call, true);
    EventList events = LogUtilities::getAllEvents(target.source);
    if (events.empty()) {
        env::Trace::traceDebugFormat("%s: unable to get FW events for controller %s", call.name, target.key.c_str());
        return kit::returnCode(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s: getAllEvents returned %u events", call.name,
                                 static_cast<unsigned int>(events.size()));
    // The snapshot id carries the iteration number as well as the time, so that two snapshots
    // taken within one millisecond never share an id (an iterator finds its snapshot by it).
    std::string const number = getNextNum();
    std::string const jobId = target.key + UNDERSCORE + env::System::getCurrentTimeDateTime() + UNDERSCORE + number;
    std::string const iterId = target.key + UNDERSCORE + number;
    makeRoomForIteration(target.key);
    OpenIteration opened;
    opened.records = std::make_shared<const LogEventList>(jobId, events);
    opened.walk = LogIterator(iterId, jobId, 1, opened.records->getListIteratorBegin());
    opened.controller = target.key;
    opened.lastUse = ++m_Uses;
    open(std::move(opened));
    call.outArgs[ITERATION_IDENTIFIER] = CimValue(iterId + UNDERSCORE + "1", cim::adap::STRING);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue EventLogProvider::positionAtRecord(Call& call) {
    std::string identifier;
    bool moveAbsolute = true;
    long long recordNumber = 1;
    for (auto const& [name, value] : call.inArgs) {
        if (value.isNul()) {
            env::Trace::traceErrorFormat("%s: failed to parse required parameter value of key: %s", call.name,
                                         name.c_str());
            throw CimException(call.name, cim::adap::CIM_STATUS_INVALID_PARAMETER, "Could not parse NULL parameter",
                               __LINE__, __FILE__);
        }
        if (name == ITERATION_IDENTIFIER)
            identifier = value.getValue();
        else if (name == MOVE_ABSOLUTE)
            moveAbsolute = recordLogFlag(value);
        else if (name == RECORD_NUMBER)
            recordNumber = env::System::stringToLongLong(value.getValue());
        else
            env::Trace::traceErrorFormat("%s: unmatched parameter: %s", call.name, value.toStr(false).c_str());
    }
    env::Trace::traceDebugFormat("%s: iterId: %s moveAbsolute: %d recordNumber %lld", call.name, identifier.c_str(),
                                 moveAbsolute ? 1 : 0, recordNumber);
    OpenIteration* const iteration = iterationNamed(identifier);
    if (iteration == nullptr) {
        env::Trace::traceDebugFormat("%s: matching iterIdent not found", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    if (recordNumber <= 0) {
        env::Trace::traceDebugFormat("%s: Negative or Zero record number", call.name);
        return kit::returnCode(RETURN_POSITION_BEFORE_START);
    }
    LogIterator& iterator = iteration->walk;
    long long const current = iterator.getRecordNumber();
    // A relative move so far that the sum leaves 64 bits is past any snapshot's end.
    long long target = recordNumber;
    if (!moveAbsolute)
        target = recordNumber > std::numeric_limits<long long>::max() - current ? std::numeric_limits<long long>::max()
                                                                              : current + recordNumber;
    if (!isValidMove(&iterator, target)) {
        env::Trace::traceErrorFormat("%s: invalid move to entry (%lld) requested", call.name, target);
        return kit::returnCode(RETURN_POSITION_AFTER_END);
    }
    long long const step = target - current;
    iterator.setRecordNumber(static_cast<std::uint32_t>(target));
    std::advance(iterator.position(), step);
    env::Trace::traceDebugFormat("%s: Curr = %u, New = %u, diff = %lld", call.name, iterator.getRecordNumber(),
                                 static_cast<unsigned int>(target), step);
    call.outArgs[ITERATION_IDENTIFIER] = CimValue(movedIterationIdentifier(identifier, target), cim::adap::STRING);
    call.outArgs[RECORD_NUMBER] = CimValue(std::to_string(target), cim::adap::SINT64);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue EventLogProvider::getRecord(Call& call) {
    std::string identifier;
    bool positionToNext = false;
    for (auto const& [name, value] : call.inArgs) {
        if (value.isNul()) {
            env::Trace::traceErrorFormat("%s: NULL value for parameter: %s", call.name, name.c_str());
            continue;
        }
        if (name == ITERATION_IDENTIFIER)
            identifier = value.getValue();
        else if (name == POSITION_TO_NEXT)
            positionToNext = recordLogFlag(value);
        else
            env::Trace::traceErrorFormat("%s: unmatched parameter: %s", call.name, name.c_str());
    }
    env::Trace::traceDebugFormat("%s: iterId: %s positionToNext: %d", call.name, identifier.c_str(),
                                 positionToNext ? 1 : 0);
    OpenIteration* const iteration = iterationNamed(identifier);
    if (iteration == nullptr) {
        env::Trace::traceErrorFormat("%s: matching iterIdent not found", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    LogIterator& iterator = iteration->walk;
    std::uint32_t const current = iterator.getRecordNumber();
    // The iterations are filed by their ids, which stand for their place among them.
    env::Trace::traceDebugFormat("%s: iterIndex: %s recordNumber: %u", call.name, iterator.getIterId().c_str(), current);
    call.outArgs[RECORD_NUMBER] = CimValue(std::to_string(current), cim::adap::UINT64);

    std::string const text = recordText(*iterator.position());
    env::Trace::traceDebugFormat("%s: event data: %s", call.name, text.c_str());
    std::vector<std::string> bytes;
    CimValue::addStringToVectorByChar(bytes, text);
    call.outArgs[RECORD_DATA] = CimValue(bytes, cim::adap::UINT8);

    if (!positionToNext) {
        call.outArgs[ITERATION_IDENTIFIER] = CimValue(identifier, cim::adap::STRING);
        return kit::returnCode(RETURN_SUCCESS);
    }
    long long const next = static_cast<long long>(current) + 1;
    if (!isValidMove(&iterator, next)) {
        env::Trace::traceErrorFormat("%s: invalid move to entry (%u) requested", call.name,
                                     static_cast<unsigned int>(next));
        return kit::returnCode(RETURN_POSITION_AFTER_END);
    }
    ++iterator.position();
    iterator.setRecordNumber(static_cast<std::uint32_t>(next));
    call.outArgs[ITERATION_IDENTIFIER] = CimValue(movedIterationIdentifier(identifier, next), cim::adap::STRING);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue EventLogProvider::cancelIteration(Call& call) {
    auto const given = call.inArgs.find(ITERATION_IDENTIFIER);
    std::string const identifier = given != call.inArgs.end() ? given->second.getValue() : std::string();
    env::Trace::traceDebugFormat("%s: iterId: %s", call.name, identifier.c_str());
    OpenIteration* const iteration = iterationNamed(identifier);
    if (iteration == nullptr) {
        env::Trace::traceDebugFormat("%s: cannot find iteration identifier", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    std::string const snapshot = iteration->walk.getLogEventListId();
    m_Iterations.erase(iteration->walk.getIterId());
    env::Trace::traceDebugFormat("%s: deleted object", call.name);
    releaseSnapshot(snapshot, call.name);
    env::Trace::traceInfo("Leaving EventLogProvider::cancelIteration", "", env::INTERNAL);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue EventLogProvider::GetAllRecords(Call& call) {
    Target const target = lookUp(call, true);
    EventList const events = LogUtilities::getAllEvents(target.source);
    CimValue logs;  // null when there is no event
    for (Event const& event : events) {
        env::Trace::traceDebugFormat("%s: Seq no :%u", call.name, event.seqNum);
        logs.addValue(labelledEventText(event), cim::adap::STRING);
    }
    call.outArgs[EVENT_LOGS_STRING] = logs;
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue EventLogProvider::getRecords(Call& call) {
    std::int32_t position = -1;
    auto const positionArg = call.inArgs.find(POSITION_OF_RECORD);
    if (positionArg == call.inArgs.end())
        env::Trace::traceErrorFormat("%s -  inputparameter \"PositionOfRecord\" is null", call.name);
    else if (positionArg->second.isNul())
        env::Trace::traceErrorFormat("%s -  positionOfRecord is NULL", call.name);
    else
        position = env::System::stringToInt(positionArg->second.getValue());
    env::Trace::traceErrorFormat("%s -  PositionOfRecord is %d", call.name, position);

    auto const countArg = call.inArgs.find(NUMBER_OF_RECORDS);
    if (countArg == call.inArgs.end()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"numberOfRecords\" is not found", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    if (countArg->second.isNul()) {
        env::Trace::traceErrorFormat("%s -  numberOfRecords is NULL", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    int const count = env::System::stringToInt(countArg->second.getValue());
    env::Trace::traceErrorFormat("%s -  numberOfRecords is %d", call.name, count);

    auto const directionArg = call.inArgs.find(ITERATION_DIRECTION);
    if (directionArg == call.inArgs.end()) {
        env::Trace::traceErrorFormat("%s -  inputparameter \"IterationDirection\" is not found", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    if (directionArg->second.isNul()) {
        env::Trace::traceErrorFormat("%s -  IterationDirection is NULL", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    auto const direction =
        static_cast<std::uint16_t>(env::System::stringToUnsignedInt(directionArg->second.getValue()) & 0xFFFFu);
    env::Trace::traceErrorFormat("%s -  IterationDirection is %d", call.name, direction);

    Target const target = lookUp(call, true);
    EventList const events =
        LogUtilities::getEvents(target.source, static_cast<std::uint32_t>(count), direction, position);
    env::Trace::traceErrorFormat("%s: pEvtList->size() %d", call.name, static_cast<int>(events.size()));
    if (events.empty()) {
        env::Trace::traceErrorFormat("%s: No record found", call.name);
        return kit::returnCode(RETURN_SUCCESS);
    }
    CimValue logs;
    std::uint32_t last = 0;
    auto emit = [&](const Event& event) {
        logs.addValue(parseEventLogInfo(event), cim::adap::STRING);
        last = event.seqNum;
    };
    if (direction == 1) {
        env::Trace::traceErrorFormat("%s: newer to older records", call.name);
        std::for_each(events.rbegin(), events.rend(), emit);
    } else {
        env::Trace::traceErrorFormat("%s: older to newer records", call.name);
        std::for_each(events.begin(), events.end(), emit);
    }
    std::string const lastText = std::to_string(last);
    env::Trace::traceErrorFormat("%s: positionOfRecord %u", call.name, last);
    env::Trace::traceErrorFormat("%s: positionOfRecordStr %s", call.name, lastText.c_str());
    call.outArgs[EVENT_LOGS_STRING] = logs;
    call.outArgs[POSITION_OF_RECORD] = CimValue(lastText, cim::adap::UINT32);
    env::Trace::traceErrorFormat("%s: return success", call.name);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue EventLogProvider::getRecordsSummary(Call& call) {
    if (!call.inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", call.name);
        return kit::returnCode(RETURN_INVALIDPARAMETER);
    }
    Target const target = lookUp(call, true);
    if (target.source.system == nullptr) {
        env::Trace::traceErrorFormat("%s: failed to cast to icObj", call.name);
        throw CimException(call.name, cim::adap::CIM_STATUS_FAILED, "failed to cast to icObj", __LINE__, __FILE__);
    }
    std::uint32_t eventCount = 0;
    _QV_EVT_LOG_INFO info{};
    target.source.system->getEventCount(eventCount, info);  // a failed read answers what it left
    env::Trace::traceErrorFormat("%s:  oldestSeqNum: %u", call.name, info.oldestSeqNum);
    env::Trace::traceErrorFormat("%s:  newestSeqNum: %u", call.name, info.newestSeqNum);
    env::Trace::traceErrorFormat("%s:  bootSeqNum: %u", call.name, info.bootSeqNum);
    env::Trace::traceErrorFormat("%s:  clearSeqNum: %u", call.name, info.clearSeqNum);
    env::Trace::traceErrorFormat("%s:  shutdownSeqNum: %u", call.name, info.shutdownSeqNum);
    env::Trace::traceErrorFormat("%s:  eventCount: %u", call.name, eventCount);
    std::uint32_t const total = info.newestSeqNum - info.bootSeqNum + 1;  // events since the boot, mod 2^32
    env::Trace::traceErrorFormat("%s:  totalEventCount: %u", call.name, total);
    call.outArgs["OldestSequenceNumber"] = summaryNumber(info.oldestSeqNum);
    call.outArgs["NewestSequenceNumber"] = summaryNumber(info.newestSeqNum);
    call.outArgs["BootSequenceNumber"] = summaryNumber(info.bootSeqNum);
    call.outArgs["ClearSequenceNumber"] = summaryNumber(info.clearSeqNum);
    call.outArgs["ShutDownSequenceNumber"] = summaryNumber(info.shutdownSeqNum);
    call.outArgs["EventCount"] = summaryNumber(eventCount);
    call.outArgs["TotalEventCount"] = summaryNumber(total);
    env::Trace::traceErrorFormat("%s: return success", call.name);
    return kit::returnCode(RETURN_SUCCESS);
}

CimValue EventLogProvider::clearLog(Call& call) {
    Target const target = lookUp(call, false);
    QVK_VERIFY(target.source.system != nullptr, call.name, "icObj object is null");
    if (target.source.system->clearLog() != 0) {
        env::Trace::traceDebugFormat(" %s- clearLog failed", call.name);
        return kit::returnCode(RETURN_FAILED);
    }
    // Every iteration ends, on every controller, not only on the one whose log was cleared.
    m_Iterations.clear();
    m_EventCache.clear();
    return kit::returnCode(RETURN_SUCCESS);
}

// ---- shared operations ----

bool EventLogProvider::isValidMove(const LogIterator* iterator, long long target) {
    static char const* const NAME = "EventLogProvider::isValidMove";
    env::Lock lock(&m_LogMutex);
    if (iterator == nullptr) {
        env::Trace::traceErrorFormat("%s: NULL DiagIter pointer passed in", NAME);
        return false;
    }
    if (target < 0) {
        env::Trace::traceErrorFormat("%s:record number is negative (%lld)", NAME, target);
        return false;
    }
    const LogEventList* const snapshot = cachedSnapshot(iterator->getLogEventListId());
    if (snapshot == nullptr) {
        env::Trace::traceErrorFormat("%s: object not found in event cache", NAME);
        return false;
    }
    auto const size = static_cast<long long>(snapshot->getEventListSize());
    if (target <= size)
        return true;
    env::Trace::traceErrorFormat("%s: record number exceed maximum. size = %lld, new = %lld", NAME, size, target);
    return false;
}

const LogEventList* EventLogProvider::cachedSnapshot(const std::string& jobId) const {
    auto const found = m_EventCache.find(jobId);
    if (found != m_EventCache.end())
        return found->second.get();
    env::Trace::traceInfo("Leaving EventLogProvider::getMatchingObjectIndexFromEventCache", "", env::INTERNAL);
    return nullptr;
}

void EventLogProvider::releaseSnapshot(const std::string& jobId, const char* who) {
    bool const walked = std::any_of(m_Iterations.begin(), m_Iterations.end(), [&](const auto& open) {
        return open.second.walk.getLogEventListId() == jobId;
    });
    if (walked) {
        env::Trace::traceDebugFormat("%s: cannot delete event list", who);
        return;
    }
    env::Trace::traceDebugFormat("%s: deleting the event list", who);
    if (m_EventCache.erase(jobId) == 0)
        env::Trace::traceDebugFormat("%s: Cannot delete the event list", who);
}

void EventLogProvider::open(OpenIteration opened) {
    std::string const iterId = opened.walk.getIterId();
    std::string const jobId = opened.walk.getLogEventListId();
    // A counter that wrapped may name an iteration still open: the new one takes its place.
    auto const earlier = m_Iterations.find(iterId);
    if (earlier != m_Iterations.end()) {
        std::string const replaced = earlier->second.walk.getLogEventListId();
        m_Iterations.erase(earlier);
        releaseSnapshot(replaced, "EventLogProvider::positionToFirstRecord");
    }
    m_EventCache[jobId] = opened.records;
    m_Iterations.emplace(iterId, std::move(opened));
}

EventLogProvider::OpenIteration* EventLogProvider::iterationNamed(const std::string& identifier) {
    env::Trace::traceInfo("Entering EventLogProvider::getMatchingObjectIndexFromIteratorCache", "", env::INTERNAL);
    std::optional<std::pair<std::string, std::uint32_t>> const parts = splitIterationIdentifier(identifier);
    if (!parts)
        return nullptr;
    auto const found = m_Iterations.find(parts->first);
    if (found == m_Iterations.end() || found->second.walk.getRecordNumber() != parts->second)
        return nullptr;
    found->second.lastUse = ++m_Uses;
    return &found->second;
}

void EventLogProvider::makeRoomForIteration(const std::string& controller) {
    static char const* const NAME = "EventLogProvider::positionToFirstRecord";
    dropIterationsNamedLongestAgo(m_Iterations, controller, MAX_OPEN_ITERATIONS, NAME,
                                  [this](const OpenIteration& dropped) QVK_NO_THREAD_SAFETY_ANALYSIS {
                                      releaseSnapshot(dropped.walk.getLogEventListId(), NAME);
                                  });
}

std::string EventLogProvider::twinIterationForTesting(const std::string& identifier) {
    env::Lock lock(&m_LogMutex);
    OpenIteration* const iteration = iterationNamed(identifier);
    if (iteration == nullptr)
        return std::string();
    OpenIteration twin = *iteration;
    std::string const iterId = iteration->controller + UNDERSCORE + getNextNum();
    twin.walk = LogIterator(iterId, iteration->walk.getLogEventListId(), iteration->walk.getRecordNumber(),
                            iteration->walk.position());
    twin.lastUse = ++m_Uses;
    std::string const answer = iterId + UNDERSCORE + std::to_string(twin.walk.getRecordNumber());
    m_Iterations[iterId] = std::move(twin);
    return answer;
}

bool EventLogProvider::forgetSnapshotForTesting(const std::string& identifier) {
    env::Lock lock(&m_LogMutex);
    OpenIteration* const iteration = iterationNamed(identifier);
    if (iteration == nullptr)
        return false;
    m_EventCache.erase(iteration->walk.getLogEventListId());
    return true;
}

std::string EventLogProvider::normalize(std::string text) {
    std::replace(text.begin(), text.end(), ';', ':');
    return text;
}

std::string EventLogProvider::getNextNum() {
    env::Lock lock(&m_Mutex);
    std::string const text = std::to_string(m_COUNT);
    ++m_COUNT;  // unsigned: 4294967295 wraps to 0
    return text;
}

std::string EventLogProvider::recordText(const Event& event) {
    std::string const fields[] = {std::to_string(event.seqNum),
                                  vxk::dtype::InternalController::getDateFromFirmwareTime(event.timeStamp),
                                  std::to_string(event.code), LogUtilities::getClassStringFromEvent(event),
                                  LogUtilities::getLocaleStringFromEvent(event), event.description};
    std::string text = normalize(fields[0]);
    for (std::size_t i = 1; i < std::size(fields); ++i)
        text += DELIMITER_STRING + normalize(fields[i]);
    return text;
}

std::string EventLogProvider::parseEventLogInfo(const Event& event) {
    env::FunctionLogger fl("EventLogProvider::parseEventLogInfo");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        std::string text = labelledEventText(event);
        env::Trace::traceErrorFormat("%s: Seq no :%u", fl.name(), event.seqNum);
        return text;
    });
}

} // namespace cim::prov::smi13::dod::logs
