#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICDESCRIPTIONPROVIDERS_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICDESCRIPTIONPROVIDERS_H

// The read-only classes that describe the two diagnostics: their logs (one per controller, named
// by its SAS address, so that records pair with them), their software identities and the
// self-check capabilities.
//   "QVK_DiskDefaultDiagnosticLog"      every controller
//   "QVK_SelfCheckDiagnosticLog"        controllers of the controller line (a get: any)
//   "QVK_DiskDefaultDiagnosticIdentity" every controller
//   "QVK_SelfCheckIdentity"             one instance made of constants
//   "QVK_SelfCheckCapabilities"         one instance made of constants
// The logs hold no records of their own and answer every method "1".
//
// Threads: no state of their own. Instance requests run under the template's read hold (the two
// classes made of constants read no stored object).

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>
#include <utility>

namespace cim::prov::smi13::dod::diagnostics {

// MajorVersion and MinorVersion of a version text: from its first digit on, the two characters at
// position 3 and those at position 9; "0" and "0" for a text without a digit, for "0", and for a
// text too short to hold position 9 (such as "Alpha1").
std::pair<std::string, std::string> selfCheckVersion(const std::string& version);

// A log of the diagnostic: Caption and ElementName differ between the two; the self-check log
// lists the controller line only.
class DiagnosticLogProvider : public cim::prov::kit::RowProvider<base::ControllerSas> {
public:
    // "1" for every method.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;

protected:
    DiagnosticLogProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<base::ControllerSas> rows,
                          bool lineOnly, env::TraceLevel unsupportedLevel);
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    base::ControllerSas snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    bool m_LineOnly;
    env::TraceLevel m_UnsupportedLevel;
};

class DiskDefaultDiagnosticLogProvider : public DiagnosticLogProvider {
public:
    explicit DiskDefaultDiagnosticLogProvider(cim::prov::ProviderFacade* dispatcher);
};

class SelfCheckDiagnosticLogProvider : public DiagnosticLogProvider {
public:
    static constexpr const char* DIAGNOSTIC_LOG_CAPTION = "Diagnostic Results Log";
    static constexpr const char* DIAGNOSTIC_LOG_ELEMENTNAME = "SelfCheckResults";
    explicit SelfCheckDiagnosticLogProvider(cim::prov::ProviderFacade* dispatcher);
};

// What the disk default identity shows of a controller.
struct DiskIdentityView {
    std::string sas;
    std::string productName;
    std::string serial;
    bool controllerLine = false;
};

class DiskDefaultDiagnosticIdentityProvider : public base::ControllerRowProvider<DiskIdentityView> {
public:
    explicit DiskDefaultDiagnosticIdentityProvider(cim::prov::ProviderFacade* dispatcher);

protected:
    DiskIdentityView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

// The one instance of a class made of constants.
struct ConstantInstance {};

// A class of one instance made of constants: every key names it.
class ConstantInstanceProvider : public cim::prov::kit::RowProvider<ConstantInstance> {
protected:
    using RowProvider::RowProvider;
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ConstantInstance snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

class SelfCheckIdentityProvider : public ConstantInstanceProvider {
public:
    explicit SelfCheckIdentityProvider(cim::prov::ProviderFacade* dispatcher);
};

class SelfCheckCapabilitiesProvider : public ConstantInstanceProvider {
public:
    explicit SelfCheckCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICDESCRIPTIONPROVIDERS_H
