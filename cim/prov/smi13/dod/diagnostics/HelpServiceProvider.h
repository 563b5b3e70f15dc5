#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_HELPSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_HELPSERVICEPROVIDER_H

// Provider of "QVK_HelpService": one diagnostic help service per controller, whose GetHelp hands
// back the help text of the self-check or of the default drive diagnostic from the message
// catalogue.
//
// Threads: no state of its own. Instance requests run under the template's read hold; GetHelp
// reads no repository object and opens the catalogue anew on every call.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"

namespace cim::prov::smi13::dod::diagnostics {

class HelpServiceProvider : public base::ControllerRowProvider<DiagController> {
public:
    // The document names GetHelp serves.
    static constexpr const char* SELFCHECKDETAILS = "Self-Check Details";
    static constexpr const char* DRIVEDEFAULTDETAILS = "Drive Default Details";

    explicit HelpServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~HelpServiceProvider() override;

    // "gethelp" (any case): "0" with the out-parameters "Format" (3) and "DocumentInfo"; "1" for a
    // document, format or delivery it does not serve; "5" for an absent, empty or unknown one;
    // another method name "1".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    cim::adap::CimValue getHelp(cim::prov::kit::MethodCall<cim::adap::CimObjectPath>& call);

protected:
    DiagController snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_HELPSERVICEPROVIDER_H
