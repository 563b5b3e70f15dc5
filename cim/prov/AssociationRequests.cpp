#include "cim/prov/AssociationRequests.h"

#include "cim/adap/CimCatch.h"
#include "cim/prov/AssociationProvider.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/TernaryAssociationProvider.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"

namespace cim::prov {

// The CIM data model this file is written in.
using namespace cim::adap;

template <class Engine>
std::unique_ptr<CimInstances> AssociationRequests<Engine>::enumerateInstances(const CimObjectPath&) {
    return std::make_unique<CimInstances>();
}

template <class Engine>
std::unique_ptr<CimInstances> AssociationRequests<Engine>::enumerateInstances(
    const CimObjectPath&, const CimObjectPath& assocClass, const std::string&, std::string,
    std::string) {
    return enumerateInstances(assocClass);
}

template <class Engine>
std::unique_ptr<CimInstances> AssociationRequests<Engine>::instancesForRoot(const CimObjectPath& rootPath,
                                                                            const CimObjectPath& assocClass,
                                                                            const std::string& role) {
    return isFilteringInstances() ? enumerateInstances(rootPath, assocClass, "", role, "")
                                  : enumerateInstances(assocClass);
}

template <class Engine>
std::unique_ptr<CimInstance> AssociationRequests<Engine>::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl(Engine::GET_INSTANCE_TRACE);
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT,
                       [&]() -> std::unique_ptr<CimInstance> {
        refuseBaseGetInstance(fl.name(), path);
    });
}

template <class Engine>
std::unique_ptr<CimInstanceNames> AssociationRequests<Engine>::instanceNames(const CimObjectPath& path) {
    env::FunctionLogger fl(Engine::INSTANCE_NAMES_TRACE);
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        kit::NamesOnly const names;
        return namesOf(enumerateInstances(path));
    });
}

template <class Engine>
std::unique_ptr<CimInstanceNames> AssociationRequests<Engine>::AssociatorNames(
    const CimObjectPath& rootPath, const CimObjectPath& assocClass, const std::string& resultClass,
    std::string role, std::string resultRole) {
    env::FunctionLogger fl(Engine::ASSOCIATOR_NAMES_TRACE);
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        kit::NamesOnly const names;
        return namesOf(this->Associators(rootPath, assocClass, resultClass, role, resultRole));
    });
}

template <class Engine>
std::unique_ptr<CimInstanceNames> AssociationRequests<Engine>::ReferenceNames(const CimObjectPath& rootPath,
                                                                              const CimObjectPath& assocClass,
                                                                              std::string role) {
    env::FunctionLogger fl(Engine::REFERENCE_NAMES_TRACE);
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        kit::NamesOnly const names;
        return namesOf(this->References(rootPath, assocClass, role));
    });
}

template class AssociationRequests<AssociationProvider>;
template class AssociationRequests<TernaryAssociationProvider>;

} // namespace cim::prov
