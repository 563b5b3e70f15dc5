#include "cim/prov/smi13/dod/diagnostics/DiskDefaultDiagnosticProvider.h"

#include "cim/adap/CimText.h"
#include "cim/prov/AttributeRows.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/Constants.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <cstdint>
#include <typeinfo>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;

namespace {

constexpr const char* DISK_DIAG_PROVIDER = "DiskDefaultDiagnosticProvider";

const kit::KeyCodec DISK_DIAG_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};

const std::vector<kit::PropertyRow<DiagController>>& DISK_DIAG_KEYS =
    env::lasting(diagServiceKeys("DiskDefaultDiagnostic", "DiskDefaultDiagnostic"));
// clang-format off
// Characteristics: exclusive (2) and risky (5).
const kit::PropertyRow<DiagController> DISK_DIAG_PROPERTIES[] = {
    {"ElementName",     cim::adap::STRING, kit::constant("DiskDefaultDiagnostic")},
    {"Characteristics", cim::adap::UINT16, kit::constantList({"2", "5"})},
};
// clang-format on

const kit::ClassRows<DiagController> DISK_DIAG_ROWS{DISK_DIAG_PROVIDER, "DiskDefaultDiagnostic", DISK_DIAG_KEY,
                                                    kit::rows(DISK_DIAG_KEYS), kit::rows(DISK_DIAG_PROPERTIES)};

// Every failure of the method is raised as a CimException, traced as a caught QelaException (a
// CimException is one).
const kit::PathFrameRows DISK_DIAG_FRAME{"DiskDefaultDiagnosticProvider::executeMethod", "method not supported",
                                         RETURN_NOT_SUPPORTED, kit::RAISE_QELA_AS_CIM};
// The drive to test, answered "5" when it cannot be one of the request's controller; a text that is
// no path is the method's own failure.
const kit::ParameterRow DISK_DIAG_ARGUMENTS[] = {
    {"ManagedElement", cim::adap::REF, kit::Shape::ONE, kit::Presence::REQUIRED},
};
const kit::MethodRow<DiskDefaultDiagnosticProvider, cim::adap::CimObjectPath> DISK_DIAG_METHODS[] = {
    {"rundiagnostic", "DiskDefaultDiagnosticProvider::runDiagnostic", kit::PASS_ON, &DiskDefaultDiagnosticProvider::runDiagnostic,
     kit::arguments(DISK_DIAG_ARGUMENTS, kit::answering("5"))},
};
const kit::PathMethodFrame<DiskDefaultDiagnosticProvider> DISK_DIAG_METHOD_RUNNER{DISK_DIAG_FRAME,
                                                                                  kit::rows(DISK_DIAG_METHODS)};

} // namespace

DiskDefaultDiagnosticProvider::DiskDefaultDiagnosticProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, DISK_DIAG_ROWS) {}

DiskDefaultDiagnosticProvider::~DiskDefaultDiagnosticProvider() = default;

DiagController DiskDefaultDiagnosticProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return diagControllerOf(object, "DiskDefaultDiagnosticProvider::snapshot");
}

CimValue DiskDefaultDiagnosticProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                                      const cim::adap::CimPropertyMap& inArgs,
                                                      cim::adap::CimPropertyMap& outArgs) {
    env::Trace::traceDebugFormat("DiskDefaultDiagnosticProvider::executeMethod: method name = %s", methodName.c_str());
    return DISK_DIAG_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> DiskDefaultDiagnosticProvider::methodSignatures() const {
    return DISK_DIAG_METHOD_RUNNER.signatures();
}

CimValue DiskDefaultDiagnosticProvider::runDiagnostic(kit::MethodCall<cim::adap::CimObjectPath>& call) {
    env::Trace::traceDebugFormat("%s: RunDiagnostic", call.name);
    std::string const systemName = base::keyTextOrEmpty(call.target, PROPERTY_SYSTEMNAME);
    auto const element = call.inArgs.find("ManagedElement");
    // A null reference or a drive path without DeviceID names no drive: refused like a missing
    // reference rather than run on device 0.
    if (element == call.inArgs.end() || element->second.isNul())
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    // The value's text form is the drive's path; a text that is no path fails with the parser's
    // message.
    cim::adap::CimObjectPath const drive(element->second.toStr(false));
    if (base::keyTextOrEmpty(drive, PROPERTY_SYSTEMNAME) != systemName ||
        cim::adap::toLowerAscii(drive.getClassName()) != cim::adap::toLowerAscii(kit::creationClassName("DiskDrive")))
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    CimValue const deviceKey = drive.getKey("DeviceID");
    if (deviceKey.isNul())
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    std::string const device = base::afterFirst(deviceKey.toStr(false), '_');

    vxk::dtype::InternalController* controller = diagControllerBySas(systemName, call.name, "controller Object is NULL");
    if (controller == nullptr)
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    std::string jobId;
    auto const deviceId = static_cast<std::uint16_t>(env::System::stringToInt(device));
    if (controller->runDiagnosticOnDrive(controller->getControllerId(), deviceId, jobId) != 0) {
        env::Trace::traceErrorFormat("%s: failed to start disk  diagnostic test", call.name);
        return kit::returnCode(RETURN_FAILED);
    }
    env::Trace::traceDebugFormat("%s: JobOiD: %s", call.name, jobId.c_str());
    return diagnosticStarted(getDispatcher(), call, "DiskDefaultDiagnosticJob",
                             typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), jobId);
}

} // namespace cim::prov::smi13::dod::diagnostics
