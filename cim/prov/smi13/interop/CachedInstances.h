#ifndef CIM_PROV_SMI13_INTEROP_CACHEDINSTANCES_H
#define CIM_PROV_SMI13_INTEROP_CACHEDINSTANCES_H

// The request side shared by the interop providers, which build their instances once at
// construction and answer every request from copies: the frame each operation runs in,
// enumeration with the request's location, the paths of an enumeration, and the exact look-up of
// one cached instance.
//
// Threads: the caches are read only after construction; these routines only read and copy them.

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/ProviderKit.h"
#include "env/CatchConvention.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cim::prov::smi13::interop {

// InstanceID to cached instance, in byte order of the InstanceID.
using InstanceCache = std::map<std::string, cim::adap::CimInstance>;

// Where an interop provider's operations run: its class name begins each operation's logger name,
// and its source text is where a failure that is no exception of ours is said to come from.
struct InteropSite {
    const char* providerClass;  // "RegisteredProfileProvider"
    const char* source;         // "cim/prov/smi13/interop/RegisteredProfileProvider"
};

// Runs `body(loggerName)` as the operation `operation` of the provider at `site`, under a function
// logger "<providerClass>::<operation>" (entry and exit traced), and returns what it returns. Any
// failure leaves as CimException code 1 (a CimException too); one that is no exception of ours
// carries the message "Unexpected system exception" and the site's source.
template <typename Body>
auto interopOperation(const InteropSite& site, const char* operation, Body&& body)
    -> decltype(body(static_cast<const char*>(nullptr))) {
    env::FunctionLogger fl(std::string(site.providerClass) + "::" + operation);
    return cim::adap::cimBoundary(env::CallSite{fl.name(), __LINE__, site.source},
                                  cim::adap::CimExceptionStep::CONVERT, [&]() { return body(fl.name()); });
}

// Traces the path a request names: "<loggerName>:   input path = <path>" at DEBUG.
void traceInputPath(const char* loggerName, const cim::adap::CimObjectPath& request);

// New copies of `cached`, in order, each path carrying the request's host (or the local host name
// when it has none) and namespace (or the facade's). The caller owns the result.
std::unique_ptr<cim::adap::CimInstances> copyForRequest(
    const std::vector<const cim::adap::CimInstance*>& cached, const cim::adap::CimObjectPath& request,
    ProviderFacade* facade, const char* loggerName);
std::unique_ptr<cim::adap::CimInstances> copyForRequest(const InstanceCache& cache,
                                                        const cim::adap::CimObjectPath& request,
                                                        ProviderFacade* facade,
                                                        const char* loggerName);

// New copies of the paths of the first `limit` instances.
std::unique_ptr<cim::adap::CimInstanceNames> pathsOf(const cim::adap::CimInstances& instances,
                                                     std::size_t limit = SIZE_MAX);

// The text of the request's key InstanceID (its name in any case); a missing key, or one that is
// not one text, reads as the empty InstanceID, which names nothing.
std::string instanceIdOf(const cim::adap::CimObjectPath& request);

// A copy of the cached instance filed under `instanceId` whose path the request names
// (CimObjectPath::names: host and namespace count only where both give them); null for an empty
// InstanceID, an InstanceID not cached (exact, case included) or a request naming another. The
// copy keeps the cached host and namespace.
std::unique_ptr<cim::adap::CimInstance> findCached(const InstanceCache& cache,
                                                   const std::string& instanceId,
                                                   const cim::adap::CimObjectPath& request,
                                                   const char* loggerName);

// The path of `className` with `keys`, on the local host in `nameSpace`.
cim::adap::CimObjectPath namedInstancePath(const std::string& className, const std::string& nameSpace,
                                           const cim::adap::CimPropertyMap& keys);

// A cached instance of `className` made from rows over `facts`: the key rows name it (on the local
// host, in `nameSpace`), the other rows follow. Traces "<loggerName>:   Created new member
// Instance: <path>" at DEBUG.
template <typename Facts>
cim::adap::CimInstance instanceFromRows(const std::string& className, const std::string& nameSpace,
                                        cim::prov::kit::Rows<cim::prov::kit::PropertyRow<Facts>> keys,
                                        cim::prov::kit::Rows<cim::prov::kit::PropertyRow<Facts>> properties,
                                        const Facts& facts, const char* loggerName) {
    cim::adap::CimPropertyMap values;
    cim::prov::kit::addProperties(values, keys, facts);
    cim::adap::CimObjectPath path = namedInstancePath(className, nameSpace, values);
    cim::prov::kit::addProperties(values, properties, facts);
    env::Trace::traceDebugFormat("%s:   Created new member Instance: %s", loggerName, path.toStr(false).c_str());
    return cim::adap::CimInstance(path, values);
}

// An instance path of `className` with the single key InstanceID.
cim::adap::CimObjectPath instanceIdPath(const std::string& className, const std::string& instanceId);

} // namespace cim::prov::smi13::interop

#endif // CIM_PROV_SMI13_INTEROP_CACHEDINSTANCES_H
