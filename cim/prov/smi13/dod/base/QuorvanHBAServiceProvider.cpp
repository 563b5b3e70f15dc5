#include "cim/prov/smi13/dod/base/QuorvanHBAServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::base {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

namespace {

namespace kit = cim::prov::kit;

const kit::KeyCodec HBA_SERVICE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};
const std::vector<kit::PropertyRow<ControllerSas>>& HBA_SERVICE_KEYS = env::lasting(lineServiceKeys("QuorvanHBAService"));
const kit::PropertyRow<ControllerSas> HBA_SERVICE_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, kit::constant("QuorvanHBAService")},
};
const kit::ClassRows<ControllerSas> HBA_SERVICE_ROWS{
    "QuorvanHBAServiceProvider", "QuorvanHBAService", HBA_SERVICE_KEY,
    kit::Rows<kit::PropertyRow<ControllerSas>>{HBA_SERVICE_KEYS.data(), HBA_SERVICE_KEYS.size()},
    kit::rows(HBA_SERVICE_PROPERTIES)};

using Call = QuorvanHBAServiceProvider::Call;
using HbaServiceRow = kit::MethodRow<QuorvanHBAServiceProvider, HbaServiceTarget>;

// Inside a handler, once its controller is known, a CIM or repository failure is traced at DEBUG
// and answers "4" (the frame answers "4" for the rest).
constexpr kit::FailurePolicy HBA_SERVICE_STEP =
    kit::catching().cimAt(env::TRACE_DEBUG).qelaAt(env::TRACE_DEBUG).answering("4");

const kit::MethodFrameRows HBA_SERVICE_FRAME{"QuorvanHBAServiceProvider::executeMethod",
                                             // (sic) kept as the system writes it
                                             "Controler list is Null or Empty",
                                             "4",
                                             "1",
                                             SERVICE_FRAME_FAILURE,
                                             "executeMethod - method name is ",
                                             true};

// The parameters are read as numbers from their texts, whatever their declared types: a value
// out of its range answers "5", one that is no single text (an array, or NULL where the method
// reads it) fails its read and answers "4". Nothing reaches the controller before they are read.
// clang-format off
const kit::ParameterRow SPIN_DOWN_ARGUMENTS[] = {
    {"spindowntime", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
const kit::ParameterRow LINK_SPEED_ARGUMENTS[] = {
    {"phyindex",  kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"linkspeed", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
const kit::ParameterRow ENABLE_PI_ARGUMENTS[] = {
    {"enablePIState", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
};
const kit::ParameterRow PREVENT_PI_IMPORT_ARGUMENTS[] = {
    {"preventPIImportState", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
};

const HbaServiceRow HBA_SERVICE_METHODS[] = {
    {"setspindowntime",    "QuorvanHBAProvider :: SetSpinDownTime ", kit::PASS_ON, &QuorvanHBAServiceProvider::SetSpinDownTime,
     kit::arguments(SPIN_DOWN_ARGUMENTS, kit::answering("5"))},
    {"setlinkspeed",       "QuorvanHBAProvider :: SetLinkSpeed ",    kit::PASS_ON, &QuorvanHBAServiceProvider::SetLinkSpeed,
     kit::arguments(LINK_SPEED_ARGUMENTS, kit::answering("5"))},
    {"setenablepi",        "QuorvanHBAProvider::setEnablePI ",       kit::PASS_ON, &QuorvanHBAServiceProvider::setEnablePI,
     kit::arguments(ENABLE_PI_ARGUMENTS, kit::answering("5"))},
    {"getenablepi",        "QuorvanHBAProvider::getEnablePI ",       kit::PASS_ON, &QuorvanHBAServiceProvider::getEnablePI,
     kit::noArguments()},
    {"setpreventpiimport", "QuorvanHBAProvider::setPreventPIImport ", kit::PASS_ON, &QuorvanHBAServiceProvider::setPreventPIImport,
     kit::arguments(PREVENT_PI_IMPORT_ARGUMENTS, kit::answering("5"))},
    {"getpreventpiimport", "QuorvanHBAProvider::getPreventPIImport ", kit::PASS_ON, &QuorvanHBAServiceProvider::getPreventPIImport,
     kit::noArguments()},
};
// clang-format on

const kit::MethodFrame<QuorvanHBAServiceProvider, HbaServiceTarget> HBA_SERVICE_METHOD_RUNNER{
    HBA_SERVICE_FRAME, kit::rows(HBA_SERVICE_METHODS)};

// The handler's work on its controller object: a missing controller object fails the method with
// `message` (answered by the frame); `body` (which answers a return code) runs under HBA_SERVICE_STEP.
template <typename Body>
CimValue onController(Call& call, const char* message, Body&& body) {
    QVK_VERIFY(call.target.root != nullptr, call.name, message);
    return kit::runStep(call.name, HBA_SERVICE_STEP, [&]() { return kit::returnCode(body(call.target.root)); });
}

// A parameter's number: its text read as a signed 32-bit value.
int32_t numberOf(const CimValue& value) {
    return static_cast<int32_t>(env::System::stringToUnsignedInt(value.getValue()));
}

// The two protection-information setters: parameter checks, then the controller operation.
template <typename Operation>
std::string setPiState(const CimPropertyMap& in, const char* name, const char* parameter, Operation&& operation) {
    auto const it = in.find(parameter);
    if (it == in.end()) {
        env::Trace::traceDebugFormat("%s: Parameter %s not found", name, parameter);
        return RETURN_INVALID_PARAMETER;
    }
    if (it->second.isNul()) {
        env::Trace::traceDebugFormat("%s: Parameter %s is Null", name, parameter);
        return RETURN_INVALID_PARAMETER;
    }
    int32_t const state = numberOf(it->second);
    if (state < 0 || state > 1) {
        env::Trace::traceDebugFormat("%s: Parameter %s is Wrong", name, parameter);
        return RETURN_INVALID_PARAMETER;
    }
    return operation(static_cast<uint32_t>(state)) == 0 ? RETURN_SUCCESS : RETURN_FAILED;
}

// The two protection-information getters: `bit` of byte 34 of the settings, when the controller
// supports protection information; the out-parameter is set (empty on failure) unless an
// exception ended the handler.
std::string getPiState(vxk::dtype::InternalController* root, int bit, const char* outName, CimPropertyMap& out) {
    _QV_CTRL_PROP properties{};
    _QV_CTRL_INFO info{};
    uint32_t status = root->getQVCtrlPropAndInfo(properties, info);
    std::string text;
    if (status == 0) {
        if ((info.adapterOperations5 & 0x01) != 0) {
            text = std::to_string((properties.propFlags3 >> bit) & 0x01);
        } else {
            env::Trace::traceError("Protection information not supported by the controller", "", env::INTERNAL);
            status = 1;
        }
    }
    out.emplace(outName, CimValue(text, cim::adap::UINT32));
    return status == 0 ? RETURN_SUCCESS : RETURN_FAILED;
}

} // namespace

QuorvanHBAServiceProvider::QuorvanHBAServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : MethodService(HBA_SERVICE_METHOD_RUNNER, dispatcher, HBA_SERVICE_ROWS,
                    SasCheck{"QuorvanHBAServiceProvider::snapshot", "Controller Object is NULL"}, ctrlattr::LIBTYPE,
                    vxk::dtype::Controller::LIBTYPE_QV) {}

QuorvanHBAServiceProvider::~QuorvanHBAServiceProvider() = default;

HbaServiceTarget QuorvanHBAServiceProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller =
        asController(object, "QuorvanHBAServiceProvider::target", "dynamic cast on ctrlObj object is failed");
    return HbaServiceTarget{dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem()),
                            attrIntIfAny(controller, ctrlattr::SUPPORT_POWER_STATE),
                            attrIntIfAny(controller, ctrlattr::SPIN_DOWN_TIME)};
}

CimValue QuorvanHBAServiceProvider::SetSpinDownTime(Call& call) {
    QVK_VERIFY(call.target.powerState.has_value(), call.name, "Attribute lookup FAILED");
    if (*call.target.powerState == 0)
        return kit::returnCode(RETURN_NOTSUPPORTED);
    QVK_VERIFY(call.target.spinDownTime.has_value(), call.name, "Attribute lookup FAILED");
    int32_t const current = static_cast<int32_t>(*call.target.spinDownTime);
    return onController(call, "dynamic cast on icObj object is failed", [&](vxk::dtype::InternalController* root) -> std::string {
        int32_t minutes = current;
        if (!call.inArgs.empty()) {
            // A list without "spindowntime" asks for no value: refused like a value out of range.
            // A value that holds no number (NULL, an array) fails its read: the step answers "4".
            auto const it = call.inArgs.find("spindowntime");
            minutes = it == call.inArgs.end() ? 0 : numberOf(it->second);
            if (minutes < 30 || minutes > 1440) {
                env::Trace::traceDebugFormat(
                    "%s: Minmum spindown value = 30 and Maximun spindown value = 1440 minis Null", call.name);
                return RETURN_INVALID_PARAMETER;
            }
        }
        _QV_CTRL_PROP record{};
        return root->SetDefaultSpindownTime(record, minutes) == 0 ? RETURN_SUCCESS : RETURN_FAILED;
    });
}

CimValue QuorvanHBAServiceProvider::SetLinkSpeed(Call& call) {
    return onController(call, "dynamic cast on icObj object is failed", [&](vxk::dtype::InternalController* root) -> std::string {
        // A parameter that is absent counts as a NUL one: 0.
        auto numberOrZero = [&](const char* name) {
            auto const it = call.inArgs.find(name);
            return it == call.inArgs.end() || it->second.isNul() ? 0 : numberOf(it->second);
        };
        int const phyIndex = numberOrZero("phyindex");
        int const linkSpeed = numberOrZero("linkspeed");
        _QV_CTRL_PROP record{};
        uint32_t const status = root->SetLinkSpeed(record, phyIndex, linkSpeed);
        if (status == 0)
            return RETURN_SUCCESS;
        if (status == 1)
            return RETURN_METHOD_NOT_SUPPORTED;
        if (status == 5)
            return RETURN_INVALID_PARAMETER;
        return RETURN_FAILED;
    });
}

CimValue QuorvanHBAServiceProvider::setEnablePI(Call& call) {
    return onController(call, "InternalController Object is NULL", [&](vxk::dtype::InternalController* root) -> std::string {
        return setPiState(call.inArgs, call.name, "enablePIState", [&](uint32_t state) {
            _QV_CTRL_PROP record{};
            return root->setEnablePI(record, state);
        });
    });
}

CimValue QuorvanHBAServiceProvider::setPreventPIImport(Call& call) {
    return onController(call, "InternalController Object is NULL", [&](vxk::dtype::InternalController* root) -> std::string {
        return setPiState(call.inArgs, call.name, "preventPIImportState", [&](uint32_t state) {
            _QV_CTRL_PROP record{};
            return root->setPreventPIImport(record, state);
        });
    });
}

CimValue QuorvanHBAServiceProvider::getEnablePI(Call& call) {
    return onController(call, "InternalController Object is NULL", [&](vxk::dtype::InternalController* root) -> std::string {
        return getPiState(root, 0, "enablePI", call.outArgs);
    });
}

CimValue QuorvanHBAServiceProvider::getPreventPIImport(Call& call) {
    return onController(call, "InternalController Object is NULL", [&](vxk::dtype::InternalController* root) -> std::string {
        return getPiState(root, 1, "preventPIImport", call.outArgs);
    });
}

} // namespace cim::prov::smi13::dod::base
