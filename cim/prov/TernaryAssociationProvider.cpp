#include "cim/prov/TernaryAssociationProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimText.h"
#include "cim/adap/CimomFacade.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"

#include <iterator>
#include <utility>
#include <vector>

namespace cim {
namespace prov {

using cim::adap::CimException;
using cim::adap::CimExceptionStep;
using cim::adap::CimInstance;
using cim::adap::CimInstanceNames;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimTernaryAssociationInstance;
using cim::adap::CimValue;
using cim::adap::cimBoundary;
using cim::adap::toLowerAscii;

// ---------------------------------------------------------------- rows

TernaryAssociationProvider::AssociationTXRef::AssociationTXRef(
    std::string relation, CimObjectPath classA, std::string keyA, CimObjectPath classB,
    std::string keyB, CimObjectPath classC, std::string keyC, std::string roleA, std::string roleB,
    std::string roleC)
    : m_relation(std::move(relation)), m_classA(std::move(classA)), m_keyA(std::move(keyA)),
      m_classB(std::move(classB)), m_keyB(std::move(keyB)), m_classC(std::move(classC)),
      m_keyC(std::move(keyC)), m_roleA(std::move(roleA)), m_roleB(std::move(roleB)),
      m_roleC(std::move(roleC)) {}

std::string TernaryAssociationProvider::AssociationTXRef::toStr() const {
    return m_relation + ":" + pathText(m_classA) + ":" + m_keyA + ":" + pathText(m_classB) + ":" +
           m_keyB + ":" + pathText(m_classC) + ":" + m_keyC + ":" + m_roleA + ":" + m_roleB + ":" +
           m_roleC;
}

TernaryAssociationProvider::TernaryAssociationProvider(ProviderFacade* dispatcher)
    : Provider(dispatcher) {}

TernaryAssociationProvider::~TernaryAssociationProvider() = default;

void TernaryAssociationProvider::addToXRefTable(std::string relation, CimObjectPath classA,
                                                std::string keyA, CimObjectPath classB,
                                                std::string keyB, CimObjectPath classC,
                                                std::string keyC, std::string roleA,
                                                std::string roleB, std::string roleC) {
    env::catchConvention(QVK_CALL_SITE("addToXRefTable"), [&]() {
        AssociationTXRef row(relation, std::move(classA), std::move(keyA), std::move(classB),
                             std::move(keyB), std::move(classC), std::move(keyC), std::move(roleA),
                             std::move(roleB), std::move(roleC));
        m_XRefTable.emplace(std::move(relation), std::move(row));
    });
}

// ---------------------------------------------------------------- row selection

std::unique_ptr<TernaryAssociationProvider::TXRefTable> TernaryAssociationProvider::filterXrefEntries(
    const CimObjectPath& assocClass, const CimObjectPath& path1, std::string role1,
    const CimObjectPath& path2, std::string role2, const CimObjectPath& path3, std::string role3) {
    auto result = std::make_unique<TXRefTable>();
    std::string const class1 = toLowerAscii(path1.getClassName());
    std::string const class2 = toLowerAscii(path2.getClassName());
    std::string const class3 = toLowerAscii(path3.getClassName());
    std::string const r1 = toLowerAscii(role1);
    std::string const r2 = toLowerAscii(role2);
    std::string const r3 = toLowerAscii(role3);
    std::string const key = trimClassNamePrefix(toLowerAscii(assocClass.getClassName()), false);
    auto const range = m_XRefTable.equal_range(key);
    if (range.first != range.second) {
        for (auto it = range.first; it != range.second; ++it)
            if (rowMatches(it->second, class1, r1, class2, r2, class3, r3))
                result->emplace(it->first, it->second);
        return result;
    }
    bool const named = !assocClass.isEmpty();
    std::string const ownClass = named ? getCreationClassName() : std::string();
    for (auto const& entry : m_XRefTable) {
        AssociationTXRef const& row = entry.second;
        if (named && !rowClassIsRequested(row.m_relation, ownClass, path1.getNameSpace(),
                                          assocClass.getClassName()))
            continue;
        if (rowMatches(row, class1, r1, class2, r2, class3, r3))
            result->emplace(entry.first, row);
    }
    return result;
}

bool TernaryAssociationProvider::rowMatches(const AssociationTXRef& row, const std::string& class1,
                                            const std::string& role1, const std::string& class2,
                                            const std::string& role2, const std::string& class3,
                                            const std::string& role3) {
    env::FunctionLogger fl("TernaryAssociationProvider::rowMatches");
    std::string const words[3] = {toLowerAscii(row.m_classA.getClassName()),
                                  toLowerAscii(row.m_classB.getClassName()),
                                  toLowerAscii(row.m_classC.getClassName())};
    std::string const roles[3] = {toLowerAscii(row.m_roleA), toLowerAscii(row.m_roleB),
                                  toLowerAscii(row.m_roleC)};
    if (associationDebug())
        env::Trace::traceDebugFormat(
            "%s - matching row (%s, %s, %s, %s, %s, %s) vs input (%s, %s, %s, %s, %s, %s)", fl.name(),
            words[0].c_str(), roles[0].c_str(), words[1].c_str(), roles[1].c_str(), words[2].c_str(),
            roles[2].c_str(), class1.c_str(), role1.c_str(), class3.c_str(), role3.c_str(),
            class2.c_str(), role2.c_str());
    auto ends = [&](const std::string& input, bool (&matched)[3]) {
        std::string const word = trimClassNamePrefix(input, false);
        bool any = false;
        for (int i = 0; i < 3; ++i)
            any |= (matched[i] = words[i] == word);
        return any;
    };
    auto fail = [&](const char* format) {
        env::Trace::traceDebugFormat(format, fl.name());
        return false;
    };
    bool source[3];
    bool result[3];
    bool unit[3];
    if (!ends(class1, source))
        return fail("%s - failed to match source class");
    if (!ends(class3, result))
        return fail("%s - failed to match result class");
    if (!ends(class2, unit))
        return fail("%s failed to match log Class");
    if (!role1.empty()) {
        bool matched = false;
        if (source[0] && source[1] && source[2]) {
            for (int i = 0; i < 3 && !matched; ++i)
                if (role1 == roles[i]) {
                    matched = true;
                    for (int j = 0; j < 3; ++j)
                        source[j] = j == i;
                }
        } else {
            for (int i = 0; i < 3; ++i)
                if (source[i]) {
                    matched = role1 == roles[i];
                    break;
                }
        }
        if (!matched)
            return fail("%s - failed to match source role");
    }
    if (!role3.empty()) {
        bool matched = false;
        for (int i = 0; i < 3; ++i)
            if (result[i]) {
                matched = role3 == roles[i];
                break;
            }
        if (!matched)
            return fail("%s - failed to match result role");
    }
    if (!role2.empty() && !(source[0] && result[1] && role2 == roles[2]))
        return fail("%s - failed to match log role");
    env::Trace::traceDebugFormat("%s - Found a match", fl.name());
    return true;
}

// ---------------------------------------------------------------- end providers and lists

Provider* TernaryAssociationProvider::findProvider(CimObjectPath& classPath) {
    env::FunctionLogger fl("TernaryAssociationProvider::findProvider");
    return associationInner(QVK_CALL_SITE(fl.name()),
                            [&]() { return findEndProvider(fl.name(), getDispatcher(), classPath); });
}

bool TernaryAssociationProvider::getProviderPair(AssociationTXRef& row, Provider*& providerA,
                                                 Provider*& providerB, Provider*& providerC) {
    env::FunctionLogger fl("TernaryAssociationProvider::getProviderPair");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        providerA = findProvider(row.m_classA);
        providerB = findProvider(row.m_classB);
        providerC = findProvider(row.m_classC);
        return true;
    });
}

bool TernaryAssociationProvider::getInstanceListPair(AssociationTXRef& row,
                                                     std::unique_ptr<CimInstances>& listA,
                                                     std::unique_ptr<CimInstances>& listB,
                                                     std::unique_ptr<CimInstances>& listC) {
    env::FunctionLogger fl("TernaryAssociationProvider::getInstanceListPair");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        Provider* providerA = nullptr;
        Provider* providerB = nullptr;
        Provider* providerC = nullptr;
        if (!getProviderPair(row, providerA, providerB, providerC))
            return false;
        CimObjectPath copyA = vendorClassPath(row.m_classA);
        CimObjectPath copyB = vendorClassPath(row.m_classB);
        CimObjectPath copyC = vendorClassPath(row.m_classC);
        std::string const own = namespaceOf(this);
        std::string const spaces[3] = {namespaceOf(providerA), namespaceOf(providerB),
                                       namespaceOf(providerC)};
        bool elsewhere = true;
        for (std::string const& space : spaces)
            elsewhere = elsewhere && !space.empty() && space != own;
        if (elsewhere) {
            for (auto* list : {&listA, &listB, &listC})
                if (*list == nullptr)
                    *list = std::make_unique<CimInstances>();
            return true;
        }
        if (!fetchEnd(fl.name(), providerA, copyA, listA, "instancelist", "ant", verbose1))
            return false;
        if (!fetchEnd(fl.name(), providerB, copyB, listB, "instance list", "dep", verbose1))
            return false;
        if (!fetchEnd(fl.name(), providerC, copyC, listC, "instance list", "log", verbose1))
            return false;
        env::Trace::traceDebugFormat("%s: Returning instances: %d antecedent, %d dependent",
                                     fl.name(), static_cast<int>(listA->size()),
                                     static_cast<int>(listB->size()));
        return true;
    });
}

std::unique_ptr<CimInstances> TernaryAssociationProvider::getBaseInstances(const CimObjectPath& path,
                                                                           const TXRefTable& table) {
    env::FunctionLogger fl("TernaryAssociationProvider::getBaseInstances");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        auto result = std::make_unique<CimInstances>();
        CimObjectPath const completed = completedRequestPath(path, getDispatcher(), getCreationClassName());
        for (auto const& entry : table) {
            AssociationTXRef copy = entry.second;
            std::unique_ptr<CimInstances> listA;
            std::unique_ptr<CimInstances> listB;
            std::unique_ptr<CimInstances> listC;
            if (getInstanceListPair(copy, listA, listB, listC))
                defaultFilter(copy, listA.get(), listB.get(), listC.get(), completed, result.get());
        }
        env::Trace::traceInfoFormat("%s:   returning %d instances", fl.name(),
                                    static_cast<int>(result->size()));
        return result;
    });
}

// ---------------------------------------------------------------- pairing

CimInstances* TernaryAssociationProvider::defaultFilter(const AssociationTXRef& row,
                                                        CimInstances* antecedentInstances,
                                                        CimInstances* dependentInstances,
                                                        CimInstances* logInstances,
                                                        CimObjectPath path, CimInstances* instances) {
    env::FunctionLogger fl("TernaryAssociationProvider::defaultFilter");
    return env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(antecedentInstances != nullptr, fl.name(),
                   "Internal inconsistency, null antecedentInstances list");
        QVK_VERIFY(dependentInstances != nullptr, fl.name(),
                   "Internal inconsistency, null dependentInstances list");
        QVK_VERIFY(logInstances != nullptr, fl.name(), "Internal inconsistency, null logInstances list");
        QVK_VERIFY(instances != nullptr, fl.name(), "Internal inconsistency, null instances list");
        std::string const name =
            getCreationClassName().empty() ? trimClassNamePrefix(path.getClassName(), true) : "";
        for (auto const& a : *antecedentInstances) {
            for (auto const& d : *dependentInstances) {
                for (auto const& l : *logInstances) {
                    if (a == nullptr || d == nullptr || l == nullptr)
                        continue;
                    if (!isInstancePairAssociated(name, a.get(), d.get(), l.get()))
                        continue;
                    // A triple that cannot be written costs the request only that triple.
                    try {
                        CimObjectPath const aPath = a->getObjectPath();
                        CimObjectPath const dPath = d->getObjectPath();
                        CimObjectPath const lPath = l->getObjectPath();
                        CimPropertyMap keys;
                        keys.emplace(row.m_roleA, CimValue(aPath.toStr(false), cim::adap::REF));
                        keys.emplace(row.m_roleB, CimValue(dPath.toStr(false), cim::adap::REF));
                        keys.emplace(row.m_roleC, CimValue(lPath.toStr(false), cim::adap::REF));
                        CimObjectPath const assnPath(path.getHost(), path.getNameSpace(),
                                                     path.getClassName(), keys);
                        if (associationDebug())
                            env::Trace::traceDebugFormat("%s -    assnPath = %s", fl.name(),
                                                         assnPath.toStr(false).c_str());
                        instances->push_back(std::make_unique<CimTernaryAssociationInstance>(
                            assnPath, aPath, dPath, lPath, row.m_roleA, row.m_roleB, row.m_roleC,
                            keys));
                    } catch (env::QelaException& e) {
                        env::Trace::traceErrorFormat("%s: skipping a triple that cannot be built: %s",
                                                     fl.name(), e.toStr().c_str());
                    }
                }
            }
        }
        env::Trace::traceDebugFormat("%s: Returning %d instances", fl.name(),
                                     static_cast<int>(instances->size()));
        return instances;
    });
}

namespace {

// Two value lists meet when a value of one is empty (wild card) or equals, lower-cased, a value
// of the other.
bool valuesMeet(const char* name, const std::vector<std::string>& outer,
                const std::vector<std::string>& inner) {
    for (std::string const& o : outer)
        for (std::string const& i : inner) {
            if (o.empty() || i.empty()) {
                env::Trace::traceDebugFormat("%s:   Wild card match on \"%s\", \"%s\"", name,
                                             o.c_str(), i.c_str());
                return true;
            }
            if (toLowerAscii(o) == toLowerAscii(i)) {
                env::Trace::traceDebugFormat("%s:   XRef property match on \"%s\", \"%s\"", name,
                                             o.c_str(), i.c_str());
                return true;
            }
        }
    return false;
}

} // namespace

bool TernaryAssociationProvider::isInstancePairAssociated(std::string assnClassName,
                                                          const CimInstance* antecedent,
                                                          const CimInstance* dependent,
                                                          const CimInstance* logicalUnit) {
    env::FunctionLogger fl("TernaryAssociationProvider::isInstancePairAssociated");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(antecedent != nullptr, fl.name(), "Antecedent instance is NULL");
        QVK_VERIFY(dependent != nullptr, fl.name(), "Dependent instance is NULL");
        QVK_VERIFY(logicalUnit != nullptr, fl.name(), "logical Unit instance is NULL");
        std::string const classes[3] = {
            toLowerAscii(trimClassNamePrefix(antecedent->getClassName(), false)),
            toLowerAscii(trimClassNamePrefix(dependent->getClassName(), false)),
            toLowerAscii(trimClassNamePrefix(logicalUnit->getClassName(), false))};
        auto const range = m_XRefTable.equal_range(assnClassName);
        // Both findings persist across the rows of the call.
        bool unitMatch = false;
        bool anteMatch = false;
        std::vector<std::string> anteValues;
        std::vector<std::string> depValues;
        std::vector<std::string> logValues;
        std::vector<std::string> depAnteValues;
        for (auto it = range.first; it != range.second; ++it) {
            AssociationTXRef const& row = it->second;
            if (toLowerAscii(trimClassNamePrefix(row.m_classA.getClassName(), false)) != classes[0] ||
                toLowerAscii(trimClassNamePrefix(row.m_classB.getClassName(), false)) != classes[1] ||
                toLowerAscii(trimClassNamePrefix(row.m_classC.getClassName(), false)) != classes[2])
                continue;
            if (!keyValues(fl.name(), row.m_keyA, *antecedent, "antecedent", anteValues) ||
                !keyValues(fl.name(), row.m_keyB, *dependent, "dependent", depValues) ||
                !keyValues(fl.name(), row.m_keyC, *logicalUnit, "logical", logValues))
                continue;
            if (!unitMatch)
                unitMatch = valuesMeet(fl.name(), depValues, logValues);
            if (!unitMatch)
                continue;
            if (!keyValues(fl.name(), row.m_keyA, *dependent, "dependent", depAnteValues))
                continue;
            if (!anteMatch)
                anteMatch = valuesMeet(fl.name(), depAnteValues, anteValues);
        }
        bool const associated = unitMatch && anteMatch;
        env::Trace::traceDebugFormat(associated ? "isassociated is set to true"
                                                : "isassociated is set to false");
        return associated;
    });
}

// ---------------------------------------------------------------- association instances and paths

std::unique_ptr<CimTernaryAssociationInstance> TernaryAssociationProvider::associationInstanceFromPath(
    const CimObjectPath& path) {
    env::FunctionLogger fl("TernaryAssociationProvider::ternaryassociationInstanceFromPath");
    return associationInner(QVK_CALL_SITE(fl.name()),
                            [&]() -> std::unique_ptr<CimTernaryAssociationInstance> {
        env::Trace::traceDebugFormat("%s:   Input path = %s", fl.name(), pathText(path).c_str());
        std::vector<CimObjectPath> ends;
        std::vector<std::string> names;
        EndProviderFinder const find = [this](CimObjectPath& classPath) { return findProvider(classPath); };
        for (auto const& key : path.getKeys()) {
            CimObjectPath end;
            if (!checkPathEnd(fl.name(), getDispatcher(), find, key.second.getValue(), end))
                return nullptr;
            ends.push_back(end);
            names.push_back(key.first);
        }
        if (ends.size() != 3) {
            env::Trace::traceErrorFormat("%s:   assn path existence check failed", fl.name());
            return nullptr;
        }
        env::Trace::traceDebugFormat("%s:   Found both instances OK - role[0]=%s, role[1]=%s, roles[2]= %s ",
                                     fl.name(), names[0].c_str(), names[1].c_str(), names[2].c_str());
        CimObjectPath assocClass;
        assocClass.setClassName(path.getClassName());
        std::unique_ptr<TXRefTable> const rows =
            filterXrefEntries(assocClass, ends[0], names[0], ends[1], names[1], ends[2], names[2]);
        if (rows->empty())
            return nullptr;
        AssociationTXRef const& row = rows->begin()->second;
        std::string const* roles[3] = {&row.m_roleA, &row.m_roleB, &row.m_roleC};
        // Ends 0 and 1 are tried against the role pairs in a fixed order; end 2 takes the slot left.
        int const pairs[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
        for (auto const& pair : pairs) {
            if (names[0] != *roles[pair[0]] || names[1] != *roles[pair[1]])
                continue;
            std::size_t slot[3];
            slot[pair[0]] = 0;
            slot[pair[1]] = 1;
            slot[3 - pair[0] - pair[1]] = 2;
            return std::make_unique<CimTernaryAssociationInstance>(
                path, ends[slot[0]], ends[slot[1]], ends[slot[2]], names[slot[0]], names[slot[1]],
                names[slot[2]]);
        }
        return nullptr;
    });
}

void TernaryAssociationProvider::getAssociationPathData(CimInstance* instance,
                                                        CimObjectPath& antecedent,
                                                        CimObjectPath& dependent,
                                                        CimObjectPath& logicalUnit) {
    env::FunctionLogger fl("TernaryAssociationProvider::getAssociationPathData");
    associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(instance != nullptr, fl.name(), "Association instance is NULL");
        std::string const className = instance->getClassName();
        std::string const word = trimClassNamePrefix(className, true);
        QVK_VERIFY(!m_XRefTable.empty(), fl.name(), "Empty XRef table for class", className);
        AssociationTXRef const* row = nullptr;
        if (m_XRefTable.begin()->first.empty()) {
            row = &m_XRefTable.begin()->second;
        } else {
            auto const range = m_XRefTable.equal_range(word);
            QVK_VERIFY(range.first != range.second, fl.name(), "No XRef table entries for class: ",
                       word);
            row = &range.first->second;
        }
        CimValue const ante = instance->getKey(row->m_roleA);
        QVK_VERIFY(!ante.isNul(), fl.name(), "Did not find instance antecedent key property",
                   row->m_roleA);
        CimValue const dep = instance->getKey(row->m_roleB);
        QVK_VERIFY(!dep.isNul(), fl.name(), "Did not find instance dependent key property",
                   row->m_roleB);
        antecedent = CimObjectPath(ante.toStr(false));
        dependent = CimObjectPath(dep.toStr(false));
        logicalUnit = CimObjectPath(instance->getKey(row->m_roleC).toStr(false));
        env::Trace::traceDebugFormat("%s: Found logicalUnit %s = %s", fl.name(),
                                     row->m_roleC.c_str(), pathText(logicalUnit).c_str());
    });
}

void TernaryAssociationProvider::getAssociationInstanceData(CimInstance* instance,
                                                            std::unique_ptr<CimInstance>& antecedent,
                                                            std::unique_ptr<CimInstance>& dependent,
                                                            std::unique_ptr<CimInstance>& logicalUnit) {
    env::FunctionLogger fl("TernaryAssociationProvider::getAssociationInstanceData");
    associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(instance != nullptr, fl.name(), "Association instance is NULL");
        CimObjectPath antePath;
        CimObjectPath depPath;
        CimObjectPath logPath;
        if (auto* assoc = dynamic_cast<CimTernaryAssociationInstance*>(instance)) {
            antePath = assoc->getAntecedentRef();
            depPath = assoc->getDependentRef();
            logPath = assoc->getLogicalUnitRef();
        } else {
            env::Trace::traceDebugFormat(
                "%s: dynamic_cast failed, not a CimAssociationInstance: acquiring "
                "antecedent/dependent information manually",
                fl.name());
            getAssociationPathData(instance, antePath, depPath, logPath);
        }
        antecedent = lookUpEnd(fl.name(), getDispatcher(), antePath, "antecedent",
                               "Antecedent instance lookup failed");
        dependent = lookUpEnd(fl.name(), getDispatcher(), depPath, "dependent",
                              "Dependent instance lookup failed");
        env::Trace::traceDebugFormat("The loginst is called");
        logicalUnit = lookUpEnd(fl.name(), getDispatcher(), logPath, "logicalunit",
                                "logicalunitpath  instance lookup failed");
    });
}

void TernaryAssociationProvider::addClassSpecificAttributes(std::unique_ptr<CimInstance>&) {
    env::FunctionLogger fl("TernaryAssociationProvider::addClassSpecificAttributes");
}

// ---------------------------------------------------------------- request operations

std::unique_ptr<CimInstances> TernaryAssociationProvider::enumerateInstances(const CimObjectPath&) {
    return std::make_unique<CimInstances>();
}

std::unique_ptr<CimInstances> TernaryAssociationProvider::enumerateInstances(
    const CimObjectPath&, const CimObjectPath& assocClass, const std::string&, std::string,
    std::string) {
    return enumerateInstances(assocClass);
}

std::unique_ptr<CimInstance> TernaryAssociationProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("TernaryAssociationProvider::getInstance");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT,
                       [&]() -> std::unique_ptr<CimInstance> {
        refuseBaseGetInstance(fl.name(), path);
    });
}

std::unique_ptr<CimInstanceNames> TernaryAssociationProvider::instanceNames(const CimObjectPath& path) {
    env::FunctionLogger fl("TernaryAssociationProvider::instanceNames");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW,
                       [&]() { return namesOf(enumerateInstances(path)); });
}

std::unique_ptr<CimInstanceNames> TernaryAssociationProvider::AssociatorNames(
    const CimObjectPath& rootPath, const CimObjectPath& assocClass, const std::string& resultClass,
    std::string role, std::string resultRole) {
    env::FunctionLogger fl("TernaryAssociationProvider::AssociatorNames");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        return namesOf(Associators(rootPath, assocClass, resultClass, role, resultRole));
    });
}

std::unique_ptr<CimInstanceNames> TernaryAssociationProvider::ReferenceNames(
    const CimObjectPath& rootPath, const CimObjectPath& assocClass, std::string role) {
    env::FunctionLogger fl("TernaryAssociationProvider::ReferenceNames");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW,
                       [&]() { return namesOf(References(rootPath, assocClass, role)); });
}

namespace {

enum class RootEnd { NONE, ANTECEDENT, DEPENDENT, LOGICAL_UNIT };

RootEnd rootEnd(const CimTernaryAssociationInstance& assoc, const CimObjectPath& rootPath) {
    if (endMatches(assoc.getAntecedentRef(), rootPath))
        return RootEnd::ANTECEDENT;
    if (endMatches(assoc.getDependentRef(), rootPath))
        return RootEnd::DEPENDENT;
    if (endMatches(assoc.getLogicalUnitRef(), rootPath))
        return RootEnd::LOGICAL_UNIT;
    return RootEnd::NONE;
}

} // namespace

std::unique_ptr<CimInstances> TernaryAssociationProvider::References(const CimObjectPath& rootPath,
                                                                     const CimObjectPath& assocClass,
                                                                     std::string role) {
    env::FunctionLogger fl("TernaryAssociationProvider::References");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        traceReferenceParams(fl.name(), assocClass, role, rootPath);
        auto result = std::make_unique<CimInstances>();
        if (!servesNamedClass(fl.name(), getCreationClassName(), getDispatcher(), rootPath, assocClass))
            return result;
        std::unique_ptr<CimInstances> list =
            isFilteringInstances() ? enumerateInstances(rootPath, assocClass, "", role, "")
                                   : enumerateInstances(assocClass);
        if (list == nullptr)
            list = std::make_unique<CimInstances>();
        env::Trace::traceDebugFormat("%s: enum got %d instances", fl.name(), static_cast<int>(list->size()));
        for (auto const& entry : *list) {
            auto* assoc = dynamic_cast<CimTernaryAssociationInstance*>(entry.get());
            QVK_VERIFY(assoc != nullptr, fl.name(), "Internal inconsistency, cast failed");
            std::string sourceRole;
            switch (rootEnd(*assoc, rootPath)) {
            case RootEnd::ANTECEDENT: sourceRole = assoc->getAntecedentPropName(); break;
            case RootEnd::DEPENDENT: sourceRole = assoc->getDependentPropName(); break;
            case RootEnd::LOGICAL_UNIT: sourceRole = assoc->getLogicalUnitPropName(); break;
            case RootEnd::NONE:
                env::Trace::traceDebugFormat("%s: Root path neither antecedent nor dependent", fl.name());
                continue;
            }
            if (!role.empty() && sourceRole != role) {
                env::Trace::traceDebugFormat("%s:     Role not a match: %s != %s", fl.name(),
                                             sourceRole.c_str(), role.c_str());
                continue;
            }
            result->push_back(std::make_unique<CimTernaryAssociationInstance>(*assoc));
        }
        env::Trace::traceDebugFormat("%s: Returning %d instances", fl.name(), static_cast<int>(result->size()));
        return result;
    });
}

std::unique_ptr<CimInstances> TernaryAssociationProvider::Associators(const CimObjectPath& rootPath,
                                                                      const CimObjectPath& assocClass,
                                                                      const std::string& resultClass,
                                                                      std::string role,
                                                                      std::string resultRole) {
    env::FunctionLogger fl("TernaryAssociationProvider::Associators");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        traceAssociatorParams(fl.name(), assocClass, resultClass, role, resultRole, rootPath);
        auto result = std::make_unique<CimInstances>();
        std::unique_ptr<CimInstances> refs;
        if (isFilteringInstances())
            refs = servesNamedClass(fl.name(), getCreationClassName(), getDispatcher(), rootPath, assocClass)
                       ? enumerateInstances(rootPath, assocClass, resultClass, role, resultRole)
                       : nullptr;
        else
            refs = References(rootPath, assocClass, role);
        if (refs == nullptr)
            refs = std::make_unique<CimInstances>();
        env::Trace::traceDebugFormat("%s -    references got %d instances", fl.name(),
                                     static_cast<int>(refs->size()));
        QVK_VERIFY(cim::adap::CimomFacade::getCimom() != nullptr, fl.name(), "Invalid Cimom pointer");
        EndProviderFinder const find = [this](CimObjectPath& classPath) { return findProvider(classPath); };
        for (auto const& entry : *refs) {
            auto* assoc = dynamic_cast<CimTernaryAssociationInstance*>(entry.get());
            QVK_VERIFY(assoc != nullptr, fl.name(), "Internal inconsistency, cast failed");
            // The ends to return: the dependent for an antecedent root, the antecedent for a
            // dependent root, and both of them for a logical-unit root.
            std::vector<std::pair<CimObjectPath, std::string>> targets;
            switch (rootEnd(*assoc, rootPath)) {
            case RootEnd::ANTECEDENT:
                targets.emplace_back(assoc->getDependentRef(), assoc->getDependentPropName());
                break;
            case RootEnd::DEPENDENT:
                targets.emplace_back(assoc->getAntecedentRef(), assoc->getAntecedentPropName());
                break;
            case RootEnd::LOGICAL_UNIT:
                targets.emplace_back(assoc->getAntecedentRef(), assoc->getAntecedentPropName());
                targets.emplace_back(assoc->getDependentRef(), assoc->getDependentPropName());
                break;
            case RootEnd::NONE:
                env::Trace::traceDebugFormat("%s: Root path neither antecedent nor dependent", fl.name());
                continue;
            }
            for (auto& target : targets) {
                std::string const targetClass = target.first.getClassName();
                if (!resultClass.empty() && !SubClassCache::isSubClass(target.first, resultClass)) {
                    env::Trace::traceDebugFormat("%s -    ResultClass not a match: %s != %s", fl.name(),
                                                 targetClass.c_str(), resultClass.c_str());
                    continue;
                }
                if (!resultRole.empty() && target.second != resultRole) {
                    env::Trace::traceDebugFormat("%s -    ResultRole not a match: %s != %s", fl.name(),
                                                 target.second.c_str(), resultRole.c_str());
                    continue;
                }
                std::unique_ptr<CimInstance> far = fetchFarEnd(fl.name(), getDispatcher(), find, target.first);
                if (far != nullptr)
                    result->push_back(std::move(far));
            }
        }
        env::Trace::traceDebugFormat("%s: Returning %d instances", fl.name(), static_cast<int>(result->size()));
        return result;
    });
}

} // namespace prov
} // namespace cim
