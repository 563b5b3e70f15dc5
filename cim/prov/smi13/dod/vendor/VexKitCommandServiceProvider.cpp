#include "cim/prov/smi13/dod/vendor/VexKitCommandServiceProvider.h"

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/vendor/VendorControllers.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/CommandParameters.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::vendor {

namespace {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;
using ServiceView = CommandServiceView;

constexpr char COMMAND_SERVICE_STEP[] = "VexKitCommandServiceProvider::executeMethod";
constexpr char COMMAND_SERVICE_EX_STEP[] = "VexKitCommandServiceProvider::invokeCommandEx";
constexpr char COMMAND_SERVICE_INVALID[] = "Execute Method failed.....Invalid Parameters";
constexpr int COMMAND_SERVICE_LIBTYPE_SHIFT = 24;

// The storage library that serves a library family.
std::string commandServiceLibraryName(long long libtype) {
    switch (libtype) {
    case vxk::dtype::Controller::LIBTYPE_QV:
        return "vexkit";
    case vxk::dtype::Controller::LIBTYPE_IR:
        return "vexkitir";
    case vxk::dtype::Controller::LIBTYPE_IR2:
        return "vexkitir-2";
    case vxk::dtype::Controller::LIBTYPE_IR3:
        return "vexkitir-3";
    default:
        return "unknown";
    }
}

const kit::KeyCodec COMMAND_SERVICE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};
// clang-format off
const kit::PropertyRow<ServiceView> COMMAND_SERVICE_KEYS[] = {
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_VexKitCommandService")},
    {"SystemCreationClassName", cim::adap::STRING, [](const ServiceView& v) -> kit::Value { return v.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const ServiceView& v) -> kit::Value { return v.sas; }},
    {"Name",                    cim::adap::STRING, [](const ServiceView& v) -> kit::Value { return commandServiceLibraryName(v.libtype); }},
};
const kit::PropertyRow<ServiceView> COMMAND_SERVICE_PROPERTIES[] = {
    {"EnabledStateOther", cim::adap::STRING, [](const ServiceView& v) -> kit::Value { return v.enabled ? "Enabled" : "Disabled"; }},
    {"LibType",           cim::adap::UINT32, [](const ServiceView& v) -> kit::Value { return std::to_string(v.libtype >> COMMAND_SERVICE_LIBTYPE_SHIFT); }},
    {"ControllerCount",   cim::adap::UINT32, [](const ServiceView& v) -> kit::Value { return std::to_string(v.controllerCount); }},
    {"Endianness",        cim::adap::UINT32, kit::constant("1")},
};
// clang-format on
const kit::ClassRows<ServiceView> COMMAND_SERVICE_ROWS{"VexKitCommandServiceProvider", "VexKitCommandService",
                                                COMMAND_SERVICE_KEY, kit::rows(COMMAND_SERVICE_KEYS),
                                                kit::rows(COMMAND_SERVICE_PROPERTIES)};

// The frame answers any failure of a method "4", traced as one text.
const kit::MethodFrameRows COMMAND_SERVICE_FRAME{COMMAND_SERVICE_STEP, "controller not found", "4", "1",
                                                 base::SERVICE_FRAME_FAILURE};

// "invokecommandex" traces its own failures by kind and answers "4".
void commandServiceTraceCaught(const char* step) {
    try {
        throw;
    } catch (env::QelaException&) {
        env::Trace::traceErrorFormat("%s - Caught QELA Exception.....", step);
    } catch (...) {
        env::Trace::traceErrorFormat("%s - Caught Exception.....", step);
    }
}
constexpr kit::FailurePolicy COMMAND_SERVICE_EX_FAILURE =
    kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_ERROR).otherAt(env::TRACE_ERROR).answering("4")
        .tracedBy(&commandServiceTraceCaught);

// Both methods take one "cmd" ("5" when it cannot be read; a missing or NULL one is each
// method's own "5"), checked once the pass-through is on: while it is off every call answers "1".
// "invokecommandex" reads it as a Base64 text; "invokecommand" reads its text as the path of a
// stored command, so a reference, whose text is its path, names the command as the same path
// given as a text does.
const kit::ParameterRow COMMAND_EX_ARGUMENTS[] = {{"cmd", cim::adap::STRING, kit::Shape::ONE, kit::Presence::OPTIONAL}};
const kit::ParameterRow COMMAND_ARGUMENTS[] = {{"cmd", cim::adap::REF, kit::Shape::ONE, kit::Presence::OPTIONAL}};
using CommandServiceRow = kit::MethodRow<VexKitCommandServiceProvider, ControllerTarget>;
// clang-format off
const CommandServiceRow COMMAND_SERVICE_METHODS[] = {
    {"invokecommandex", COMMAND_SERVICE_EX_STEP, COMMAND_SERVICE_EX_FAILURE, &VexKitCommandServiceProvider::invokeCommandEx,
     kit::arguments(COMMAND_EX_ARGUMENTS, kit::answering("5"))},
    {"invokecommand",   COMMAND_SERVICE_STEP,    kit::PASS_ON,              &VexKitCommandServiceProvider::invokeCommand,
     kit::arguments(COMMAND_ARGUMENTS, kit::answering("5"))},
    {nullptr,           COMMAND_SERVICE_STEP,    kit::PASS_ON,              &VexKitCommandServiceProvider::otherMethod,
     kit::noArguments()},
};
// clang-format on
const kit::MethodFrame<VexKitCommandServiceProvider, ControllerTarget> COMMAND_SERVICE_RUNNER{
    COMMAND_SERVICE_FRAME, kit::rows(COMMAND_SERVICE_METHODS)};

// The text of a parameter; empty when it is absent or null.
std::string commandServiceText(const cim::adap::CimPropertyMap& inArgs, const char* name) {
    auto const found = inArgs.find(name);
    return found == inArgs.end() || found->second.isNul() ? std::string() : found->second.getValue();
}

vxk::dtype::InternalController& commandServiceRoot(const VexKitCommandServiceProvider::Call& call,
                                                   const char* message) {
    QVK_VERIFY(call.target.root != nullptr, call.name, message);
    return *call.target.root;
}

} // namespace

VexKitCommandServiceProvider::VexKitCommandServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : MethodService(COMMAND_SERVICE_RUNNER, dispatcher, COMMAND_SERVICE_ROWS) {}

VexKitCommandServiceProvider::~VexKitCommandServiceProvider() = default;

bool VexKitCommandServiceProvider::passThroughEnabled() { return env::TraceImpl::getVexKitConfigProperty() == "true"; }

kit::ObjectList VexKitCommandServiceProvider::all() {
    kit::ObjectList found = base::controllersWhere(base::ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV);
    for (long long personality : {base::PERSONALITY_INITIATOR_TARGET, base::PERSONALITY_INTEGRATED_RAID}) {
        kit::ObjectList more = base::controllersWhere(base::ctrlattr::PERSONALITY, personality);
        found->splice(found->end(), *more);
    }
    return found;
}

ServiceView VexKitCommandServiceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "VexKitCommandServiceProvider::populateKeyAttributes";
    vxk::dtype::Controller* controller = base::asController(object, step, "Controller Object is NULL");
    ServiceView view;
    view.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    view.systemClass =
        controllerSystemClass(*controller, step, "internalController pointer is NULL", ItRule::SYSTEM_FLAG);
    view.libtype = base::attrInt(controller, base::ctrlattr::LIBTYPE);
    view.controllerCount = base::controllersWhere(base::ctrlattr::LIBTYPE, view.libtype)->size();
    view.enabled = passThroughEnabled();
    return view;
}

ControllerTarget VexKitCommandServiceProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return controllerTargetOf(object, COMMAND_SERVICE_STEP, "Controller Object is NULL");
}

CimValue VexKitCommandServiceProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                     const std::string& methodName,
                                                     const cim::adap::CimPropertyMap& inArgs,
                                                     cim::adap::CimPropertyMap& outArgs) {
    // The switch is read on every call, before anything else is looked at.
    if (!passThroughEnabled()) {
        env::Trace::traceErrorFormat("%s - Method: %s, passthru is not enabled", COMMAND_SERVICE_STEP,
                                     methodName.c_str());
        return kit::returnCode(RETURN_NOT_SUPPORTED);
    }
    return MethodService::executeMethod(path, methodName, inArgs, outArgs);
}

CimValue VexKitCommandServiceProvider::invokeCommandEx(Call& call) {
    std::string const text = commandServiceText(call.inArgs, "cmd");
    if (text.empty()) {
        env::Trace::traceDebugFormat("%s - Input parameter 'CMD' is NULL", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    unsigned long const textLength = static_cast<unsigned long>(text.size());
    env::Trace::traceDebugFormat("%s - Source Data Size: %lu", call.name, textLength);
    unsigned long const bound = env::System::decodeB64(text.data(), textLength, nullptr, 0);
    if (bound == 0) {
        env::Trace::traceDebugFormat("%s - decode failed, destination size invalid for source size: %lu", call.name,
                                     textLength);
        return kit::returnCode(RETURN_FAILED);
    }
    std::vector<uint8_t> buffer(bound);
    unsigned long const length = env::System::decodeB64(text.data(), textLength, buffer.data(), bound);
    // The controller object takes a 32-bit length: a longer buffer could not be described to it.
    if (length == 0 || length > std::numeric_limits<uint32_t>::max()) {
        env::Trace::traceDebugFormat("%s - decode failed for source size: %lu", call.name, textLength);
        return kit::returnCode(RETURN_FAILED);
    }
    vxk::dtype::InternalController& root = commandServiceRoot(call, "internalController pointer is NULL");
    uint32_t status = 0xFFFFFFFF;
    uint8_t* data = buffer.data();
    uint32_t const result = root.invokeRawCmdEx(data, static_cast<uint32_t>(length), status);
    env::Trace::traceDebugFormat("%s - invokeRawCmdEx returned : %u", call.name, result);
    if (result != 0) {
        env::Trace::traceErrorFormat("%s - invokeRawCmdEx failed with: %d", call.name, static_cast<int>(result));
        return kit::returnCode(RETURN_FAILED);
    }
    unsigned long const encodedLength = env::System::encodeB64(buffer.data(), length, nullptr, 0);
    if (encodedLength == 0) {
        env::Trace::traceDebugFormat("%s - encode failed, output size invalid for data size: %lu", call.name, length);
        return kit::returnCode(RETURN_FAILED);
    }
    std::vector<char> encoded(encodedLength + 1, '\0');
    if (env::System::encodeB64(buffer.data(), length, encoded.data(), encodedLength + 1) == 0) {
        env::Trace::traceDebugFormat("%s - encode failed for data size: %lu", call.name, length);
        return kit::returnCode(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s - encode outputdata done, returning data size: %lu", call.name, encodedLength);
    call.outArgs.emplace("cmd", CimValue(std::string(encoded.data(), encodedLength), cim::adap::STRING));
    call.outArgs.emplace("ReturnCode", CimValue(std::to_string(status), cim::adap::UINT32));
    return kit::returnCode(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

CimValue VexKitCommandServiceProvider::invokeCommand(Call& call) {
    std::string const text = commandServiceText(call.inArgs, "cmd");
    if (text.empty()) {
        env::Trace::traceInfo(COMMAND_SERVICE_INVALID, "", env::INTERNAL);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    cim::adap::CimObjectPath const request(text);
    std::string const instanceId = base::keyTextOrEmpty(request, "InstanceID");
    fwk::dtype::OID oid;
    {
        fwk::rep::RepositoryReadLock hold;
        kit::ObjectList const found = vxk::dtype::CommandParameters::withInstanceId(instanceId);
        if (found->empty()) {
            env::Trace::traceInfo(COMMAND_SERVICE_INVALID, "", env::INTERNAL);
            return kit::returnCode(MESSAGE_INVALID);
        }
        auto* params = dynamic_cast<vxk::dtype::CommandParameters*>(found->front());
        QVK_VERIFY(params != nullptr, call.name, "Dynamic cast of RepositoryObject failed");
        oid = params->getOID();
    }
    // The controller object copies the request under its own read hold, sends it with none held,
    // and writes the answer back in a transaction of its own.
    vxk::dtype::InternalController& root = commandServiceRoot(call, "icObj Object is NULL");
    return kit::returnCode(root.invokeRawCmd(oid) == 0 ? RETURN_JOB_COMPLETED_WITH_NO_ERROR : RETURN_FAILED);
}

CimValue VexKitCommandServiceProvider::otherMethod(Call& call) {
    env::Trace::traceErrorFormat("%s: Method not supported, %s", call.name, cim::adap::toLowerAscii(call.method).c_str());
    return kit::returnCode(RETURN_NOT_SUPPORTED);
}

} // namespace cim::prov::smi13::dod::vendor
