#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_QELASUPPORTSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_QELASUPPORTSERVICEPROVIDER_H

// Provider of "QVK_QelaSupportService": one support service per controller and its support
// method "ExecuteSupportMethod", whose "MethodName" argument holds a command word and its options:
// "ping" (answers "\npong"), "help" (the list of commands), "dumprepository" (text dumps of the
// repository, its summary, the event distributor, the objects of one type or one object by its
// OID); "settracelevel" and "assemblesupportbundle" answer that they are not implemented. The
// answer is the one element of the out-parameter "OutArgs".
//
// The dumps show the repository's stored values, in which no secret is kept in the clear (the
// jobs mask the keys and pass phrases of the calls they record).
//
// Threads: no state of its own. Instance requests run under the template's read hold. The object
// dumps hold a repository read hold from their query until the last object's text is built; the
// whole-repository and distributor dumps lock inside the repository and the distributor.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dtype/OID.h"

#include <set>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::diagnostics {

// The support help text.
std::string getHelpText();
// The OID of its text form: fields cut at ":", each read as "%x" reads a hexadecimal number (0
// when none), one byte (its low eight bits) per field.
fwk::dtype::OID string2Oid(const std::string& text);

class QelaSupportServiceProvider : public base::ControllerRowProvider<base::ControllerSas> {
public:
    explicit QelaSupportServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~QelaSupportServiceProvider() override;

    // "executesupportmethod" (any case): "0" with "OutArgs"; "1" for another method name, no
    // "MethodName", or no command word in it. A failing dump, or an argument that gives no text
    // (whatever the method name), fails the call (CimException code 1).
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    cim::adap::CimValue executeSupportMethod(cim::prov::kit::MethodCall<cim::adap::CimObjectPath>& call);

    // The answer of "dumprepository" with `options` (the tokens after it, in byte order; the ones
    // used are removed).
    std::string dumpRepository(std::vector<std::string>& options);
    // The objects of the type name the options give ("-vv": each with its attributes).
    std::string getObjects(std::vector<std::string>& options);
    // The object of an OID text, with its attributes.
    std::string getOidInstance(const std::string& oidText);

protected:
    base::ControllerSas snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_QELASUPPORTSERVICEPROVIDER_H
