#include "cim/prov/smi13/ProviderRows.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimText.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace cim::prov::smi13 {

namespace {

void deleteOnce(ProviderMap& map, const char* loggerName) {
    std::set<Provider*> deleted;
    for (auto const& entry : map) {
        Provider* provider = entry.second;
        if (provider == nullptr || deleted.count(provider) != 0) {
            env::Trace::traceDebugFormat("%s - Already deleted %s provider", loggerName,
                                         entry.first.c_str());
            continue;
        }
        env::Trace::traceDebugFormat("%s - deleting %s provider", loggerName, entry.first.c_str());
        deleted.insert(provider);
        delete provider;
    }
    map.clear();
}

// Files `provider` under `key`. A provider that the key held before and that no other key holds
// any more would be lost to deleteProviders, so it is deleted here (unregistering a listener) and
// dropped from `created`.
void file(ProviderMap& map, ProviderTable& created, const std::string& key, Provider* provider,
          const char* loggerName) {
    Provider*& slot = map[key];
    Provider* const replaced = slot;
    slot = provider;
    created.emplace_back(key, provider);
    if (replaced == nullptr || replaced == provider)
        return;
    for (auto const& entry : map)
        if (entry.second == replaced)
            return;
    env::Trace::traceDebugFormat("%s - deleting %s provider replaced by a later row", loggerName, key.c_str());
    created.erase(std::remove_if(created.begin(), created.end(),
                                 [replaced](const auto& entry) { return entry.second == replaced; }),
                  created.end());
    delete replaced;
}

} // namespace

ProviderTable buildProviders(ProviderFacade* dispatcher, ProviderRows rows, ProviderMap& map,
                             const char* loggerName) {
    ProviderTable created;
    try {
        for (std::size_t i = 0; i < rows.count; ++i) {
            ProviderRow const& row = rows.rows[i];
            if (row.factory == nullptr) {
                env::Trace::traceDebugFormat("%s - skipping %s: provider %s is not built",
                                             loggerName, row.key, row.providerClass);
                continue;
            }
            std::unique_ptr<Provider> provider(row.factory(dispatcher));
            Provider* filed = provider.release();
            file(map, created, row.key, filed, loggerName);
            for (std::size_t a = 0; a < row.aliasCount; ++a)
                file(map, created, row.aliases[a], filed, loggerName);
        }
    } catch (...) {
        // Providers already built must not stay filed and registered as listeners of a dispatcher
        // that will never exist.
        deleteOnce(map, loggerName);
        throw;
    }
    return created;
}

Provider* findProvider(const ProviderMap& map, const cim::adap::CimObjectPath& path,
                       const char* loggerName, bool missAtError) {
    return cim::adap::cimBoundary(QVK_CALL_SITE(loggerName), cim::adap::CimExceptionStep::TRACE_AND_RETHROW, [&]() -> Provider* {
            std::string key = cim::adap::toLowerAscii(path.getClassName());
            env::Trace::traceDebugFormat("%s:   checking input class name: %s", loggerName,
                                         key.c_str());
            std::string::size_type const underscore = key.find('_');
            if (underscore != std::string::npos) {
                std::string const prefix = key.substr(0, underscore);
                std::string const vendor = cim::adap::toLowerAscii(env::VENDOR_STRING);
                env::Trace::traceDebugFormat("%s:   checking classNamePrefix %s against %s",
                                             loggerName, prefix.c_str(), vendor.c_str());
                if (prefix == vendor)
                    key.erase(0, underscore + 1);
            }
            env::Trace::traceDebugFormat("%s:   Finding provider for raw class: %s", loggerName,
                                         key.c_str());
            auto const it = map.find(key);
            if (it == map.end()) {
                if (missAtError)
                    env::Trace::traceErrorFormat("%s:  provider not found for class: %s",
                                                 loggerName, key.c_str());
                else
                    env::Trace::traceInfoFormat("%s:  provider not found for class: %s",
                                                loggerName, key.c_str());
                return nullptr;
            }
            std::string const type = it->second->getProviderClassName();
            env::Trace::traceDebugFormat("%s:   found provider for: %s, based on CreationClassName %s",
                                         loggerName, type.c_str(), key.c_str());
            return it->second;
        });
}

void deleteProviders(ProviderMap& map, const char* loggerName) {
    deleteOnce(map, loggerName);
}

RowDispatcher::RowDispatcher(std::string nameSpace, ProviderRows rows, ProviderMap& map, const Names& names,
                             bool external, bool missAtError)
    : m_Map(map), m_Names(names), m_External(external), m_MissAtError(missAtError) {
    env::FunctionLogger fl(m_Names.constructor);
    m_NameSpace = std::move(nameSpace);
    ProviderTable const created = buildProviders(this, rows, m_Map, fl.name());
    try {
        populateAssociationProviders(created);
    } catch (...) {
        deleteProviders(m_Map, fl.name());
        throw;
    }
}

RowDispatcher::~RowDispatcher() = default;

void RowDispatcher::deleteOwnProviders() {
    env::FunctionLogger fl(m_Names.destructor);
    deleteProviders(m_Map, fl.name());
}

Provider* RowDispatcher::getProvider(const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl(m_Names.getProvider);
    return findProvider(m_Map, path, fl.name(), m_MissAtError);
}

} // namespace cim::prov::smi13
