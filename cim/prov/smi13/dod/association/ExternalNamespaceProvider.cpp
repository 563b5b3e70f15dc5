/*
 * Serves one process-wide computer system instance through the provider interface.
 * addHostComputerSystem fills the static m_HostComputerSystem at start-up, and both read
 * operations check the requested class against it and build their answer from it, without querying
 * anything else per request. Until it is filled, its empty class name marks it as absent, and the
 * readers answer with an empty collection or null instead of a blank instance. Association queries
 * never look at it and always come back empty.
 */
#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimText.h"
#include "cim/prov/smi13/DodConstant.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim::prov::smi13::dod::association {

// A reference cannot be rebound, so the assignment in addHostComputerSystem changes this one
// object in place and every provider object sees the result.
cim::adap::CimInstance& ExternalNamespaceProvider::m_HostComputerSystem = env::lastingObject<cim::adap::CimInstance>();

void ExternalNamespaceProvider::addHostComputerSystem(cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("ExternalNamespaceProvider::addHostComputerSystem");
    // Traced before the host is replaced, so the log shows the path as the caller passed it.
    env::Trace::traceDebugFormat("%s:   Adding object %s.", fl.name(),
                                 instance.getObjectPath().toStr(false).c_str());
    // The assignment must come first: it overwrites the whole held instance, so a host or property
    // set earlier would be lost.
    m_HostComputerSystem = instance;
    // `path` is a local object; the new host reaches the held instance only through setObjectPath.
    cim::adap::CimObjectPath path = m_HostComputerSystem.getObjectPath();
    path.setHost(env::System::getHostName());
    m_HostComputerSystem.setObjectPath(path);
    m_HostComputerSystem.addProperty("RegisteredProfile_InstanceID",
                                     env::VENDOR_STRING + ":Host Hardware RAID_1.2.0");
}

ExternalNamespaceProvider::ExternalNamespaceProvider(ProviderFacade* dispatcher)
    : AssociationProvider(dispatcher) {
    populateXRefTable();
}

ExternalNamespaceProvider::~ExternalNamespaceProvider() = default;

void ExternalNamespaceProvider::populateXRefTable() {
    // The host class is paired by the default table's profile rows through the stamp the held
    // instance carries; this provider itself pairs nothing.
}

std::string ExternalNamespaceProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "ExternalNamespace";
}

std::unique_ptr<cim::adap::CimInstances> ExternalNamespaceProvider::enumerateInstances(
    const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl("ExternalNamespaceProvider::enumerateInstances");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        env::Trace::traceDebugFormat("%s: Params: Input Path = %s", fl.name(), path.toStr(false).c_str());
        // Both names are lowered before comparing, so a request for "RODAZU_COMPUTERSYSTEM"
        // matches a held "RODAZU_ComputerSystem".
        std::string const requested = cim::adap::toLowerAscii(path.getClassName());
        std::string const held = cim::adap::toLowerAscii(m_HostComputerSystem.getClassName());
        auto result = std::make_unique<cim::adap::CimInstances>();
        if (requested == held) {
            env::Trace::traceDebugFormat("%s: reqClassName: %s  ==  cacheClassName: %s OK", fl.name(),
                                         requested.c_str(), held.c_str());
            // Equal names can also mean both are empty, when nothing is held and the path names no
            // class. This test keeps a blank instance out of the result.
            if (!held.empty())
                result->push_back(std::make_unique<cim::adap::CimInstance>(m_HostComputerSystem));
            else
                env::Trace::traceDebugFormat("%s: Vendor Host Computer System instance not present", fl.name());
        } else {
            env::Trace::traceDebugFormat("%s: reqClassName: %s  !=  cacheClassName: %s", fl.name(),
                                         path.getClassName().c_str(), m_HostComputerSystem.getClassName().c_str());
        }
        return result;
    });
}

std::unique_ptr<cim::adap::CimInstance> ExternalNamespaceProvider::getInstance(const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl("ExternalNamespaceProvider::getInstance");
    // The lambda spells out its return type because it returns both nullptr and a unique_ptr, from
    // which no single type can be deduced.
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::TRACE_AND_RETHROW,
                                  [&]() -> std::unique_ptr<cim::adap::CimInstance> {
        env::Trace::traceDebugFormat("%s: Params: Input path = %s", fl.name(), path.toStr(false).c_str());
        // Tested before the class comparison, since an empty requested class would otherwise equal
        // the empty held one and yield a blank instance.
        if (m_HostComputerSystem.getClassName().empty()) {
            env::Trace::traceDebugFormat("%s: Vendor Host Computer System instance not present", fl.name());
            return nullptr;
        }
        if (path.getClassName() != m_HostComputerSystem.getClassName())
            return nullptr;
        // Each caller gets its own new object, so the shared one is never handed out.
        return std::make_unique<cim::adap::CimInstance>(m_HostComputerSystem);
    });
}

std::unique_ptr<cim::adap::CimInstances> ExternalNamespaceProvider::References(const cim::adap::CimObjectPath&,
                                                                               const cim::adap::CimObjectPath&,
                                                                               std::string) {
    // An empty collection, not null, stands for "no associations"; Associators does the same.
    return std::make_unique<cim::adap::CimInstances>();
}

std::unique_ptr<cim::adap::CimInstances> ExternalNamespaceProvider::Associators(const cim::adap::CimObjectPath&,
                                                                                const cim::adap::CimObjectPath&,
                                                                                const std::string&, std::string,
                                                                                std::string) {
    return std::make_unique<cim::adap::CimInstances>();
}

} // namespace cim::prov::smi13::dod::association
