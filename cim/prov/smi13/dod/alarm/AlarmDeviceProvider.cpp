#include "cim/prov/smi13/dod/alarm/AlarmDeviceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>

namespace cim::prov::smi13::dod::alarm {

using cim::adap::CimValue;

namespace {

namespace kit = cim::prov::kit;
using namespace cim::prov::kit::types;

constexpr char ALARM_DEVICE_KEY_STEP[] = "AlarmDeviceProvider::populateKeyAttributes";
constexpr char ALARM_DEVICE_STEP[] = "AlarmDeviceProvider::populateNonKeyAttributes";
constexpr char ALARM_DEVICE_METHOD_STEP[] = "AlarmDeviceProvider::executeMethod";

// A path without SystemName reads as the empty SAS address, which names no controller.
const kit::KeyCodec ALARM_DEVICE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};

bool alarmDeviceEnabled(const AlarmView& v) { return v.enabled == 1; }

// clang-format off
const kit::PropertyRow<AlarmView> ALARM_DEVICE_KEYS[] = {
    {"SystemCreationClassName", STRING, [](const AlarmView&) -> kit::Value { return kit::creationClassName("QuorvanHBA"); }},
    {"SystemName",              STRING, [](const AlarmView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       STRING, [](const AlarmView&) -> kit::Value { return kit::creationClassName("AlarmDevice"); }},
    {"DeviceID",                STRING, kit::constant("Alarm Device")},
};
const kit::PropertyRow<AlarmView> ALARM_DEVICE_PROPERTIES[] = {
    {"AudibleAlarm",             BOOLEAN, kit::constant("TRUE")},
    {"VisibleAlarm",             BOOLEAN, kit::constant("FALSE")},
    {"MotionAlarm",              BOOLEAN, kit::constant("FALSE")},
    {"Urgency",                  UINT16,  kit::constant("3")},
    {"ElementName",              STRING,  kit::constant("Controller Alarm")},
    {"HealthState",              UINT16,  kit::constant("5")},
    {"RequestedState",           UINT16,  [](const AlarmView& v) -> kit::Value { return std::to_string(v.requested.value_or(0)); }},
    {"AlarmState",               UINT16,  [](const AlarmView& v) -> kit::Value { return alarmDeviceEnabled(v) ? "3" : "1"; }},
    {"OperationalStatus",        UINT16,  [](const AlarmView& v) { return kit::Value::list({alarmDeviceEnabled(v) ? "2" : "10"}); }},
    {"AudioIndicatorIsDisabled", BOOLEAN, [](const AlarmView& v) -> kit::Value { return alarmDeviceEnabled(v) ? "FALSE" : "TRUE"; }},
};
// clang-format on

const kit::ClassRows<AlarmView> ALARM_DEVICE_ROWS{"AlarmDeviceProvider", "AlarmDevice", ALARM_DEVICE_KEY,
                                                  kit::rows(ALARM_DEVICE_KEYS), kit::rows(ALARM_DEVICE_PROPERTIES)};

// The frame re-throws a CimException (ERROR) and a failure (DEBUG) as CimException with the same
// code. Anything else is code 1 "Failed".
constexpr kit::FailurePolicy ALARM_DEVICE_FRAME_FAILURE =
    kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
        .otherAs("Failed");
// The method bodies trace every failure of theirs as a QelaException, a CimException among them
// (a value read in a shape it has not, the controller object's own), at DEBUG, and raise it again
// as a CimException of the same code and message; anything else as code 1 "Failed".
[[noreturn]] void alarmMethodCaught(const char* step) {
    try {
        throw;
    } catch (const env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", step, e.toStr().c_str());
        throw cim::adap::CimException(step, e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", step);
        throw cim::adap::CimException(step, cim::adap::CIM_STATUS_FAILED, "Failed", __LINE__, __FILE__);
    }
}
constexpr kit::FailurePolicy ALARM_DEVICE_METHOD_FAILURE = kit::catching().tracedBy(&alarmMethodCaught);
const kit::MethodFrameRows ALARM_DEVICE_FRAME{ALARM_DEVICE_METHOD_STEP, "AlarmDevice not found", "4", "1",
                                              ALARM_DEVICE_FRAME_FAILURE};
// Each state and indicator is the number its text begins with, whatever its CIM type.
// clang-format off
const kit::ParameterRow ALARM_STATE_ARGUMENTS[] = {
    {"RequestedAlarmState", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
};
const kit::ParameterRow ALARM_INDICATOR_ARGUMENTS[] = {
    {"AudioIndicator",  kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
    {"VisualIndicator", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"MotionIndicator", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// clang-format on
using AlarmDeviceRow = kit::MethodRow<AlarmDeviceProvider, AlarmTarget>;
const AlarmDeviceRow ALARM_DEVICE_METHODS[] = {
    {"setalarmstate", "AlarmDeviceProvider::setAlarmState", ALARM_DEVICE_METHOD_FAILURE, &AlarmDeviceProvider::setAlarmState,
     kit::arguments(ALARM_STATE_ARGUMENTS, kit::answering("5"))},
    {"setalarmindicator", "AlarmDeviceProvider::setAlarmIndicator", ALARM_DEVICE_METHOD_FAILURE,
     &AlarmDeviceProvider::setAlarmIndicator, kit::arguments(ALARM_INDICATOR_ARGUMENTS, kit::answering("5"))},
};
const kit::MethodFrame<AlarmDeviceProvider, AlarmTarget> ALARM_DEVICE_RUNNER{ALARM_DEVICE_FRAME,
                                                                             kit::rows(ALARM_DEVICE_METHODS)};

// Sends `action` to the controller object (no repository lock is held here) and answers "0" for
// status 0, "4" for any other; `method` names the method in the traces.
CimValue sendAlarmAction(const AlarmDeviceProvider::Call& call, std::uint32_t action, const char* method) {
    QVK_VERIFY(call.target.root != nullptr, call.name, "Top Level System was not found");
    std::uint32_t const status =
        call.target.root->initiateAlarmAction(static_cast<vxk::dtype::InternalController::AlarmAction>(action));
    if (status != 0) {
        env::Trace::traceErrorFormat("%s: %s on toplevel system returned Error: %u", call.name, method, status);
        return kit::returnCode(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s: %s on toplevel system returned SUCCESS", call.name, method);
    return kit::returnCode(RETURN_SUCCESS);
}

// An optional indicator: 0 unless given with a value.
std::uint32_t alarmOptionalIndicator(const cim::adap::CimPropertyMap& inArgs, const char* name, const char* step) {
    const CimValue* given = kit::requiredParameter(inArgs, name, step);
    return given == nullptr ? 0 : env::System::stringToUnsignedInt(given->getValue());
}

} // namespace

AlarmDeviceProvider::AlarmDeviceProvider(cim::prov::ProviderFacade* dispatcher)
    : AlarmControllerProvider(dispatcher, ALARM_DEVICE_ROWS),
      LifecycleHooks(*this, base::controllerListenRow("AlarmDeviceProvider", base::ControllerFamily::LINE)) {}

AlarmDeviceProvider::~AlarmDeviceProvider() = default;

AlarmView AlarmDeviceProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller = base::asController(object, ALARM_DEVICE_KEY_STEP, "Controller Object is NULL");
    AlarmView v;
    v.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    return v;
}

AlarmView AlarmDeviceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller = base::asController(object, ALARM_DEVICE_STEP, "Controller Object is NULL");
    AlarmView v;
    v.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    v.requested = base::attrIntIfAny(controller, base::ctrlattr::ALARM_REQUESTED_STATE);
    v.enabled = base::attrInt(controller, base::ctrlattr::ALARM_ENABLE);
    env::Trace::traceDebugFormat(v.enabled == 1 ? "%s - Alarm is Enabled, alarmState: %d"
                                                : "%s - Alarm is Disabled, alarmState: %d",
                                 ALARM_DEVICE_STEP, static_cast<int>(v.enabled));
    return v;
}

AlarmTarget AlarmDeviceProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller =
        base::asController(object, ALARM_DEVICE_METHOD_STEP, "dynamic cast on controller failed");
    return AlarmTarget{dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem())};
}

CimValue AlarmDeviceProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                            const cim::adap::CimPropertyMap& inArgs,
                                            cim::adap::CimPropertyMap& outArgs) {
    return ALARM_DEVICE_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> AlarmDeviceProvider::methodSignatures() const {
    return ALARM_DEVICE_RUNNER.signatures();
}

CimValue AlarmDeviceProvider::setAlarmState(Call& call) {
    const CimValue* given = kit::requiredParameter(call.inArgs, "RequestedAlarmState", call.name);
    if (given == nullptr)
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    std::uint32_t const state = env::System::stringToUnsignedInt(given->getValue());
    env::Trace::traceDebugFormat("%s: Parameter RequestedAlarmState: %u", call.name, state);
    switch (state) {
    case 1:
        return sendAlarmAction(call, vxk::dtype::InternalController::ALARM_SILENCE, "setAlarmState");
    case 2:
        // A fourth action, which no controller family carries out: the controller answers it.
        return sendAlarmAction(call, 3, "setAlarmState");
    case 0:
    case 3:
        env::Trace::traceDebugFormat("%s: Requested Alarm State is not supported", call.name);
        return kit::returnCode(RETURN_NOT_SUPPORTED);
    default:
        env::Trace::traceDebugFormat("%s: Unknown state: Requested Alarm State is not supported", call.name);
        return kit::returnCode(RETURN_NOT_SUPPORTED);
    }
}

CimValue AlarmDeviceProvider::setAlarmIndicator(Call& call) {
    const CimValue* given = kit::requiredParameter(call.inArgs, "AudioIndicator", call.name);
    if (given == nullptr)
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    std::uint32_t const audio = env::System::stringToUnsignedInt(given->getValue());
    std::uint32_t const visual = alarmOptionalIndicator(call.inArgs, "VisualIndicator", call.name);
    std::uint32_t const motion = alarmOptionalIndicator(call.inArgs, "MotionIndicator", call.name);
    env::Trace::traceDebugFormat("%s: Parameter AudioIndicator: %u, VisualIndicator: %u, MotionIndicator: %u ",
                                 call.name, audio, visual, motion);
    if (visual != 0 || motion != 0 || audio > 2) {
        env::Trace::traceDebugFormat("%s: Unknown state: Requested Alarm State is not supported", call.name);
        return kit::returnCode(RETURN_NOT_SUPPORTED);
    }
    if (audio == 0)
        return kit::returnCode(RETURN_SUCCESS);
    return sendAlarmAction(call,
                           audio == 1 ? vxk::dtype::InternalController::ALARM_DISABLE
                                      : vxk::dtype::InternalController::ALARM_ENABLE,
                           "setAlarmIndicator");
}

} // namespace cim::prov::smi13::dod::alarm
