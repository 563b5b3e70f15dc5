#include "cim/prov/smi13/interop/CachedInstances.h"

#include "env/System.h"
#include "env/Trace.h"

#include <algorithm>

namespace cim::prov::smi13::interop {

using cim::adap::CimInstance;
using cim::adap::CimInstanceNames;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;

void traceInputPath(const char* loggerName, const CimObjectPath& request) {
    env::Trace::traceDebugFormat("%s:   input path = %s", loggerName, request.toStr(false).c_str());
}

std::unique_ptr<CimInstances> copyForRequest(const std::vector<const CimInstance*>& cached,
                                             const CimObjectPath& request, ProviderFacade* facade,
                                             const char* loggerName) {
    traceInputPath(loggerName, request);
    auto result = std::make_unique<CimInstances>();
    std::string host = request.getHost();
    if (host.empty())
        host = env::System::getHostName();
    env::Trace::traceDebugFormat("%s:   Using hostname: %s", loggerName, host.c_str());
    std::string nameSpace = request.getNameSpace();
    if (nameSpace.empty())
        nameSpace = facade->getNameSpace();
    env::Trace::traceDebugFormat("%s:   Using namespace: %s", loggerName, nameSpace.c_str());
    for (CimInstance const* instance : cached) {
        auto copy = std::make_unique<CimInstance>(*instance);
        CimObjectPath path = copy->getObjectPath();
        path.setHost(host);
        path.setNameSpace(nameSpace);
        env::Trace::traceDebugFormat("%s:   setting instance path = %s", loggerName,
                                     path.toStr(false).c_str());
        copy->setObjectPath(path);
        env::Trace::traceDebugFormat("%s:   adding path to list: %s", loggerName,
                                     path.toStr(false).c_str());
        result->push_back(std::move(copy));
    }
    return result;
}

std::unique_ptr<CimInstances> copyForRequest(const InstanceCache& cache, const CimObjectPath& request,
                                             ProviderFacade* facade, const char* loggerName) {
    std::vector<const CimInstance*> cached;
    for (auto const& entry : cache)
        cached.push_back(&entry.second);
    return copyForRequest(cached, request, facade, loggerName);
}

std::unique_ptr<CimInstanceNames> pathsOf(const CimInstances& instances, std::size_t limit) {
    auto names = std::make_unique<CimInstanceNames>();
    for (auto const& instance : instances) {
        if (names->size() >= limit)
            break;
        names->push_back(std::make_unique<CimObjectPath>(instance->getObjectPath()));
    }
    return names;
}

std::string instanceIdOf(const CimObjectPath& request) {
    cim::adap::CimValue const key = request.getKey("InstanceID");
    return key.isNul() || key.isEmbeddedInstance() || key.isCollection() ? std::string() : key.getValue();
}

std::unique_ptr<CimInstance> findCached(const InstanceCache& cache, const std::string& instanceId,
                                        const CimObjectPath& request, const char* loggerName) {
    if (instanceId.empty())
        return nullptr;
    auto const it = cache.find(instanceId);
    if (it == cache.end())
        return nullptr;
    if (!request.names(it->second.objectPath()))
        return nullptr;
    auto copy = std::make_unique<CimInstance>(it->second);
    env::Trace::traceDebugFormat("%s:   Returning instance %s", loggerName,
                                 copy->getObjectPath().toStr(false).c_str());
    return copy;
}

CimObjectPath instanceIdPath(const std::string& className, const std::string& instanceId) {
    CimObjectPath path;
    path.setClassName(className);
    path.setKey("InstanceID", cim::adap::CimValue(instanceId, cim::adap::STRING));
    return path;
}

CimObjectPath namedInstancePath(const std::string& className, const std::string& nameSpace,
                                const cim::adap::CimPropertyMap& keys) {
    CimObjectPath path;
    path.setClassName(className);
    path.setKeys(keys);
    path.setHost(env::System::getHostName());
    path.setNameSpace(nameSpace);
    return path;
}

} // namespace cim::prov::smi13::interop
