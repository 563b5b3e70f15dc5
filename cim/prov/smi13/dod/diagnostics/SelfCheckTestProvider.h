#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKTESTPROVIDER_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKTESTPROVIDER_H

// Provider of "QVK_SelfCheckTest": the controller self-check, one test per controller of the
// controller line (a get finds any controller by its SAS address), and its RunDiagnostic, which
// runs the self-check through the controller object and answers "0" with a reference to the
// QVK_SelfCheckJob the run left, on which it records the call.
//
// Threads: no state of its own. Instance requests run under the template's read hold.
// RunDiagnostic reads the named settings instance through the provider of its class, finds its
// controller under a read hold of its own, releases it, runs the self-check (a card command that
// holds the request thread until the controller answered), then names and records the job under
// a new read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"

namespace cim::prov::smi13::dod::diagnostics {

class SelfCheckTestProvider : public base::ControllerRowProvider<DiagController> {
public:
    explicit SelfCheckTestProvider(cim::prov::ProviderFacade* dispatcher);
    ~SelfCheckTestProvider() override;

    // "rundiagnostic" (any case): "0" with the out-parameter "Job"; "4" when the self-check
    // failed; "5" for a test time that the command cannot carry; another name "1".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    cim::adap::CimValue runDiagnostic(cim::prov::kit::MethodCall<cim::adap::CimObjectPath>& call);

protected:
    DiagController snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The test time the DiagSetting argument names ("5" without one): the first element of the
    // LoopControlParameter of the instance that the instance provider of the path's class gives
    // for the path, whatever the class. Throws env::QelaException code 1 for a value of no single
    // text or a text that is no path, the verify failure "Failed to get settings provider" for a
    // class no instance provider serves, as that provider's getInstance does, and code 1 from the
    // value's read for an instance without a LoopControlParameter list.
    std::string testTimeOf(const cim::adap::CimPropertyMap& inArgs, const char* step);
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKTESTPROVIDER_H
