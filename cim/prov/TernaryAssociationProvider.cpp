/*
 * Answers CIM association requests for relations that join three ends: an antecedent, a dependent
 * and a logical unit. Rows filed by addToXRefTable give each relation its end classes, key names
 * and role names, and the other operations read that shared table, so rows must be in place before
 * a request arrives. To build associations, a row's three instance lists are fetched,
 * defaultFilter tries their combinations, and isInstancePairAssociated decides by comparing key
 * values. The path operations go the other way, from an association's keys back to its ends.
 * References and Associators then judge each association by the end at which the root stands.
 */
#include "cim/prov/TernaryAssociationProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimText.h"
#include "cim/prov/AssociationSupport.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <utility>
#include <vector>

namespace cim::prov {

// The CIM data model this file is written in.
using namespace cim::adap;

// ---------------------------------------------------------------- rows

TernaryAssociationProvider::AssociationTXRef::AssociationTXRef(
    std::string relation, CimObjectPath classA, std::string keyA, CimObjectPath classB,
    std::string keyB, CimObjectPath classC, std::string keyC, std::string roleA, std::string roleB,
    std::string roleC)
    : m_relation(std::move(relation)), m_classA(std::move(classA)), m_keyA(std::move(keyA)),
      m_classB(std::move(classB)), m_keyB(std::move(keyB)), m_classC(std::move(classC)),
      m_keyC(std::move(keyC)), m_roleA(std::move(roleA)), m_roleB(std::move(roleB)),
      m_roleC(std::move(roleC)) {}

// The fields are joined with colons and nothing is escaped, and a path's text may hold colons
// itself, so the result suits traces but cannot be split back into fields.
std::string TernaryAssociationProvider::AssociationTXRef::toStr() const {
    return m_relation + ":" + pathText(m_classA) + ":" + m_keyA + ":" + pathText(m_classB) + ":" +
           m_keyB + ":" + pathText(m_classC) + ":" + m_keyC + ":" + m_roleA + ":" + m_roleB + ":" +
           m_roleC;
}

TernaryAssociationProvider::TernaryAssociationProvider(ProviderFacade* dispatcher)
    : AssociationRequests(dispatcher) {}

TernaryAssociationProvider::~TernaryAssociationProvider() = default;

// Rows are filed under the relation name exactly as given, without folding its case.
// isInstancePairAssociated later fetches the rows of a name as a range, so one relation can be
// described by several rows, for instance one for each combination of end classes.
void TernaryAssociationProvider::addToXRefTable(std::string relation, CimObjectPath classA,
                                                std::string keyA, CimObjectPath classB,
                                                std::string keyB, CimObjectPath classC,
                                                std::string keyC, std::string roleA,
                                                std::string roleB, std::string roleC) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("addToXRefTable")), [&]() {
        // The relation is copied into the row while the other arguments are moved, because the
        // emplace below still needs it as the table key.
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
    // Request names and roles are lower-cased once here, before the rows are walked, because
    // rowMatches lower-cases the row's side only. A caller that passed mixed case straight to
    // rowMatches would find no match.
    std::string const class1 = toLowerAscii(path1.getClassName());
    std::string const class2 = toLowerAscii(path2.getClassName());
    std::string const class3 = toLowerAscii(path3.getClassName());
    std::string const r1 = toLowerAscii(role1);
    std::string const r2 = toLowerAscii(role2);
    std::string const r3 = toLowerAscii(role3);
    // Only the first path supplies the namespace; those of the second and third paths are not
    // looked at. The creation class name is handed over as a callable, so it is worked out only if
    // selectRows asks for it.
    return selectRows(
        m_XRefTable, assocClass, path1.getNameSpace(), [this]() { return getCreationClassName(); },
        [&](const AssociationTXRef& row) { return rowMatches(row, class1, r1, class2, r2, class3, r3); });
}

// Tells whether a row can hold the three given classes and roles. The first class is the source,
// the third the result and the second the logical unit, so the argument order differs from the
// row's A, B, C order. Classes must match at some end; an empty role sets no condition. The class
// and role arguments must already be in lower case.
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
    // Marks in `matched` each end of the row that has the input's class and answers whether there
    // was one. The prefix is trimmed from the input only; the row's names are compared as filed,
    // apart from case. For a row with classes x, y, x and the input x, `matched` becomes true,
    // false, true.
    auto ends = [&](const std::string& input, bool (&matched)[3]) {
        std::string const word = trimClassNamePrefix(input, false);
        bool any = false;
        // The assignment sits inside the expression and |= does not short-circuit, so all three
        // entries are written even after a hit. The arrays passed in start uninitialised and rely
        // on this.
        for (int i = 0; i < 3; ++i)
            any |= (matched[i] = words[i] == word);
        return any;
    };
    // Traces the reason and answers false, so that a failed test can leave the function in one
    // statement. Each format passed in must take exactly one string, the function's name.
    auto fail = [&](const char* format) {
        env::Trace::traceDebugFormat(format, fl.name());
        return false;
    };
    bool source[3];
    bool result[3];
    bool unit[3];
    // The three class tests are independent of each other: an end of the row that matched the
    // source may also match the result or the unit.
    if (!ends(class1, source))
        return fail("%s - failed to match source class");
    if (!ends(class3, result))
        return fail("%s - failed to match result class");
    if (!ends(class2, unit))
        return fail("%s failed to match log Class");
    if (!role1.empty()) {
        bool matched = false;
        // When the source class stands at all three ends, the class alone cannot tell which end is
        // meant, so the role chooses it.
        if (source[0] && source[1] && source[2]) {
            for (int i = 0; i < 3 && !matched; ++i)
                if (role1 == roles[i]) {
                    matched = true;
                    // Narrows the source to the end the role named, which the unit role test
                    // further down depends on. If the role is that of end 1, source becomes false,
                    // true, false, and source[0] no longer holds there.
                    for (int j = 0; j < 3; ++j)
                        source[j] = j == i;
                }
        } else {
            // With one or two matching ends, the first of them alone is compared with the role. If
            // the class stands at ends 1 and 2, the role has to be that of end 1.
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
        // The result role is held against the first end with the result class, also when that
        // class stands at all three ends; `result` itself is not narrowed.
        for (int i = 0; i < 3; ++i)
            if (result[i]) {
                matched = role3 == roles[i];
                break;
            }
        if (!matched)
            return fail("%s - failed to match result role");
    }
    // A unit role is accepted in one arrangement only: the source at end A, the result at end B,
    // and the role equal to the row's third role.
    if (!role2.empty() && !(source[0] && result[1] && role2 == roles[2]))
        return fail("%s - failed to match log role");
    env::Trace::traceDebugFormat("%s - Found a match", fl.name());
    return true;
}

// ---------------------------------------------------------------- end providers and lists

Provider* TernaryAssociationProvider::findProvider(CimObjectPath& classPath) {
    // The path is taken by non-const reference and handed on to findEndProvider that way, so
    // callers that must keep a path unchanged pass a copy.
    env::FunctionLogger fl("TernaryAssociationProvider::findProvider");
    return associationInner(QVK_CALL_SITE(fl.name()),
                            [&]() { return findEndProvider(fl.name(), getDispatcher(), classPath); });
}

// Looks up the providers of a row's three ends in the order A, B, C. The answer is true whenever
// the three searches return; a search that throws is left to associationInner.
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
    // Fetches the instances of all three ends of a row. The lists are passed by address and may
    // already hold something on entry: instancesKeyedFromRoot fills the dependent and unit lists
    // beforehand when it can narrow them.
    env::FunctionLogger fl("TernaryAssociationProvider::getInstanceListPair");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        Provider* providerA = nullptr;
        Provider* providerB = nullptr;
        Provider* providerC = nullptr;
        if (!getProviderPair(row, providerA, providerB, providerC))
            return false;
        EndList ends[] = {{providerA, vendorClassPath(row.m_classA), &listA, "instancelist", "ant"},
                          {providerB, vendorClassPath(row.m_classB), &listB, "instance list", "dep"},
                          {providerC, vendorClassPath(row.m_classC), &listC, "instance list", "log"}};
        return fetchEndLists(fl.name(), this, ends, verbose1);
    });
}

// Builds the associations of the selected rows without a root: for each row it fetches the three
// complete lists and lets defaultFilter append what belongs together. A row whose lists cannot be
// fetched adds nothing and does not stop the others.
std::unique_ptr<CimInstances> TernaryAssociationProvider::getBaseInstances(const CimObjectPath& path,
                                                                           const TXRefTable& table) {
    env::FunctionLogger fl("TernaryAssociationProvider::getBaseInstances");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        return instancesOfRows(fl.name(), *this, path, table,
                               [this](AssociationTXRef& row, const CimObjectPath& completed, CimInstances* result) {
            std::unique_ptr<CimInstances> listA;
            std::unique_ptr<CimInstances> listB;
            std::unique_ptr<CimInstances> listC;
            if (getInstanceListPair(row, listA, listB, listC))
                defaultFilter(row, listA.get(), listB.get(), listC.get(), completed, result);
        });
    });
}

// Builds associations as getBaseInstances does, but starts from a known root, so that rows without
// the root's class are skipped and lists are cut down to the root where its end is certain.
std::unique_ptr<CimInstances> TernaryAssociationProvider::instancesKeyedFromRoot(const CimObjectPath& rootPath,
                                                                                const CimObjectPath& assocClass) {
    env::FunctionLogger fl("TernaryAssociationProvider::getBaseInstances");
    // Stays open until the function returns, so that the provider searches, the list fetches and
    // the static RootScope calls in findFromDependent all run inside it.
    RootScope const scope(getDispatcher(), rootPath);
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        auto result = std::make_unique<CimInstances>();
        CimObjectPath const completed = completedRequestPath(assocClass, getDispatcher(), getCreationClassName());
        std::string const rootWord = trimClassNamePrefix(rootPath.getClassName(), true);
        for (auto const& entry : m_XRefTable) {
            // Works on a copy because findProvider and getInstanceListPair take the row's paths by
            // non-const reference; whatever they change must not reach the shared table.
            AssociationTXRef row = entry.second;
            bool const at[3] = {trimClassNamePrefix(row.m_classA.getClassName(), true) == rootWord,
                                trimClassNamePrefix(row.m_classB.getClassName(), true) == rootWord,
                                trimClassNamePrefix(row.m_classC.getClassName(), true) == rootWord};
            // The number of ends with the root's class decides how far a row can be narrowed. With
            // 0 the row is skipped, with 1 the root's end is known, and with 2 or 3 the root could
            // stand at either, so the lists stay whole.
            int const ends = int(at[0]) + int(at[1]) + int(at[2]);
            if (ends == 0)
                continue;
            std::unique_ptr<CimInstances> lists[3];
            // Only a dependent root is followed ahead of the fetch, because the dependent carries
            // the key that leads to its units. This has to come before getInstanceListPair, which
            // receives the lists it filled.
            if (ends == 1 && at[1])
                findFromDependent(row, rootPath, lists[1], lists[2]);
            if (!getInstanceListPair(row, lists[0], lists[1], lists[2]))
                continue;
            // Cuts the root's own list down to the root before the pairing, which tries every
            // combination. With lists of 10, 20 and 5 instances that saves a lot: 1000
            // combinations become 50 when the root is one of the 20 dependents. With two or more
            // matching ends this would drop valid partners of the same class.
            if (ends == 1)
                for (int i = 0; i < 3; ++i)
                    if (at[i])
                        keepRoot(lists[i], rootPath);
            defaultFilter(row, lists[0].get(), lists[1].get(), lists[2].get(), completed, result.get());
        }
        env::Trace::traceInfoFormat("%s:   returning %d instances", fl.name(), static_cast<int>(result->size()));
        return result;
    });
}

// Finds the dependent that the root path names, then the units that share its key, in place of
// complete lists. Both outputs are optional: on an early return a list not yet found keeps its
// former value, and the caller goes on to getInstanceListPair either way.
void TernaryAssociationProvider::findFromDependent(AssociationTXRef& row, const CimObjectPath& rootPath,
                                                   std::unique_ptr<CimInstances>& dependents,
                                                   std::unique_ptr<CimInstances>& units) {
    env::FunctionLogger fl("TernaryAssociationProvider::findFromDependent");
    Provider* dependentProvider = findProvider(row.m_classB);
    Provider* unitProvider = findProvider(row.m_classC);
    std::unique_ptr<CimInstances> found;
    if (dependentProvider == nullptr ||
        !RootScope::namedInstancesOf(dependentProvider, vendorClassPath(row.m_classB), rootPath, found))
        return;
    dependents = std::move(found);
    keepRoot(dependents, rootPath);
    std::vector<std::string> values;
    // The units can be sought by key only if exactly one dependent is left. With none there is no
    // key to read, and with two the values of one would miss the units of the other.
    if (unitProvider == nullptr || dependents == nullptr || dependents->size() != 1 ||
        !rootValues(fl.name(), row.m_keyB, *dependents->front(), "dependent", values))
        return;
    // Uses the same two keys that isInstancePairAssociated compares, keyB of the dependent and
    // keyC of the unit. `found` can be reused because the move above left it null.
    if (RootScope::relatedInstancesOf(unitProvider, vendorClassPath(row.m_classC), row.m_keyC, values, found))
        units = std::move(found);
}

// ---------------------------------------------------------------- pairing

CimInstances* TernaryAssociationProvider::defaultFilter(const AssociationTXRef& row,
                                                        CimInstances* antecedentInstances,
                                                        CimInstances* dependentInstances,
                                                        CimInstances* logInstances,
                                                        CimObjectPath path, CimInstances* instances) {
    // Tries every antecedent with every dependent and every unit and appends an association for
    // each triple that belongs together. Lists of 2, 3 and 4 instances mean 24 tests, so shorter
    // lists pay off directly. The input lists stay with the caller, and the answer is the
    // `instances` pointer passed in, with earlier entries kept.
    env::FunctionLogger fl("TernaryAssociationProvider::defaultFilter");
    return env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(antecedentInstances != nullptr, fl.name(),
                   "Internal inconsistency, null antecedentInstances list");
        QVK_VERIFY(dependentInstances != nullptr, fl.name(),
                   "Internal inconsistency, null dependentInstances list");
        QVK_VERIFY(logInstances != nullptr, fl.name(), "Internal inconsistency, null logInstances list");
        QVK_VERIFY(instances != nullptr, fl.name(), "Internal inconsistency, null instances list");
        // This name is the table key under which isInstancePairAssociated looks for its rows; if
        // it differs from the relation given to addToXRefTable, no triple is associated.
        std::string const name = pairingName(getCreationClassName(), path);
        // The order antecedent, dependent, unit must be the same here and in `ends` below, since
        // roles and ends are matched by position.
        const std::string* const roles[] = {&row.m_roleA, &row.m_roleB, &row.m_roleC};
        for (auto const& a : *antecedentInstances) {
            for (auto const& d : *dependentInstances) {
                for (auto const& l : *logInstances) {
                    if (a == nullptr || d == nullptr || l == nullptr)
                        continue;
                    if (!isInstancePairAssociated(name, a.get(), d.get(), l.get()))
                        continue;
                    const CimInstance* const ends[] = {a.get(), d.get(), l.get()};
                    appendAssociation(fl.name(), "triple", path, roles, ends, *instances,
                                      [&](const CimObjectPath& assnPath, const CimObjectPath (&paths)[3],
                                          const CimPropertyMap& keys) {
                        return std::make_unique<CimTernaryAssociationInstance>(
                            assnPath, paths[0], paths[1], paths[2], row.m_roleA, row.m_roleB, row.m_roleC, keys);
                    });
                }
            }
        }
        env::Trace::traceDebugFormat("%s: Returning %d instances", fl.name(),
                                     static_cast<int>(instances->size()));
        return instances;
    });
}

// A triple is associated when the dependent links both other ends: its keyB values must meet the
// unit's keyC values, and its own keyA values must meet the antecedent's. All rows filed under the
// name with the triple's classes are consulted, not just the row the lists came from. With no such
// row the answer is false.
bool TernaryAssociationProvider::isInstancePairAssociated(std::string assnClassName,
                                                          const CimInstance* antecedent,
                                                          const CimInstance* dependent,
                                                          const CimInstance* logicalUnit) {
    env::FunctionLogger fl("TernaryAssociationProvider::isInstancePairAssociated");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(antecedent != nullptr, fl.name(), "Antecedent instance is NULL");
        QVK_VERIFY(dependent != nullptr, fl.name(), "Dependent instance is NULL");
        QVK_VERIFY(logicalUnit != nullptr, fl.name(), "logical Unit instance is NULL");
        // Prefix and case are removed here and from the row's names below, so a class matches its
        // row whichever spelling either side uses.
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
            // A row counts only if all three key reads succeed; otherwise it is passed over and
            // the next row may still decide.
            if (!keyValues(fl.name(), row.m_keyA, *antecedent, "antecedent", anteValues) ||
                !keyValues(fl.name(), row.m_keyB, *dependent, "dependent", depValues) ||
                !keyValues(fl.name(), row.m_keyC, *logicalUnit, "logical", logValues))
                continue;
            if (!unitMatch)
                unitMatch = valuesMeet(fl.name(), depValues, logValues, MeetTrace::OUTER_FIRST);
            // The antecedent is not examined until a unit match exists, so the order of rows
            // matters: a row that comes before the first unit match adds nothing to anteMatch.
            if (!unitMatch)
                continue;
            // keyA is read a second time, now from the dependent, which therefore has to carry a
            // property with the same name as the antecedent's key.
            if (!keyValues(fl.name(), row.m_keyA, *dependent, "dependent", depAnteValues))
                continue;
            if (!anteMatch)
                anteMatch = valuesMeet(fl.name(), depAnteValues, anteValues, MeetTrace::OUTER_FIRST);
        }
        bool const associated = unitMatch && anteMatch;
        env::Trace::traceDebugFormat(associated ? "isassociated is set to true"
                                                : "isassociated is set to false");
        return associated;
    });
}

// ---------------------------------------------------------------- association instances and paths

bool TernaryAssociationProvider::isRole(const std::string& className, const std::string& key) const {
    // The role is compared without regard to case, and it is enough that one row of the class uses
    // it at one of its three ends.
    std::string const lower = toLowerAscii(key);
    return anyRowOfClass(m_XRefTable, className, [&](const AssociationTXRef& row) {
        return toLowerAscii(row.m_roleA) == lower || toLowerAscii(row.m_roleB) == lower ||
               toLowerAscii(row.m_roleC) == lower;
    });
}

// The test accepts whichever row it is given, so the answer is simply whether the table has a row
// for the class.
bool TernaryAssociationProvider::knowsKeysOf(const std::string& className) const {
    return anyRowOfClass(m_XRefTable, className, [](const AssociationTXRef&) { return true; });
}

std::unique_ptr<CimTernaryAssociationInstance> TernaryAssociationProvider::associationInstanceFromPath(
    const CimObjectPath& path) {
    // Turns an association path into an instance: its keys are checked and resolved to three ends,
    // a row is chosen by their classes and roles, and the ends are put in the row's order. The
    // answer is null if the ends do not check out, no row fits, or the role names cannot be
    // assigned.
    env::FunctionLogger fl("TernaryAssociationProvider::ternaryassociationInstanceFromPath");
    return associationInner(QVK_CALL_SITE(fl.name()),
                            [&]() -> std::unique_ptr<CimTernaryAssociationInstance> {
        // `ends` and `names` run in parallel: the path at index i was given under the role name at
        // index i.
        std::vector<CimObjectPath> ends;
        std::vector<std::string> names;
        EndProviderFinder const find = [this](CimObjectPath& classPath) { return findProvider(classPath); };
        RoleTest const role = [&](const std::string& key) { return isRole(path.className(), key); };
        if (!checkedPathEnds(fl.name(), getDispatcher(), find, path, role, 3, ends, names))
            return nullptr;
        env::Trace::traceDebugFormat("%s:   Found both instances OK - role[0]=%s, role[1]=%s, roles[2]= %s ",
                                     fl.name(), names[0].c_str(), names[1].c_str(), names[2].c_str());
        // Carries the class name alone; the namespace for the row selection comes from the first
        // end.
        CimObjectPath assocClass;
        assocClass.setClassName(path.getClassName());
        std::unique_ptr<TXRefTable> const rows =
            filterXrefEntries(assocClass, ends[0], names[0], ends[1], names[1], ends[2], names[2]);
        if (rows->empty())
            return nullptr;
        // If several rows fit, the first one in the table's order decides the roles. The reference
        // points into `rows`, which lives until the lambda returns.
        AssociationTXRef const& row = rows->begin()->second;
        std::string const* roles[3] = {&row.m_roleA, &row.m_roleB, &row.m_roleC};
        // Ends 0 and 1 are tried against the role pairs in a fixed order; end 2 takes the slot left.
        int const pairs[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
        for (auto const& pair : pairs) {
            if (toLowerAscii(names[0]) != toLowerAscii(*roles[pair[0]]) ||
                toLowerAscii(names[1]) != toLowerAscii(*roles[pair[1]]))
                continue;
            // slot[i] tells which given end belongs to the row's role i. For the pair {0, 2}, end
            // 0 goes to role 0 and end 1 to role 2; the free role is 3 - 0 - 2 = 1 and takes end
            // 2, so slot becomes 0, 2, 1.
            std::size_t slot[3];
            slot[pair[0]] = 0;
            slot[pair[1]] = 1;
            slot[3 - pair[0] - pair[1]] = 2;
            // Keyed by the row's roles, never the request's spelling of them; named as the
            // instance operations name the provider's instances.
            cim::adap::CimPropertyMap keys;
            for (std::size_t i = 0; i < 3; ++i)
                keys.emplace(*roles[i], cim::adap::CimValue(ends[slot[i]].toStr(false), cim::adap::REF));
            CimObjectPath const own = instanceOperationPath(path, getDispatcher(), getCreationClassName(), keys);
            return std::make_unique<CimTernaryAssociationInstance>(
                own, ends[slot[0]], ends[slot[1]], ends[slot[2]], row.m_roleA, row.m_roleB, row.m_roleC);
        }
        return nullptr;
    });
}

// Reads the three end paths from the keys of an association instance, using the role names of its
// class's row as key names. The first two are read together by endKeyPaths; the third is rebuilt
// here from the key's text. The output paths are overwritten.
void TernaryAssociationProvider::getAssociationPathData(CimInstance* instance,
                                                        CimObjectPath& antecedent,
                                                        CimObjectPath& dependent,
                                                        CimObjectPath& logicalUnit) {
    env::FunctionLogger fl("TernaryAssociationProvider::getAssociationPathData");
    env::CallSite const site = QVK_CALL_SITE(fl.name());
    associationInner(site, [&]() {
        QVK_VERIFY(instance != nullptr, fl.name(), "Association instance is NULL");
        AssociationTXRef const& row = rowOfInstance(site, m_XRefTable, instance->getClassName(), false);
        endKeyPaths(site, *instance, row.m_roleA, row.m_roleB, antecedent, dependent);
        logicalUnit = CimObjectPath(instance->getKey(row.m_roleC).toStr(false));
        env::Trace::traceDebugFormat("%s: Found logicalUnit %s = %s", fl.name(),
                                     row.m_roleC.c_str(), pathText(logicalUnit).c_str());
    });
}

// Replaces an association's three end paths by the instances they name. The caller owns the
// instances it receives; the association itself stays with the caller too.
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
        // A ternary association instance already holds its end paths, so they are taken directly.
        // Any other instance has them only as keys, which getAssociationPathData reads with the
        // help of the table.
        if (auto* assoc = dynamic_cast<CimTernaryAssociationInstance*>(instance)) {
            antePath = assoc->getAntecedentRef();
            depPath = assoc->getDependentRef();
            logPath = assoc->getLogicalUnitRef();
        } else {
            traceEndsFromKeys(fl.name());
            getAssociationPathData(instance, antePath, depPath, logPath);
        }
        lookUpPairEnds(fl.name(), getDispatcher(), antePath, depPath, antecedent, dependent);
        env::Trace::traceDebugFormat("The loginst is called");
        logicalUnit = lookUpEnd(fl.name(), getDispatcher(), logPath, "logicalunit",
                                "logicalunitpath  instance lookup failed");
        // Runs after all three lookups, since each call needs the end's path together with the
        // instance found for it. The instances are lent as plain pointers and ownership stays with
        // the output parameters.
        carryOwnEnd(*instance, antePath, antecedent.get());
        carryOwnEnd(*instance, depPath, dependent.get());
        carryOwnEnd(*instance, logPath, logicalUnit.get());
    });
}

// Adds nothing: the instance is left as it came in, and only the call is logged.
void TernaryAssociationProvider::addClassSpecificAttributes(std::unique_ptr<CimInstance>&) {
    env::FunctionLogger fl("TernaryAssociationProvider::addClassSpecificAttributes");
}

// ---------------------------------------------------------------- request operations

namespace {

enum class RootEnd { NONE, ANTECEDENT, DEPENDENT, LOGICAL_UNIT };

// The ends are tried in a fixed order and the first match wins. A root that matches both the
// antecedent and the dependent counts as the antecedent, which decides the role References reports
// and the ends Associators returns.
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

// Supplies referencesOf with what is particular to three ends: the first callback names the role
// the root plays in an association, or answers false if the root is at none of its ends; the
// second only traces a role that did not fit.
std::unique_ptr<CimInstances> TernaryAssociationProvider::References(const CimObjectPath& rootPath,
                                                                     const CimObjectPath& assocClass,
                                                                     std::string role) {
    env::FunctionLogger fl("TernaryAssociationProvider::References");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        return referencesOf<CimTernaryAssociationInstance>(
            QVK_CALL_SITE(fl.name()), *this, rootPath, assocClass, role,
            [&](const CimTernaryAssociationInstance& assoc, std::string& sourceRole, CimObjectPath&) {
                switch (rootEnd(assoc, rootPath)) {
                case RootEnd::ANTECEDENT: sourceRole = assoc.getAntecedentPropName(); return true;
                case RootEnd::DEPENDENT: sourceRole = assoc.getDependentPropName(); return true;
                case RootEnd::LOGICAL_UNIT: sourceRole = assoc.getLogicalUnitPropName(); return true;
                case RootEnd::NONE: break;
                }
                return false;
            },
            [&](const std::string& sourceRole, const CimObjectPath&) {
                env::Trace::traceDebugFormat("%s:     Role not a match: %s != %s", fl.name(),
                                             sourceRole.c_str(), role.c_str());
            });
    });
}

// Supplies associatorsOf with two callbacks: the first lists the ends to return for the root, and
// the second checks one such end against the requested result class and role. A logical unit can
// be the root but is never among the ends returned.
std::unique_ptr<CimInstances> TernaryAssociationProvider::Associators(const CimObjectPath& rootPath,
                                                                      const CimObjectPath& assocClass,
                                                                      const std::string& resultClass,
                                                                      std::string role,
                                                                      std::string resultRole) {
    env::FunctionLogger fl("TernaryAssociationProvider::Associators");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        return associatorsOf<CimTernaryAssociationInstance>(
            QVK_CALL_SITE(fl.name()), *this, rootPath, assocClass, resultClass, role, resultRole,
            // The ends to return: the dependent for an antecedent root, the antecedent for a
            // dependent root, and both of them for a logical-unit root.
            [&](const CimTernaryAssociationInstance& assoc, std::vector<FarEnd>& ends) {
                switch (rootEnd(assoc, rootPath)) {
                case RootEnd::ANTECEDENT:
                    // The last field names the end where the root stands, not the end being
                    // returned.
                    ends.push_back({assoc.getDependentRef(), assoc.getDependentPropName(), "antecedent"});
                    break;
                case RootEnd::DEPENDENT:
                    ends.push_back({assoc.getAntecedentRef(), assoc.getAntecedentPropName(), "dependent"});
                    break;
                case RootEnd::LOGICAL_UNIT:
                    ends.push_back({assoc.getAntecedentRef(), assoc.getAntecedentPropName(), "logical unit"});
                    ends.push_back({assoc.getDependentRef(), assoc.getDependentPropName(), "logical unit"});
                    break;
                case RootEnd::NONE:
                    break;
                }
                return !ends.empty();
            },
            [&](const CimTernaryAssociationInstance&, const FarEnd& target) {
                // An empty result class or result role sets no condition. Each end is judged by
                // itself, so for a logical-unit root a result role equal to the dependent's keeps
                // the dependent and drops the antecedent of the same association.
                if (!resultClass.empty() && !SubClassCache::isSubClass(target.path, resultClass)) {
                    env::Trace::traceDebugFormat("%s -    ResultClass not a match: %s != %s", fl.name(),
                                                 target.path.getClassName().c_str(), resultClass.c_str());
                    return false;
                }
                // This comparison respects case, unlike the role tests in rowMatches and isRole,
                // which work on lower-cased names.
                if (!resultRole.empty() && target.role != resultRole) {
                    env::Trace::traceDebugFormat("%s -    ResultRole not a match: %s != %s", fl.name(),
                                                 target.role.c_str(), resultRole.c_str());
                    return false;
                }
                return true;
            });
    });
}

} // namespace cim::prov
