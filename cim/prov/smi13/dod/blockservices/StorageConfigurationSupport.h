#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONSUPPORT_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONSUPPORT_H

// Small helpers the sources of the storage configuration service share: class-name comparison,
// given parameters, property texts and another provider of the namespace.
//
// Threads: stateless.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <memory>
#include <string>

namespace cim::prov::smi13::dod::blockservices::cfgsupport {

using cim::adap::CimObjectPath;
using cim::adap::CimValue;

inline std::string poolLower(const std::string& text) { return cim::adap::toLowerAscii(text); }
inline std::string poolVendorClass(const char* word) { return env::VENDOR_STRING + word; }
inline bool poolIsClass(const CimObjectPath& path, const char* word) { return poolLower(path.getClassName()) == poolLower(poolVendorClass(word)); }

// A parameter given: present and not NUL.
inline const CimValue* poolGiven(const cim::adap::CimPropertyMap& inArgs, const std::string& name) {
    auto const found = inArgs.find(name);
    return found == inArgs.end() || found->second.isNul() ? nullptr : &found->second;
}

// The text of an instance's property; empty when it has none.
inline std::string poolPropertyText(const cim::adap::CimInstance& instance, const std::string& name) {
    CimValue const value = instance.getProperty(name);
    return value.isNul() ? std::string() : value.getValue();
}

// The provider of `className`; the check fails with `message` (and the class as extra text).
inline cim::prov::InstanceProvider* poolProviderOf(cim::prov::ProviderFacade* facade, const std::string& className,
                                        const char* context, const char* message, bool classAsExtra = false) {
    auto* provider = dynamic_cast<cim::prov::InstanceProvider*>(facade->getProvider(CimObjectPath("", "", className, {})));
    QVK_VERIFY(provider != nullptr, context, message, classAsExtra ? className : std::string());
    return provider;
}

} // namespace cim::prov::smi13::dod::blockservices::cfgsupport

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONSUPPORT_H
