#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_DISKDEFAULTDIAGNOSTICPROVIDER_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_DISKDEFAULTDIAGNOSTICPROVIDER_H

// Provider of "QVK_DiskDefaultDiagnostic": the default drive diagnostic (a drive's short
// self-test), one per controller of every family, and its RunDiagnostic, which runs the test on
// the drive the ManagedElement argument names and answers "0" with a reference to the
// QVK_DiskDefaultDiagnosticJob of the run, on which it records the call.
//
// Threads: no state of its own. Instance requests run under the template's read hold.
// RunDiagnostic finds its controller under a read hold of its own, releases it, and holds the
// request thread for the drive's whole test (card commands), then names and records the job under
// a new read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"

namespace cim::prov::smi13::dod::diagnostics {

class DiskDefaultDiagnosticProvider : public base::ControllerRowProvider<DiagController> {
public:
    explicit DiskDefaultDiagnosticProvider(cim::prov::ProviderFacade* dispatcher);
    ~DiskDefaultDiagnosticProvider() override;

    // "rundiagnostic" (any case): "0" with the out-parameter "Job"; "5" for a missing or null
    // ManagedElement, one of another controller or class, one without DeviceID, or an unknown
    // controller; "4" when the test could not be started; another name "1". A ManagedElement text
    // that is no path fails with CimException code 1 and the parser's message.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    cim::adap::CimValue runDiagnostic(cim::prov::kit::MethodCall<cim::adap::CimObjectPath>& call);

protected:
    DiagController snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_DISKDEFAULTDIAGNOSTICPROVIDER_H
