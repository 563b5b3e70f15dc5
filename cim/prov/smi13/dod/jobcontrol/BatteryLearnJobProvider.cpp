/*
 * Maps controller batteries to job instances through row tables that read a JobView. The byKey and
 * all methods find the batteries; snapshot copies identity under the hold, and readCard later
 * refreshes the battery and fills the learn values, which learnValuesOf derives from mode, running
 * flag and failure flags. Until those values exist, the non-key rows yield an empty value. Changes
 * take another path: executeMethod and updateInstance validate the input, send it to the
 * controller, and only after it answers 0 does a property change go to the repository through
 * storeChange.
 */
#include "cim/prov/smi13/dod/jobcontrol/BatteryLearnJobProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace cim::prov::smi13::dod::jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::BBU;

namespace {

// Both snapshot methods append this to the SAS address and an underscore, so the key and the full
// instance carry the same job id.
const char* const BATTERY_LEARN = "BatteryLearn";

// The whole text as an unsigned decimal number; false for anything else (signs, blanks, letters,
// or a value beyond 64 bits).
bool parseUnsigned(const std::string& text, unsigned long long& value) {
    // An empty text has to be refused here: the digit loop would pass it and strtoull would turn
    // it into 0.
    if (text.empty())
        return false;
    // strtoull itself skips leading blanks and accepts a sign, so "-1" would wrap to a huge
    // number; the digit test keeps such text away from it. The cast matters because isdigit is
    // undefined for negative char values.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would look
    // like an overflow without this reset. For "18446744073709551616", one above the 64-bit
    // maximum, errno becomes ERANGE and the result is false; value has been written by then, so it
    // counts only when the result is true.
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// A dynamic_cast of a null pointer gives null, so the one check covers both a missing object and
// an object of another type. Callers use the result without testing it again; the message names
// the failing step's own view of the object.
BBU* asBattery(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    auto* battery = dynamic_cast<BBU*>(object);
    QVK_VERIFY(battery != nullptr, context, message);
    return battery;
}

// Stores a change the controller accepted: the partial battery as a modification.
void storeChange(BBU* partial) {
    // The event has to be delivered under this transaction's id before end() is called. Callers
    // hand over a pointer they have already released from its unique_ptr, so they must not touch
    // the partial battery afterwards.
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), partial);
    transaction.end();
}

// Translates a requested state into the mode number that learnValuesOf compares with: 32768 gives
// 1, 32769 gives 2. Everything else gives 0, so the caller must have refused unknown states first,
// as changeLearnState does.
long long learnModeOf(unsigned long long requested) {
    return requested == BatteryLearnJobProvider::MANUAL     ? BatteryLearnJobProvider::LEARN_DISABLED
           : requested == BatteryLearnJobProvider::WARNONLY ? BatteryLearnJobProvider::LEARN_WARN
                                                            : BatteryLearnJobProvider::LEARN_AUTO;
}

namespace kit = cim::prov::kit;

const char* const BATTERY_LEARN_JOB = "BatteryLearnJobProvider";
// The values read from the battery's refresh (learn) and what the hold copied.
kit::Reader<JobView> learnText(std::string BatteryLearnValues::*member) {
    // The member pointer is captured by value because the reader outlives this call in the row
    // table. The test of v.learn comes first since a view has no learn values until snapshot or
    // readCard fills them, and dereferencing it then would be undefined.
    return [member](const JobView& v) -> kit::Value { return v.learn ? kit::Value((*v.learn).*member) : kit::Value(); };
}
// For the run fields, which learnValuesOf sets in automatic mode only; in the other modes the
// optional handed on is empty.
kit::Reader<JobView> learnOptional(std::optional<std::string> BatteryLearnValues::*member) {
    return [member](const JobView& v) -> kit::Value { return v.learn ? kit::Value((*v.learn).*member) : kit::Value(); };
}
// Even fixed texts depend on v.learn, so a view without learn values yields no property at all
// instead of a half-filled instance. Only the pointer is captured, so the text must live as long
// as the table, as string literals do.
kit::Reader<JobView> learnConstant(const char* text) {
    return [text](const JobView& v) -> kit::Value { return v.learn ? kit::Value(text) : kit::Value(); };
}

// "<SAS>_BatteryLearn": the SAS address is the text before the first "_"; a key without one maps
// nothing.
const kit::KeyCodec BATTERY_LEARN_JOB_KEY{"InstanceID", kit::KeyForm::BEFORE_SUFFIX, "_", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<JobView> BATTERY_LEARN_JOB_KEYS[] = {
    {"InstanceID",         cim::adap::STRING,   [](const JobView& v) -> kit::Value { return v.jobId; }},
};
// Each reader takes everything from the JobView and none goes back to the battery, so the rows can
// be evaluated after the repository hold is gone. A new property that needs battery data therefore
// needs a field filled in learnValuesOf or snapshot.
const kit::PropertyRow<JobView> BATTERY_LEARN_JOB_PROPERTIES[] = {
    {"SystemName",         cim::adap::STRING,   [](const JobView& v) -> kit::Value {
         return v.learn ? kit::Value(v.cardName) : kit::Value(); }},
    {"ElementName",        cim::adap::STRING,   learnConstant("Battery Learn Job")},
    {"Name",               cim::adap::STRING,   [](const JobView& v) -> kit::Value {
         // The name is the job id with "Job" in front, so it reads "Job", the SAS address, then
         // "_BatteryLearn".
         return v.learn ? kit::Value("Job" + v.jobId) : kit::Value(); }},
    {"DeleteOnCompletion", cim::adap::BOOLEAN,  learnConstant("FALSE")},
    {"RunMonth",           cim::adap::UINT8,    learnOptional(&BatteryLearnValues::runMonth)},
    {"RunDay",             cim::adap::SINT8,    learnOptional(&BatteryLearnValues::runDay)},
    {"RunStartInterval",   cim::adap::DATETIME, learnOptional(&BatteryLearnValues::runStartInterval)},
    {"RunDayOfWeek",       cim::adap::SINT8,    learnConstant("0")},
    {"JobRunTimes",        cim::adap::UINT32,   learnConstant("0")},
    {"LocalOrUtcTime",     cim::adap::UINT16,   learnConstant("2")},
    {"TimeBeforeRemoval",  cim::adap::DATETIME, [](const JobView& v) -> kit::Value {
         return v.learn ? kit::Value(env::System::getTimeIntervalFromTimeMillis(0)) : kit::Value(); }},
    {"DelayStart",         cim::adap::UINT16,   learnText(&BatteryLearnValues::delayStart)},
    {"JobState",           cim::adap::UINT16,   learnText(&BatteryLearnValues::jobState)},
    // A mode of no known kind: the null value.
    {"JobStatus",          cim::adap::STRING,   [](const JobView& v) -> kit::Value {
         // Two kinds of absence are kept apart here: without learn values the result is an empty
         // Value, while learn values without a status give an empty list.
         if (!v.learn)
             return kit::Value();
         return v.learn->jobStatus ? kit::Value(*v.learn->jobStatus) : kit::Value::list({}); }},
    {"ErrorCode",          cim::adap::UINT16,   learnText(&BatteryLearnValues::errorCode)},
    {"ErrorDescription",   cim::adap::STRING,   learnText(&BatteryLearnValues::errorDescription)},
    {"OperationalStatus",  cim::adap::UINT16,   [](const JobView& v) -> kit::Value {
         // The order of this list is the order of the push_back calls in learnValuesOf.
         return v.learn ? kit::Value::list(v.learn->operationalStatus) : kit::Value(); }},
    {"StatusDescriptions", cim::adap::STRING,   [](const JobView& v) -> kit::Value {
         return v.learn ? kit::Value::list({v.learn->description}) : kit::Value(); }},
};
// clang-format on

const kit::ClassRows<JobView> BATTERY_LEARN_JOB_ROWS{BATTERY_LEARN_JOB, "BatteryLearnJob", BATTERY_LEARN_JOB_KEY,
                                                     kit::rows(BATTERY_LEARN_JOB_KEYS),
                                                     kit::rows(BATTERY_LEARN_JOB_PROPERTIES)};

} // namespace

BatteryLearnJobProvider::BatteryLearnJobProvider(cim::prov::ProviderFacade* dispatcher)
    : JobProvider(dispatcher, BATTERY_LEARN_JOB_ROWS) {}

BatteryLearnJobProvider::~BatteryLearnJobProvider() = default;

// The presence flag is read from the Controller object, not from the InternalController that
// jobController returns, so each battery costs a second lookup by controller id. The unique_ptr
// frees that result list when the predicate returns.
kit::ObjectList BatteryLearnJobProvider::all() {
    char const* const step = "BatteryLearnJobProvider::getMappedObjectList";
    return batteriesWhere(step, false, [step](fwk::dtype::RepositoryObject* object) {
        vxk::dtype::InternalController* controller = jobController(object, step, "internalController pointer is NULL");
        fwk::dtype::IntegralValue const id(controller->getControllerId());
        std::unique_ptr<fwk::rep::RepositoryObjectList> inventory(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            id, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
        // A missing controller object is a failed check, not a reason to leave the battery out;
        // the test also guards the front() call below, which is undefined on an empty list.
        QVK_VERIFY(inventory != nullptr && !inventory->empty(), step, "controller object is null");
        return inventory->front()->getValueAttributeInt(vxk::dtype::ctrlattr::HW_PRESENT_BBU) != 0;
    });
}

namespace {

// What the job shows of the battery's learn cycle, read from `battery`'s values.
BatteryLearnValues learnValuesOf(BBU* battery) {
    // The mode decides the schedule and the idle state, the running flag overrides that state, and
    // the failed and timeout flags decide the outcome. An idle battery in automatic mode with no
    // failure ends with state "32770", status "Scheduled" and the operational statuses OTHER, OK,
    // COMPLETED in that order.
    BatteryLearnValues learn;
    long long const mode = battery->getValueAttributeInt(vxk::dtype::BBU::KEY_AUTO_LEARN_MODE);
    long long const delay = battery->getValueAttributeInt(vxk::dtype::BBU::KEY_LEARN_DELAY_INTERVAL);
    if (mode == BatteryLearnJobProvider::LEARN_AUTO) {
        // The next cycle starts at the stored period plus the delay, so a period of 1000 and a
        // delay of 24 give 1024. Both are narrowed to 32 bits before the addition, and the sum
        // stays an unsigned 32-bit number. Month, day and start interval all come from this one
        // sum, which keeps them consistent.
        uint32_t const start = static_cast<uint32_t>(battery->getValueAttributeInt(vxk::dtype::BBU::KEY_NEXT_LEARN_PERIOD)) +
                               static_cast<uint32_t>(delay);
        learn.runMonth = std::to_string(vxk::dtype::InternalController::getMonthFromMilliSec(start));
        learn.runDay = std::to_string(vxk::dtype::InternalController::getDateFromMilliSec(start));
        learn.runStartInterval = vxk::dtype::InternalController::convertFirmwareTimeToDateTime(start);
    }
    learn.delayStart = std::to_string(delay);

    bool const active = battery->getValueAttributeInt(vxk::dtype::BBU::KEY_LEARN_CYCLE_ACTIVE) != 0;
    // Tested before the mode, so a running cycle shows "4" and "Running" in any mode. The run
    // fields set above stay filled when the mode is automatic. An idle battery whose mode matches
    // none of the branches keeps the default jobState and an unset jobStatus.
    if (active) {
        learn.jobState = "4";
        learn.jobStatus = "Running";
    } else if (mode == BatteryLearnJobProvider::LEARN_DISABLED) {
        learn.jobState = "32768";
        learn.jobStatus = "LearnDisabled";
    } else if (mode == BatteryLearnJobProvider::LEARN_WARN) {
        learn.jobState = "32769";
        learn.jobStatus = "Warning";
    } else if (mode == BatteryLearnJobProvider::LEARN_AUTO) {
        learn.jobState = "32770";
        learn.jobStatus = "Scheduled";
        // Pushed before the outcome below, so OTHER comes first in the list; it is added only for
        // an idle battery in automatic mode.
        learn.operationalStatus.push_back(OTHER);
    }

    bool const failed = battery->getValueAttributeInt(vxk::dtype::BBU::KEY_LEARN_CYCLE_FAILED) != 0;
    bool const timedOut = battery->getValueAttributeInt(vxk::dtype::BBU::KEY_LEARN_CYCLE_TIMEOUT) != 0;
    // While a cycle runs the failed and timeout flags are ignored, so the flags of an earlier
    // cycle cannot turn a running job into an error.
    if (active) {
        // A cycle that runs is healthy but not completed.
        learn.operationalStatus.push_back(OPERATIONALSTATUS_OK);
        learn.description = "Running";
        learn.errorCode = "0";
        learn.errorDescription = "0";
    } else if (!failed && !timedOut) {
        learn.operationalStatus.push_back(OPERATIONALSTATUS_OK);
        learn.operationalStatus.push_back(OPERATIONALSTATUS_COMPLETED);
        learn.description = COMPLETED;
        learn.errorCode = "0";
        learn.errorDescription = "0";
    } else {
        learn.operationalStatus.push_back(OPERATIONALSTATUS_ERROR);
        learn.operationalStatus.push_back(OPERATIONALSTATUS_COMPLETED);
        learn.description = STR_ERROR;
        // A timeout wins when both flags are set: failed and timed out together give "2" and
        // "Learn cycle timeout", failed alone gives "1".
        learn.errorCode = timedOut ? "2" : "1";
        learn.errorDescription = timedOut ? "Learn cycle timeout" : "Learn cycle failed";
    }
    return learn;
}

} // namespace

// The key's head is the part before the first underscore, which is the SAS address that
// batteryOfSas searches by.
kit::ObjectList BatteryLearnJobProvider::byKey(const kit::ParsedKey& key) {
    return batteryOfSas(key.head, "BatteryLearnJobProvider::getMappedObjectList", "QuorvanHBA pointer is NULL");
}

JobView BatteryLearnJobProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "BatteryLearnJobProvider::populateKeyAttributes";
    // Called for its check alone: the id below needs only the controller, but an object that is no
    // battery must not get a battery job id.
    asBattery(object, step, "Enclosure FanSensor object is NULL");
    vxk::dtype::InternalController* controller = jobController(object, step, "Toplevelsystem Object is NULL");
    JobView view;
    view.jobId = sasAddressOf(controller) + UNDERSCORE + BATTERY_LEARN;
    return view;
}

JobView BatteryLearnJobProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    char const* const step = "BatteryLearnJobProvider::populateNonKeyAttributess";
    BBU* battery = asBattery(object, step, "Enclosure FanSensor object is NULL");
    JobView view;
    // The object id is kept instead of the pointer, because readCard resolves the battery anew
    // after the hold is released.
    view.battery = battery->getOID();
    view.cardName = sasAddressOf(jobController(battery, step, "quorvanHba Object is NULL"));
    view.jobId = view.cardName + UNDERSCORE + BATTERY_LEARN;
    // A request for names only pairs by what the repository holds of the battery: no refresh.
    if (request.namesOnly()) {
        // The guard needs a name: an unnamed temporary would be destroyed at once, before
        // learnValuesOf reads the attributes. Its effect ends with this block.
        fwk::rep::Repository::StoredValuesOnly const held;
        view.learn = learnValuesOf(battery);
    }
    return view;
}

// The battery as its refresh reads it from the card, found again with no lock held (the request
// keeps it alive).
void BatteryLearnJobProvider::readCard(JobView& view) {
    char const* const step = "BatteryLearnJobProvider::populateNonKeyAttributess";
    BBU* battery = asBattery(kit::RequestScope::resolve(view.battery), step, "Enclosure FanSensor object is NULL");
    // The values must come from the object that refresh returns, so that pointer is checked again
    // and replaces the one resolved from the id.
    battery = asBattery(battery->refresh(), step, "Enclosure FanSensor object is NULL");
    view.learn = learnValuesOf(battery);
}

namespace {

// The learn cycle's RequestStateChange: the state, and a timeout period, each the number its text
// begins with, whatever its CIM type ("5" for a state left out or NULL).
// clang-format off
const kit::ParameterRow LEARN_STATE_ARGUMENTS[] = {
    {"RequestedState", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
    {"TimeoutPeriod",  kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// clang-format on
const kit::MethodSignature LEARN_SIGNATURES[] = {
    {"geterror", kit::noArguments()},
    {"requeststatechange", kit::arguments(LEARN_STATE_ARGUMENTS, kit::answering("5"))},
};

} // namespace

// Method names are matched in lower case. GetError is answered before any lookup, so it needs no
// battery, while an unknown method does: on a path without a battery it returns RETURN_FAILED, and
// RETURN_NOT_SUPPORTED only once a battery is found.
CimValue BatteryLearnJobProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                                const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("BatteryLearnJob::executeMethod");
    try {
        std::string const method = cim::adap::toLowerAscii(methodName);
        if (method == "geterror")
            return methodReturn(RETURN_NOT_SUPPORTED);
        // The list is owned here and must outlive the use of its first battery, so it stays in
        // scope until the method has returned its result.
        std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&path);
        if (list == nullptr || list->empty()) {
            env::Trace::traceErrorFormat("%s - Method: %s, bbu not found", fl.name(), methodName.c_str());
            return methodReturn(RETURN_FAILED);
        }
        BBU* battery = asBattery(list->front(), fl.name(), "bbu Object is NULL");
        // The result is dropped on purpose: the call makes a battery without a controller fail
        // before the method name is looked at.
        jobController(battery, fl.name(), "quorvanHba Object is NULL");
        if (method == REQUEST_STATE_CHANGE)
            return requestStateChange(*battery, inArgs);
        return methodReturn(RETURN_NOT_SUPPORTED);
    } catch (const cim::adap::CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        throw;
    } catch (const env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        // Callers of the provider see CimException only, so the other exception is wrapped with
        // its error code kept; the last handler has no code to keep and uses 1.
        throw cim::adap::CimException(e.getErrorCode(), e);
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", fl.name());
        throw cim::adap::CimException(fl.name(), 1, "Failed", __LINE__, __FILE__);
    }
}

kit::Rows<kit::MethodSignature> BatteryLearnJobProvider::methodSignatures() const {
    return kit::rows(LEARN_SIGNATURES);
}

namespace {

// A learn-cycle step's failures leave as CIM failures of the step, the code and message of the
// first failure kept: the dispatch traces them once more and passes them on.
constexpr kit::FailurePolicy LEARN_STEP_FAILURE =
    kit::catching().cimAt(env::TRACE_DEBUG).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG).otherAs("Failed");

} // namespace

CimValue BatteryLearnJobProvider::requestStateChange(BBU& battery, const cim::adap::CimPropertyMap& inArgs) {
    env::FunctionLogger fl("BatteryLearnJob::requestStateChange");
    // The change itself runs in changeLearnState, whose exceptions runStep handles by the policy
    // above. Refusals the change foresees are return codes, not exceptions, and pass through as
    // the result.
    return kit::runStep(fl.name(), LEARN_STEP_FAILURE, [&]() { return changeLearnState(battery, inArgs, fl.name()); });
}

CimValue BatteryLearnJobProvider::changeLearnState(BBU& battery, const cim::adap::CimPropertyMap& inArgs,
                                                   const char* step) {
    // The order of the tests fixes which code wins when several apply. State 7 with a timeout of
    // 10 answers that the timeout is not supported; state 7 without one is an invalid parameter
    // even while a cycle runs, because the running test comes after the state test.
    auto const requested = inArgs.find(REQUESTED_STATE);
    if (requested == inArgs.end()) {
        env::Trace::traceDebugFormat("%s: Parameter RequestedState not found", step);
        return methodReturn(RETURN_INVALID_PARAMETER);
    }
    if (requested->second.getType() == cim::adap::NUL) {
        env::Trace::traceDebugFormat("%s: Parameter RequestedState is Null", step);
        return methodReturn(RETURN_INVALID_PARAMETER);
    }
    // Leading decimal digits, cut to 32 bits, as every state a method of the system reads.
    std::uint32_t const state = env::System::stringToUnsignedInt(requested->second.getValue());

    // A period of a second or more (its leading digits, up to the "." of an interval) is refused
    // before the state is looked at.
    auto const timeout = inArgs.find(TIMEOUT_PERIOD);
    // An absent, null or zero period passes. The interval "00000000000005.000000:000" starts with
    // the number 5 and is refused, while "00000000000000.500000:000" reads as 0 and is accepted.
    if (timeout != inArgs.end() && timeout->second.getType() != cim::adap::NUL &&
        env::System::stringToUnsignedInt(timeout->second.getValue()) != 0) {
        env::Trace::traceDebugFormat("%s: Use of TimeOutPeriod is not supported", step);
        return methodReturn(RETURN_USE_OF_TIMEOUT_PARAMETER_NOT_SUPPORTED);
    }
    bool const active = battery.getValueAttributeInt(vxk::dtype::BBU::KEY_LEARN_CYCLE_ACTIVE) != 0;
    vxk::dtype::InternalController* controller = jobController(&battery, step, "quorvanHba Object is NULL");
    if (state == START) {
        if (active)
            return methodReturn(RETURN_IN_USE);
        // Starting a cycle changes no learn setting, so nothing is stored here; the controller's 0
        // means accepted, and any other number becomes the unspecified error.
        return methodReturn(controller->startBatteryLearning() == 0 ? RETURN_SUCCESS : RETURN_UNKNOWN_OR_UNSPECIFIED_ERROR);
    }
    if (state != MANUAL && state != WARNONLY && state != AUTOMATIC)
        return methodReturn(RETURN_INVALID_PARAMETER);
    if (active)
        return methodReturn(RETURN_IN_USE);
    // The partial battery carries the id, its top level system and the one changed attribute, so
    // the modification says nothing about the other properties. The unique_ptr frees it if the
    // controller refuses.
    std::unique_ptr<BBU> partial(new BBU(battery.getOID(), battery.getTopLevelSystem()));
    partial->addAttribute(vxk::dtype::BBU::KEY_AUTO_LEARN_MODE, new fwk::dtype::IntegralValue(static_cast<long long>(state)));
    // The controller receives the requested state as it came, for example 32769, and must accept
    // it before anything is stored.
    if (controller->setBatteryProperties(vxk::dtype::BBU::KEY_AUTO_LEARN_MODE, partial->getValueAttribute(vxk::dtype::BBU::KEY_AUTO_LEARN_MODE)) != 0)
        return methodReturn(RETURN_UNKNOWN_OR_UNSPECIFIED_ERROR);
    // The stored attribute uses the battery's own numbering, so 32769 becomes 2 before the event
    // is delivered. With the raw state stored, learnValuesOf would match no mode and show no job
    // status.
    partial->addAttribute(vxk::dtype::BBU::KEY_AUTO_LEARN_MODE, new fwk::dtype::IntegralValue(learnModeOf(state)));
    storeChange(partial.release());
    return methodReturn(RETURN_SUCCESS);
}

std::unique_ptr<cim::adap::CimObjectPath> BatteryLearnJobProvider::updateInstance(const cim::adap::CimObjectPath& path,
                                                                                  const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("BatteyLearnJobProvider::updateInstance");
    try {
        std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&path);
        // A null list and an empty one are folded into a null object, so one check reports all
        // three cases of a battery not found.
        BBU* stored = asBattery(list == nullptr || list->empty() ? nullptr : list->front(), fl.name(),
                                "batteryLearnJob Object is NULL");
        // The mode and the running flag tested below come from this refreshed battery, so the
        // decision does not rest on older stored values.
        BBU* battery = asBattery(stored->refresh(), fl.name(), "Enclosure FanSensor object is NULL");
        vxk::dtype::InternalController* controller = jobController(battery, fl.name(), "quorvanHba Object is NULL");
        CimValue const delay = instance.getProperty("DelayStart");
        if (delay.getType() == cim::adap::NUL) {
            env::Trace::traceErrorFormat("%s: DELAY_START is NULL", fl.name());
            return nullptr;
        }
        // The controller keeps one byte: a larger delay would be cut to another delay silently.
        unsigned long long value = 0;
        // The delay is validated before the mode is looked at, so "256" or "-1" is refused with an
        // exception even when the battery is not in automatic mode. The short circuit keeps the
        // comparison from using a value that did not parse.
        if (!parseUnsigned(delay.getValue(), value) || value > MAX_DELAY_START) {
            env::Trace::traceErrorFormat("%s: DelayStart out of range: %s", fl.name(), delay.getValue().c_str());
            throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_INVALID_PARAMETER,
                                          "DelayStart must be a number from 0 to 255", __LINE__, __FILE__);
        }
        // A delay has meaning only for a scheduled cycle that has not begun; in the other cases
        // nothing is sent, and the null result tells the caller so.
        if (battery->getValueAttributeInt(vxk::dtype::BBU::KEY_AUTO_LEARN_MODE) != LEARN_AUTO ||
            battery->getValueAttributeInt(vxk::dtype::BBU::KEY_LEARN_CYCLE_ACTIVE) != 0)
            return nullptr;
        std::unique_ptr<BBU> partial(new BBU(battery->getOID(), battery->getTopLevelSystem()));
        partial->addAttribute(vxk::dtype::BBU::KEY_LEARN_DELAY_INTERVAL, new fwk::dtype::IntegralValue(static_cast<long long>(value)));
        // A refusal by the controller ends here with null, so the repository keeps the old delay;
        // the partial battery is then freed by its unique_ptr.
        if (controller->setBatteryProperties(vxk::dtype::BBU::KEY_LEARN_DELAY_INTERVAL, partial->getValueAttribute(vxk::dtype::BBU::KEY_LEARN_DELAY_INTERVAL)) != 0)
            return nullptr;
        storeChange(partial.release());
        return std::make_unique<cim::adap::CimObjectPath>(path);
    } catch (const cim::adap::CimException& e) {
        // The refused delay keeps its own status and message, since the client can correct it.
        // Other failures, including the failed checks above, are flattened to code 1 with one
        // general message.
        if (e.getErrorCode() == cim::adap::CIM_STATUS_INVALID_PARAMETER)
            throw;
        throw cim::adap::CimException(fl.name(), 1, "update operation failed", __LINE__, __FILE__);
    } catch (...) {
        throw cim::adap::CimException(fl.name(), 1, "update operation failed", __LINE__, __FILE__);
    }
}

} // namespace cim::prov::smi13::dod::jobcontrol
