#include "cim/prov/smi13/dod/diagnostics/HelpServiceProvider.h"

#include "cim/prov/AttributeRows.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/Constants.h"
#include "env/LocalizedStrings.h"
#include "env/Trace.h"

#include <initializer_list>
#include <string>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;

namespace {

constexpr const char* HELP_PROVIDER = "HelpServiceProvider";

const kit::KeyCodec HELP_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

const std::vector<kit::PropertyRow<DiagController>>& HELP_KEYS = env::lasting(diagServiceKeys("HelpService", "DiagnosticHelpService"));
// clang-format off
// DocumentFormat has as many entries as DocumentsAvailable.
const kit::PropertyRow<DiagController> HELP_PROPERTIES[] = {
    {"ElementName",        cim::adap::STRING, kit::constant("Diagnostic Help Service")},
    {"DeliveryOptions",    cim::adap::UINT16, kit::constantList({"2"})},
    {"DocumentFormat",     cim::adap::UINT16, kit::constantList({"3", "3"})},
    {"DocumentsAvailable", cim::adap::STRING, kit::constantList({"Self-Check Details", "Drive Default Details"})},
};
// clang-format on

const kit::ClassRows<DiagController> HELP_ROWS{HELP_PROVIDER, "HelpService", HELP_KEY, kit::rows(HELP_KEYS),
                                               kit::rows(HELP_PROPERTIES)};

// GetHelp's failures: a CimException passes unchanged, a repository failure is raised again as a
// CimException keeping its code, anything else becomes code 1.
constexpr kit::FailurePolicy HELP_METHOD_FAILURE =
    kit::catching().qelaAt(env::TRACE_ERROR).otherAt(env::TRACE_ERROR).otherAs("Unexpected system exception")
        .keepingCause();

const kit::PathFrameRows HELP_FRAME{"HelpServiceProvider::executeMethod", nullptr, RETURN_NOT_SUPPORTED,
                                    HELP_METHOD_FAILURE};
// clang-format off
const kit::ParameterRow HELP_ARGUMENTS[] = {
    {"RequestedDocument", cim::adap::STRING, kit::Shape::ONE, kit::Presence::REQUIRED},
    {"Format",            cim::adap::UINT16, kit::Shape::ONE, kit::Presence::REQUIRED},
    {"RequestedDelivery", cim::adap::UINT16, kit::Shape::ONE, kit::Presence::REQUIRED},
};
// clang-format on
const kit::MethodRow<HelpServiceProvider, cim::adap::CimObjectPath> HELP_METHODS[] = {
    {"gethelp", "HelpServiceProvider::executeMethod", kit::PASS_ON, &HelpServiceProvider::getHelp,
     kit::arguments(HELP_ARGUMENTS, kit::answering("5"))},
};
const kit::PathMethodFrame<HelpServiceProvider> HELP_METHOD_RUNNER{HELP_FRAME, kit::rows(HELP_METHODS)};

// How GetHelp takes one numeric parameter: the text it serves, the texts it knows but does not
// serve ("1"), everything else invalid ("5").
struct HelpChoice {
    const char* parameter;
    const char* served;
    std::initializer_list<const char*> unsupported;
    const char* invalidTrace;
    const char* unsupportedTrace;
};
const HelpChoice HELP_FORMAT{"Format", "3", {"0", "1", "2", "4", "5", "6"}, "invalid Document format parameter",
                             "Document format is not supported"};
const HelpChoice HELP_DELIVERY{"RequestedDelivery", "2", {"1", "3", "5", "6"}, "invalid delivery Option parameter",
                               "delivery Option is not supported"};

// The parameter's text, or nothing when it is absent or empty.
const CimValue* helpParameter(const cim::adap::CimPropertyMap& in, const char* name) {
    auto const it = in.find(name);
    return it == in.end() || it->second.isEmpty() ? nullptr : &it->second;
}

// Null when the choice is served; else the return code, after its trace.
const char* refusedChoice(const cim::adap::CimPropertyMap& in, const HelpChoice& choice, const char* step) {
    const CimValue* value = helpParameter(in, choice.parameter);
    if (value == nullptr) {
        env::Trace::traceErrorFormat("%s: %s", step, choice.invalidTrace);
        return RETURN_INVALID_PARAMETER;
    }
    std::string const text = value->getValue();
    if (text == choice.served)
        return nullptr;
    for (const char* known : choice.unsupported)
        if (text == known) {
            env::Trace::traceErrorFormat("%s: %s", step, choice.unsupportedTrace);
            return RETURN_NOT_SUPPORTED;
        }
    env::Trace::traceErrorFormat("%s: %s", step, choice.invalidTrace);
    return RETURN_INVALID_PARAMETER;
}

} // namespace

HelpServiceProvider::HelpServiceProvider(cim::prov::ProviderFacade* dispatcher) : ControllerRowProvider(dispatcher, HELP_ROWS) {}

HelpServiceProvider::~HelpServiceProvider() = default;

DiagController HelpServiceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return diagControllerOf(object, "HelpServiceProvider::populateKeyAttributes");
}

CimValue HelpServiceProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                            const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) {
    if (cim::adap::toLowerAscii(methodName) != "gethelp")
        env::Trace::traceErrorFormat("HelpServiceProvider::executeMethod: method not supported (%s)", methodName.c_str());
    return HELP_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> HelpServiceProvider::methodSignatures() const {
    return HELP_METHOD_RUNNER.signatures();
}

CimValue HelpServiceProvider::getHelp(kit::MethodCall<cim::adap::CimObjectPath>& call) {
    env::Trace::traceDebugFormat("%s: GetHelp", call.name);
    const CimValue* document = helpParameter(call.inArgs, "RequestedDocument");
    if (document == nullptr) {
        env::Trace::traceErrorFormat("%s: invalid RequestedDocument parameter", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    std::string const name = document->getValue();
    if (name != SELFCHECKDETAILS && name != DRIVEDEFAULTDETAILS) {
        env::Trace::traceErrorFormat("%s: RequestedDocument is not supported", call.name);
        return kit::returnCode(RETURN_NOT_SUPPORTED);
    }
    env::Trace::traceDebugFormat("%s: first parameter = %s", call.name, name.c_str());
    if (const char* refused = refusedChoice(call.inArgs, HELP_FORMAT, call.name))
        return kit::returnCode(refused);
    env::Trace::traceDebugFormat("%s: second parameter = %s", call.name, HELP_FORMAT.served);
    if (const char* refused = refusedChoice(call.inArgs, HELP_DELIVERY, call.name))
        return kit::returnCode(refused);
    // The key alone: an entry with a conversion is refused by the catalogue, which answers the key.
    std::string text = env::i18n::LocalizedStrings::getString(name == SELFCHECKDETAILS ? "HELP_SELFCHECK" : "HELP_DISK_DIAGNOSTIC");
    if (text.empty())
        text = "NULL string obtained from LocalizedStrings";
    env::Trace::traceDebugFormat("%s: help text = %s", call.name, text.c_str());
    call.outArgs.emplace("Format", CimValue(HELP_FORMAT.served, cim::adap::UINT16));
    call.outArgs.emplace("DocumentInfo", CimValue(text, cim::adap::STRING));
    env::Trace::traceDebugFormat("%s: inserted output parameters, to return", call.name);
    return kit::returnCode(RETURN_SUCCESS);
}

} // namespace cim::prov::smi13::dod::diagnostics
