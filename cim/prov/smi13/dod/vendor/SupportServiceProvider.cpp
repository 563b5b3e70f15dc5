#include "cim/prov/smi13/dod/vendor/SupportServiceProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/vendor/VendorControllers.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <vector>

namespace cim::prov::smi13::dod::vendor {

namespace {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;

constexpr char SUPPORT_SERVICE_STEP[] = "SupportServiceProvider::executeMethod";

const kit::KeyCodec SUPPORT_SERVICE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};
// clang-format off
const kit::PropertyRow<SupportServiceView> SUPPORT_SERVICE_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const SupportServiceView& v) -> kit::Value { return v.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const SupportServiceView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_SupportService")},
    {"Name",                    cim::adap::STRING, [](const SupportServiceView& v) -> kit::Value { return v.sas + " Support Service"; }},
};
// clang-format on
const kit::ClassRows<SupportServiceView> SUPPORT_SERVICE_ROWS{
    "SupportServiceProvider", "SupportService", SUPPORT_SERVICE_KEY, kit::rows(SUPPORT_SERVICE_KEYS),
    kit::Rows<kit::PropertyRow<SupportServiceView>>{nullptr, 0}};

const kit::MethodFrameRows SUPPORT_SERVICE_FRAME{SUPPORT_SERVICE_STEP, "Mallformed object path ", "4", "1",
                                                 base::SERVICE_CAUSE_FAILURE};

using SupportServiceRow = kit::MethodRow<SupportServiceProvider, ControllerTarget>;
// No method takes a parameter. The last row takes every other name: in-parameters are refused
// before the name is looked at.
// clang-format off
const SupportServiceRow SUPPORT_SERVICE_METHODS[] = {
    {"getdevicesupportprofile",   SUPPORT_SERVICE_STEP, kit::PASS_ON, &SupportServiceProvider::getDeviceSupportProfile, kit::noArguments()},
    {"cleardevicesupportprofile", SUPPORT_SERVICE_STEP, kit::PASS_ON, &SupportServiceProvider::clearDeviceSupportProfile, kit::noArguments()},
    {"checkpointstatedata",       SUPPORT_SERVICE_STEP, kit::PASS_ON, &SupportServiceProvider::checkpointStateData, kit::noArguments()},
    {nullptr,                     SUPPORT_SERVICE_STEP, kit::PASS_ON, &SupportServiceProvider::otherMethod, kit::noArguments()},
};
// clang-format on
const kit::MethodFrame<SupportServiceProvider, ControllerTarget> SUPPORT_SERVICE_RUNNER{
    SUPPORT_SERVICE_FRAME, kit::rows(SUPPORT_SERVICE_METHODS)};

// True (after the trace) when the call carries in-parameters, which no method takes.
bool supportServiceRefusesArguments(const SupportServiceProvider::Call& call) {
    if (call.inArgs.empty())
        return false;
    env::Trace::traceErrorFormat("%s -input parameters are not supported for: %s", call.name, call.method);
    return true;
}

vxk::dtype::InternalController& supportServiceRoot(const SupportServiceProvider::Call& call) {
    QVK_VERIFY(call.target.root != nullptr, call.name, "topLevelSystem is NULL");
    return *call.target.root;
}

} // namespace

SupportServiceProvider::SupportServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : MethodService(SUPPORT_SERVICE_RUNNER, dispatcher, SUPPORT_SERVICE_ROWS) {}

SupportServiceProvider::~SupportServiceProvider() = default;

SupportServiceView SupportServiceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "SupportServiceProvider::populateKeyAttributes";
    vxk::dtype::Controller* controller = base::asController(object, step, "dynamic_cast on Controller Object is failed");
    SupportServiceView view;
    view.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    view.systemClass = controllerSystemClass(*controller, step, "topLevelSystem NULL", ItRule::CONTROLLER_FLAG);
    return view;
}

ControllerTarget SupportServiceProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return controllerTargetOf(object, SUPPORT_SERVICE_STEP, "dynamic cast on Controller object is failed");
}

CimValue SupportServiceProvider::getDeviceSupportProfile(Call& call) {
    if (supportServiceRefusesArguments(call))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    vxk::dtype::InternalController& root = supportServiceRoot(call);
    std::string log;
    uint32_t const status = root.getTTYLog(log);
    env::Trace::traceDebugFormat("%s  -getTTYLog returned: %u, SupportProfileSize: %u", call.name, status,
                                 static_cast<unsigned>(log.size()));
    if (status == 0) {
        std::vector<std::string> bytes;
        CimValue::addStringToVectorByChar(bytes, log);
        call.outArgs.emplace("SupportProfile", CimValue(std::move(bytes), cim::adap::UINT8));
        return kit::returnCode(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
    }
    return kit::returnCode(answerOfStatus(status));
}

CimValue SupportServiceProvider::clearDeviceSupportProfile(Call& call) {
    if (supportServiceRefusesArguments(call))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    uint32_t const status = supportServiceRoot(call).clearTTYLog();
    env::Trace::traceDebugFormat("%s  - clearTTYLog returned Code: %u", call.name, status);
    return kit::returnCode(answerOfStatus(status));
}

CimValue SupportServiceProvider::checkpointStateData(Call& call) {
    if (supportServiceRefusesArguments(call))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    env::Trace::traceDebugFormat("%s  - Calling Persist on RepositoryManagementIntf", call.name);
    fwk::rep::RepositoryManagementIntf::persist();
    return kit::returnCode(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

CimValue SupportServiceProvider::otherMethod(Call& call) {
    if (supportServiceRefusesArguments(call))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    env::Trace::traceDebugFormat("%s: method not supported, Name: %s", call.name, call.method);
    return kit::returnCode(RETURN_NOT_SUPPORTED);
}

} // namespace cim::prov::smi13::dod::vendor
