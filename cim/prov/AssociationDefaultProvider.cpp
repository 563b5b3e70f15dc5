#include "cim/prov/AssociationDefaultProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimText.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <iterator>
#include <utility>

namespace cim::prov {

// The CIM data model this file is written in.
using namespace cim::adap;

AssociationDefaultProvider* AssociationDefaultProvider::m_Instance = nullptr;

namespace {

// Calls visit(row, rootIsA) for every row of `rows` with the root's class at one of its ends (at
// end A: rootIsA), in the table's order. A row is handed on as a copy of its own.
template <typename Visit>
void forEachRowOfRoot(const AssociationProvider::XRefTable& rows, const CimObjectPath& rootPath, Visit&& visit) {
    std::string const rootName = trimClassNamePrefix(rootPath.getClassName(), true);
    for (auto const& entry : rows) {
        AssociationProvider::AssociationXRef row = entry.second;
        bool const rootIsA = rootName == toLowerAscii(row.m_classA.getClassName());
        if (rootIsA || rootName == toLowerAscii(row.m_classB.getClassName()))
            visit(row, rootIsA);
    }
}

} // namespace

AssociationDefaultProvider::AssociationDefaultProvider(ProviderFacade* facade)
    : AssociationProvider(facade) {
    // A virtual call from a constructor reaches this class's own (empty) version; the subclass
    // fills the table from its own constructor.
    AssociationDefaultProvider::populateXRefTable();
}

AssociationDefaultProvider::~AssociationDefaultProvider() {
    // Only the object the pointer names may clear it; another object is not ours to delete.
    if (m_Instance == this)
        m_Instance = nullptr;
}

AssociationDefaultProvider* AssociationDefaultProvider::Instance(ProviderFacade* facade) {
    if (m_Instance == nullptr)
        m_Instance = new AssociationDefaultProvider(facade);
    return m_Instance;
}

namespace {

// The root object as its own dispatcher serves it, alone in a list (a null entry when the
// dispatcher has no provider for the class or the object does not exist: every row then fails).
std::unique_ptr<CimInstances> rootList(ProviderFacade* dispatcher, const CimObjectPath& rootPath) {
    auto list = std::make_unique<CimInstances>();
    list->push_back(dispatcher->getInstance(rootPath));
    return list;
}

CimObjectPath classOnly(const std::string& className) {
    CimObjectPath path;
    path.setClassName(className);
    return path;
}

} // namespace

std::unique_ptr<CimInstances> AssociationDefaultProvider::enumerateInstances(const CimObjectPath& path) {
    env::FunctionLogger fl("AssociationDefaultProvider::enumerateInstances");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        env::Trace::traceDebugFormat("%s:   Input path = %s", fl.name(), pathText(path).c_str());
        ProviderFacade* dispatcher = getDispatcher();
        // The ends are asked for in the namespace as registered, so that no end provider answers
        // in the request's spelling of it.
        std::string const nameSpace = dispatcher->getNameSpace();
        bool const external = dispatcher->isExternal();
        std::string const className = path.getClassName();
        // The instances are named as the request names their class (the table knows it only in
        // lower case), with the ends' own paths as references.
        CimObjectPath const assnPath = instanceOperationPath(path, dispatcher, std::string(), path.getKeys());
        auto result = std::make_unique<CimInstances>();
        auto const range = m_XRefTable.equal_range(trimClassNamePrefix(className, true));
        env::Trace::traceDebugFormat("%s:   XRefTable lookup for class: %s, %d entries", fl.name(),
                                     className.c_str(),
                                     static_cast<int>(std::distance(range.first, range.second)));
        for (auto it = range.first; it != range.second; ++it) {
            // A copy: the namespaces found for this request never reach the stored row.
            AssociationXRef row = it->second;
            row.m_classA.setNameSpace(nameSpace);
            row.m_classB.setNameSpace(nameSpace);
            if (external) {
                env::Trace::traceDebugFormat(
                    "%s:   External association, lookup namespaces for antecedent and depependent",
                    fl.name());
                ProviderFacade* ante = ProviderFacade::findDispatcher(row.m_classA.getClassName());
                QVK_VERIFY(ante != nullptr, fl.name(), "Failed to lookup Dispatcher for antecedent class: ",
                           pathText(row.m_classA));
                row.m_classA.setNameSpace(ante->getNameSpace());
                ProviderFacade* dep = ProviderFacade::findDispatcher(row.m_classB.getClassName());
                QVK_VERIFY(dep != nullptr, fl.name(), "Failed to lookup Dispatcher for dependent class: ",
                           pathText(row.m_classB));
                row.m_classB.setNameSpace(dep->getNameSpace());
            }
            std::unique_ptr<CimInstances> listA;
            std::unique_ptr<CimInstances> listB;
            bool const listed = external ? getInstanceListPair(row, listA, listB)
                                         : getEnumeratedListPair(row, listA, listB);
            if (!listed) {
                env::Trace::traceInfoFormat("%s:     getInstanceListPair returned NotOK", fl.name());
                continue;
            }
            defaultFilter(row, listA.get(), listB.get(), assnPath, result.get());
            env::Trace::traceInfoFormat("%s:     defaultFilter returned %d instances", fl.name(),
                                        static_cast<int>(result->size()));
        }
        env::Trace::traceInfoFormat("%s:   returning %d instances", fl.name(),
                                    static_cast<int>(result->size()));
        return result;
    });
}

std::unique_ptr<CimInstanceNames> AssociationDefaultProvider::instanceNames(const CimObjectPath& path) {
    env::FunctionLogger fl("AssociationDefaultProvider::instanceNames");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW,
                       [&]() {
                           kit::NamesOnly const names;
                           return namesOf(enumerateInstances(path));
                       });
}

std::unique_ptr<CimInstance> AssociationDefaultProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("AssociationDefaultProvider::getInstance");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW,
                       [&]() -> std::unique_ptr<CimInstance> {
        env::Trace::traceDebugFormat("%s:   Input path = %s", fl.name(), pathText(path).c_str());
        std::unique_ptr<cim::adap::CimAssociationInstance> instance = associationInstanceFromPath(path);
        if (instance == nullptr) {
            env::Trace::traceErrorFormat("%s: associationInstanceFromPath returned NULL", fl.name());
            associationGone(fl.name(), path);
        }
        std::unique_ptr<CimInstance> antecedent;
        std::unique_ptr<CimInstance> dependent;
        getAssociationInstanceData(instance.get(), antecedent, dependent);
        if (!isInstancePairAssociated(trimClassNamePrefix(path.getClassName(), true),
                                      antecedent.get(), dependent.get()))
            associationGone(fl.name(), path);
        return instance;
    });
}

std::unique_ptr<CimInstances> AssociationDefaultProvider::Associators(const CimObjectPath& rootPath,
                                                                      const CimObjectPath& assocClass,
                                                                      const std::string& resultClass,
                                                                      std::string role,
                                                                      std::string resultRole) {
    env::FunctionLogger fl("AssociationDefaultProvider::Associators");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        traceAssociatorParams(fl.name(), assocClass, resultClass, role, resultRole, rootPath);
        // The other ends are looked for within the root's managed system.
        RootScope const scope(getDispatcher(), rootPath);
        auto result = std::make_unique<CimInstances>();
        std::unique_ptr<CimInstances> root = rootList(getDispatcher(), rootPath);
        std::unique_ptr<XRefTable> const rows =
            filterXrefEntries(assocClass, rootPath, role, classOnly(resultClass), resultRole);
        forEachRowOfRoot(*rows, rootPath, [&](AssociationXRef& row, bool rootIsA) {
            std::unique_ptr<CimInstances> other;
            if (root->size() == 1 && root->front() != nullptr)
                findFarEnds(row, rootIsA, *root->front(), other);
            bool const ok = rootIsA ? getInstanceListPair(row, root, other)
                                    : getInstanceListPair(row, other, root);
            if (!ok || root->size() != 1 || other == nullptr)
                return;
            CimInstance const* self = root->begin()->get();
            // The far-end list is this row's own copy: an associated instance moves into the answer.
            for (auto& candidate : *other) {
                bool const associated =
                    rootIsA ? isInstancePairAssociated(row.m_relation, self, candidate.get())
                            : isInstancePairAssociated(row.m_relation, candidate.get(), self);
                if (!associated)
                    continue;
                env::Trace::traceDebugFormat("%s: Adding an instance to the Associator list", fl.name());
                result->push_back(std::move(candidate));
            }
        });
        env::Trace::traceDebugFormat("%s: Returning %d instances", fl.name(), static_cast<int>(result->size()));
        return result;
    });
}

std::unique_ptr<CimInstanceNames> AssociationDefaultProvider::AssociatorNames(
    const CimObjectPath& rootPath, const CimObjectPath& assocClass, const std::string& resultClass,
    std::string role, std::string resultRole) {
    env::FunctionLogger fl("AssociationDefaultProvider::AssociatorNames");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        kit::NamesOnly const names;
        return namesOf(Associators(rootPath, assocClass, resultClass, role, resultRole));
    });
}

std::unique_ptr<CimInstances> AssociationDefaultProvider::References(const CimObjectPath& rootPath,
                                                                     const CimObjectPath& assocClass,
                                                                     std::string role) {
    env::FunctionLogger fl("AssociationDefaultProvider::References");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        traceReferenceParams(fl.name(), assocClass, role, rootPath);
        // The other ends are looked for within the root's managed system.
        RootScope const scope(getDispatcher(), rootPath);
        kit::FarEndsAsNames const farEnds;
        auto result = std::make_unique<CimInstances>();
        std::unique_ptr<XRefTable> const rows =
            filterXrefEntries(assocClass, rootPath, role, CimObjectPath(), "");
        std::unique_ptr<CimInstances> root = rootList(getDispatcher(), rootPath);
        forEachRowOfRoot(*rows, rootPath, [&](AssociationXRef& row, bool rootIsA) {
            CimObjectPath const assnPath(rootPath.getHost(), rootPath.getNameSpace(),
                                         env::VENDOR_STRING + "_" + row.m_relation, {});
            std::unique_ptr<CimInstances> other;
            if (root->size() == 1 && root->front() != nullptr)
                findFarEnds(row, rootIsA, *root->front(), other);
            if (rootIsA) {
                if (getInstanceListPair(row, root, other))
                    defaultFilter(row, root.get(), other.get(), assnPath, result.get());
            } else if (getInstanceListPair(row, other, root)) {
                defaultFilter(row, other.get(), root.get(), assnPath, result.get());
            }
        });
        return result;
    });
}

std::unique_ptr<CimInstanceNames> AssociationDefaultProvider::ReferenceNames(
    const CimObjectPath& rootPath, const CimObjectPath& assocClass, std::string role) {
    env::FunctionLogger fl("AssociationDefaultProvider::ReferenceNames");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW,
                       [&]() {
                           kit::NamesOnly const names;
                           return namesOf(References(rootPath, assocClass, role));
                       });
}

} // namespace cim::prov
