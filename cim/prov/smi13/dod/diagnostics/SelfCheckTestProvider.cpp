#include "cim/prov/smi13/dod/diagnostics/SelfCheckTestProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "cim/prov/smi13/interop/RegisteredProfileProvider.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <memory>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;

namespace {

constexpr const char* SELF_TEST_PROVIDER = "SelfCheckTestProvider";
// The context of the method's checks.
constexpr const char* SELF_TEST_CONTEXT = "SelfCheckTestProvider::executeMethod()";

const kit::KeyCodec SELF_TEST_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<DiagController> SELF_TEST_KEYS[] = {
    {"SystemName",              cim::adap::STRING, [](const DiagController& c) -> kit::Value { return c.sas; }},
    {"SystemCreationClassName", cim::adap::STRING, [](const DiagController&) -> kit::Value { return kit::creationClassName("QuorvanHBA"); }},
    {"CreationClassName",       cim::adap::STRING, [](const DiagController&) -> kit::Value { return kit::creationClassName("SelfCheckTest"); }},
    {"Name",                    cim::adap::STRING, kit::constant("Quorvan:SelfCheckTest")},
};
// Characteristics: exclusive (2) and risky (5).
const kit::PropertyRow<DiagController> SELF_TEST_PROPERTIES[] = {
    {"ElementName",                  cim::adap::STRING, kit::constant("Self-Check Test")},
    {"Characteristics",              cim::adap::UINT16, kit::constantList({"2", "5"})},
    {"RegisteredProfile_InstanceID", cim::adap::STRING,
     [](const DiagController&) -> kit::Value { return interop::RegisteredProfileProvider::getInstanceID("Diagnostics Profile"); }},
};
// clang-format on

const kit::ClassRows<DiagController> SELF_TEST_ROWS{SELF_TEST_PROVIDER, "SelfCheckTest", SELF_TEST_KEY,
                                                    kit::rows(SELF_TEST_KEYS), kit::rows(SELF_TEST_PROPERTIES)};

// Every failure of the method is raised as a CimException, traced as a caught QelaException (a
// CimException is one).
const kit::PathFrameRows SELF_TEST_FRAME{"SelfCheckTestProvider::executeMethod", "method not supported", RETURN_NOT_SUPPORTED,
                                         kit::RAISE_QELA_AS_CIM};
// The settings are optional, and the text of any value is read as their path. A DiagSetting of no
// single text fails with CIM status 4 (the method has no return code for a parameter it cannot
// read); a text that is no path, or names settings the method cannot use, is its own to answer.
const kit::ParameterRow SELF_TEST_ARGUMENTS[] = {
    {"DiagSetting", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
const kit::MethodRow<SelfCheckTestProvider, cim::adap::CimObjectPath> SELF_TEST_METHODS[] = {
    {"rundiagnostic", "SelfCheckTestProvider::runDiagnostic", kit::PASS_ON, &SelfCheckTestProvider::runDiagnostic,
     kit::arguments(SELF_TEST_ARGUMENTS, kit::INVALID_PARAMETER_STATUS)},
};
const kit::PathMethodFrame<SelfCheckTestProvider> SELF_TEST_METHOD_RUNNER{SELF_TEST_FRAME, kit::rows(SELF_TEST_METHODS)};

} // namespace

SelfCheckTestProvider::SelfCheckTestProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, SELF_TEST_ROWS, base::ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV) {}

SelfCheckTestProvider::~SelfCheckTestProvider() = default;

DiagController SelfCheckTestProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    // The self-check names its system "QVK_QuorvanHBA" whatever the controller's family.
    return DiagController{base::controllerSasOf(object, "SelfCheckTestProvider::snapshot", "Controller Object is NULL").sas,
                          std::string()};
}

CimValue SelfCheckTestProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                              const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) {
    env::Trace::traceDebugFormat("SelfCheckTestProvider::executeMethod: RunDiagnosticService: method name = %s",
                                 methodName.c_str());
    return SELF_TEST_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> SelfCheckTestProvider::methodSignatures() const {
    return SELF_TEST_METHOD_RUNNER.signatures();
}

std::string SelfCheckTestProvider::testTimeOf(const cim::adap::CimPropertyMap& inArgs, const char* step) {
    auto const setting = inArgs.find("DiagSetting");
    if (setting == inArgs.end() || setting->second.isNul())
        return TEST_DURATION_DEFAULT;
    // The value's text is the settings path: a value of no single text fails in its read, a text
    // that is no path with the parser's message (env::QelaException code 1 both).
    cim::adap::CimObjectPath const settingsPath(setting->second.getValue());
    env::Trace::traceDebugFormat("%s: to get settings provider: %s", step, settingsPath.getClassName().c_str());
    // Whatever instance provider serves the class is asked: what it answers for the path (its own
    // failure included) is the settings, and a class without a list of test times fails its read.
    auto* settings = dynamic_cast<cim::prov::InstanceProvider*>(
        getDispatcher()->getProvider(cim::adap::CimObjectPath("", "", settingsPath.getClassName(), {})));
    QVK_VERIFY(settings != nullptr, SELF_TEST_CONTEXT, "Failed to get settings provider");
    env::Trace::traceDebugFormat("%s: to get settings instance", step);
    // The provider takes its own read hold.
    std::unique_ptr<cim::adap::CimInstance> instance = settings->getInstance(settingsPath);
    QVK_VERIFY(instance != nullptr, SELF_TEST_CONTEXT, "Failed to get settings instance");
    // No LoopControlParameter, or one that is no list, fails here (code 1, the value's own text).
    std::vector<std::string> const times = instance->getProperty(PROPERTY_LOOPCONTROLPARAMETER).getValueCollection();
    std::string testTime = TEST_DURATION_DEFAULT;
    if (!times.empty())
        testTime = times.front();
    env::Trace::traceDebugFormat("%s: testTime = %s", step, testTime.c_str());
    return testTime;
}

CimValue SelfCheckTestProvider::runDiagnostic(kit::MethodCall<cim::adap::CimObjectPath>& call) {
    env::Trace::traceDebugFormat("%s: RunDiagnosticService", call.name);
    std::optional<std::string> const testTime = selfCheckTestTime(testTimeOf(call.inArgs, call.name));
    if (!testTime) {
        // The command's field holds a count of 0 to 2147483647; anything else would reach the
        // firmware cut or clamped.
        env::Trace::traceErrorFormat("%s: test time is no count the self-check can carry", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller =
        diagControllerBySas(base::keyText(call.target, PROPERTY_SYSTEMNAME), SELF_TEST_CONTEXT, "Controller Object is NULL");
    if (controller == nullptr) {
        env::Trace::traceErrorFormat("%s: controller not found", call.name);
        throw cim::adap::CimException(call.name, 1, "controller not found", __LINE__, __FILE__);
    }
    std::string jobId;
    if (controller->runSelfCheckTest(*testTime, jobId) != 0) {
        env::Trace::traceErrorFormat("%s: failed to start self-check test", call.name);
        return kit::returnCode(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s: Job ID: %s", call.name, jobId.c_str());
    return diagnosticStarted(getDispatcher(), call, "SelfCheckJob", typeid(vxk::dtype::SelfCheckJobComponent), jobId);
}

} // namespace cim::prov::smi13::dod::diagnostics
