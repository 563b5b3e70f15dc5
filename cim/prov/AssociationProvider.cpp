/*
 * Keeps a cross-reference table whose rows say which two classes an association relates, by which
 * keys and under which role names, and answers association requests from it. A request selects
 * rows, lists the instances of both ends through their providers, and pairs those whose key values
 * meet. Where a provider can look instances up by value or by name, a list is cut down before
 * pairing; a list pointer left null means that end is still to be listed whole. The table is
 * filled first, through addToXRefTable and listFarEndsOfLastRow; the request methods only read it.
 */
#include "cim/prov/AssociationProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cim::prov {

// The CIM data model this file is written in.
using namespace cim::adap;

// ---------------------------------------------------------------- rows

AssociationProvider::AssociationXRef::AssociationXRef(std::string relation, CimObjectPath classA,
                                                      std::string keyA, CimObjectPath classB,
                                                      std::string keyB, std::string roleA,
                                                      std::string roleB)
    : m_relation(std::move(relation)), m_classA(std::move(classA)), m_keyA(std::move(keyA)),
      m_classB(std::move(classB)), m_keyB(std::move(keyB)), m_roleA(std::move(roleA)),
      m_roleB(std::move(roleB)), m_wordA(trimClassNamePrefix(m_classA.getClassName(), true)),
      m_wordB(trimClassNamePrefix(m_classB.getClassName(), true)), m_lowerRoleA(toLowerAscii(m_roleA)),
      m_lowerRoleB(toLowerAscii(m_roleB)) {}

std::string AssociationProvider::AssociationXRef::toStr() const {
    return m_relation + ":" + pathText(m_classA) + ":" + m_keyA + ":" + pathText(m_classB) + ":" +
           m_keyB + ":" + m_roleA + ":" + m_roleB;
}

AssociationProvider::AssociationProvider(ProviderFacade* dispatcher) : AssociationRequests(dispatcher) {}

AssociationProvider::~AssociationProvider() = default;

// Files one row under its relation and keeps m_onlyOfItsWords true for the rows that are alone in
// relating their two classes within that relation. The shortcuts in listRelatedB, findFarEnds and
// keyedCandidates rely on that flag, because each looks at the keys of a single row.
void AssociationProvider::addToXRefTable(std::string relation, CimObjectPath classA, std::string keyA,
                                         CimObjectPath classB, std::string keyB, std::string roleA,
                                         std::string roleB) {
    env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("addToXRefTable")), [&]() {
        // relation is copied here, not moved, because it is needed again as the table key and for
        // the range lookup below.
        AssociationXRef row(relation, std::move(classA), std::move(keyA), std::move(classB),
                            std::move(keyB), std::move(roleA), std::move(roleB));
        auto const added = m_XRefTable.emplace(relation, std::move(row));
        added->second.m_onlyOfItsWords = true;
        auto const range = m_XRefTable.equal_range(relation);
        // Compares the new row with the relation's earlier ones and clears the flag on both sides
        // of a clash. With rows (a, b) by key x, (a, c) by key x and then (a, b) by key y, the
        // first and third end up false and the second stays true. The order of the words counts:
        // (b, a) does not clash with (a, b).
        for (auto it = range.first; it != range.second; ++it) {
            if (it == added || it->second.m_wordA != added->second.m_wordA ||
                it->second.m_wordB != added->second.m_wordB)
                continue;
            it->second.m_onlyOfItsWords = false;
            added->second.m_onlyOfItsWords = false;
        }
    });
}

// True when some row of the class has the key as the role of either end. Both sides are compared
// in lower case, so "ANTECEDENT" finds a row whose role is "Antecedent".
bool AssociationProvider::isRole(const std::string& className, const std::string& key) const {
    std::string const lower = toLowerAscii(key);
    return anyRowOfClass(m_XRefTable, className, [&](const AssociationXRef& row) {
        return row.m_lowerRoleA == lower || row.m_lowerRoleB == lower;
    });
}

// The predicate accepts any row, so the answer is simply whether the class has a row at all.
bool AssociationProvider::knowsKeysOf(const std::string& className) const {
    return anyRowOfClass(m_XRefTable, className, [](const AssociationXRef&) { return true; });
}

// Clears m_fromRoot on the row added last under this relation, so it belongs directly after the
// addToXRefTable call it refers to. Both findFarEnds and listRelatedB then leave that row's far
// end to be listed whole. A relation without rows is ignored.
void AssociationProvider::listFarEndsOfLastRow(const std::string& relation) {
    auto const range = m_XRefTable.equal_range(relation);
    if (range.first == range.second)
        return;
    // Equal keys keep their insertion order in the table, so the element before the end of the
    // range is the newest row. The check above matters: with an empty range, std::prev would step
    // to a row of another relation or before the beginning.
    std::prev(range.second)->second.m_fromRoot = false;
}

// ---------------------------------------------------------------- row selection

std::unique_ptr<AssociationProvider::XRefTable> AssociationProvider::filterXrefEntries(
    const CimObjectPath& assocClass, const CimObjectPath& source, std::string role,
    const CimObjectPath& resultClass, std::string resultRole) {
    // The request's names are lower-cased and trimmed once here, since rowMatches runs for row
    // after row and compares them with the words and roles that each row prepared when it was
    // built.
    RowQuery query;
    query.sourceClass = toLowerAscii(source.getClassName());
    query.sourceWord = trimClassNamePrefix(query.sourceClass, false);
    query.role = toLowerAscii(role);
    query.resultClass = toLowerAscii(resultClass.getClassName());
    query.resultWord = trimClassNamePrefix(query.resultClass, false);
    query.resultRole = toLowerAscii(resultRole);
    return selectRows(
        m_XRefTable, assocClass, source.getNameSpace(), [this]() { return getCreationClassName(); },
        [&](const AssociationXRef& row) { return rowMatches(row, query); });
}

// Decides whether a row fits the request: the source must be of the class at one end, and each of
// result class, role and result role narrows further only when it is not empty. sourceIsA and
// sourceIsB carry the end or ends where the source may still stand from one test to the next.
bool AssociationProvider::rowMatches(const AssociationXRef& row, const RowQuery& query) {
    env::FunctionLogger fl("AssociationProvider::rowMatches");
    std::string const& sourceClass = query.sourceClass;
    std::string const& role = query.role;
    std::string const& resultClass = query.resultClass;
    std::string const& resultRole = query.resultRole;
    std::string const& source = query.sourceWord;
    std::string const& classA = row.m_wordA;
    std::string const& classB = row.m_wordB;
    std::string const& roleA = row.m_lowerRoleA;
    std::string const& roleB = row.m_lowerRoleB;
    if (associationDebug())
        env::Trace::traceDebugFormat(
            "%s - matching row (%s, %s, %s, %s) vs input (%s, %s, %s, %s)", fl.name(),
            classA.c_str(), roleA.c_str(), classB.c_str(), roleB.c_str(), sourceClass.c_str(),
            role.c_str(), resultClass.c_str(), resultRole.c_str());

    // Both are true for a row that relates a class to itself. Then only the roles can tell which
    // end the source takes, which is why the role tests below have a separate branch for that
    // case.
    bool sourceIsA = source == classA;
    bool sourceIsB = source == classB;
    if (!sourceIsA && !sourceIsB) {
        env::Trace::traceDebugFormat("%s - failed to match source class", fl.name());
        return false;
    }
    // The result class is compared with the end opposite the source. When both ends have the same
    // word, B is taken as the other end, which makes no difference to the word comparison.
    if (!resultClass.empty()) {
        CimObjectPath const& other = sourceIsA ? row.m_classB : row.m_classA;
        std::string const& otherWord = sourceIsA ? classB : classA;
        bool matched = query.resultWord == otherWord;
        // A differing word may still be a match, because the request can name a base class of the
        // row's class. The question needs a full class name and a namespace, so both are built
        // from the vendor prefix and the dispatcher found for the word. Without such a dispatcher,
        // only equal words match.
        if (!matched) {
            std::string const word = trimClassNamePrefix(other.getClassName(), false);
            ProviderFacade* dispatcher = ProviderFacade::findDispatcher(word);
            if (dispatcher != nullptr) {
                CimObjectPath vendorClass = other;
                vendorClass.setClassName(env::VENDOR_STRING + "_" + word);
                vendorClass.setNameSpace(dispatcher->getNameSpace());
                matched = SubClassCache::isSubClass(vendorClass, resultClass);
            }
        }
        if (!matched) {
            env::Trace::traceDebugFormat("%s - failed to match result class", fl.name());
            return false;
        }
    }
    if (!role.empty()) {
        bool matched;
        // The role settles the end for a class related to itself, and the result-role test then
        // uses that choice. With roles antecedent (A) and dependent (B), role "dependent" leaves
        // only sourceIsB, so a result role must be "antecedent" and "dependent" is refused. If
        // both ends have the same role name, A is taken.
        if (sourceIsA && sourceIsB) {
            sourceIsB = role != roleA && role == roleB;
            sourceIsA = role == roleA;
            matched = sourceIsA || sourceIsB;
        } else {
            matched = sourceIsA ? role == roleA : role == roleB;
        }
        if (!matched) {
            env::Trace::traceDebugFormat("%s - failed to match source role", fl.name());
            return false;
        }
    }
    if (!resultRole.empty()) {
        bool matched;
        // Reached with both flags set only when no role was given, so either end may still be the
        // source. A result role equal to B's role puts the source at A, and one equal to A's role
        // puts it at B.
        if (sourceIsA && sourceIsB) {
            sourceIsA = resultRole == roleB;
            sourceIsB = !sourceIsA && resultRole == roleA;
            matched = sourceIsA || sourceIsB;
        } else {
            matched = sourceIsA ? resultRole == roleB : resultRole == roleA;
        }
        if (!matched) {
            env::Trace::traceDebugFormat("%s - failed to match result role", fl.name());
            return false;
        }
    }
    env::Trace::traceDebugFormat("%s - Found a match", fl.name());
    return true;
}

// ---------------------------------------------------------------- end providers and lists

Provider* AssociationProvider::findProvider(CimObjectPath& classPath) {
    // classPath is taken by non-const reference and handed on that way, so the lookup can change
    // it. Callers therefore pass a copy of a row or of its class, never the path inside the table.
    env::FunctionLogger fl("AssociationProvider::findProvider");
    return associationInner(QVK_CALL_SITE(fl.name()),
                            [&]() { return findEndProvider(fl.name(), getDispatcher(), classPath); });
}

bool AssociationProvider::getProviderPair(AssociationXRef& row, Provider*& providerA,
                                          Provider*& providerB) {
    env::FunctionLogger fl("AssociationProvider::getProviderPair");
    // The result is true even when a provider pointer comes back null, so true does not mean that
    // both ends have a provider; listRelatedB tests the pointers itself. The row's class paths may
    // have been changed on return.
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        providerA = findProvider(row.m_classA);
        providerB = findProvider(row.m_classB);
        return true;
    });
}

namespace {

// For the enumeration of `row`'s pairs: A's list, and B's cut down to the instances of every system
// that may meet a key value of A's, where B's provider can find them so; B stays null (listed whole
// afterwards) for a row that is not keyed that way. False when A's list cannot be fetched.
bool listRelatedB(const char* name, Provider* self, AssociationProvider::AssociationXRef& row, Provider* providerA,
                  Provider* providerB, EndList (&ends)[2], std::unique_ptr<CimInstances>& listA,
                  std::unique_ptr<CimInstances>& listB) {
    std::string const own = namespaceOf(self);
    // A provider counts as elsewhere only when it has a namespace and that differs from this
    // provider's; an empty one counts as local. The short cut is given up only when both ends are
    // elsewhere.
    auto elsewhere = [&](Provider* provider) {
        std::string const space = namespaceOf(provider);
        return !space.empty() && space != own;
    };
    // Another row of the relation over the same two classes pairs by other keys, and a wild card at
    // either end pairs with everything: B is then listed whole.
    bool const keyed = row.m_fromRoot && row.m_onlyOfItsWords && !row.m_keyA.empty() && !row.m_keyB.empty() &&
                       providerA != nullptr && providerB != nullptr && !(elsewhere(providerA) && elsewhere(providerB));
    // True with listB still null is a normal outcome, not a failure: the caller goes on and lists
    // what is missing. Only a failed fetch of A returns false.
    if (!keyed)
        return true;
    if (!fetchEnd(name, providerA, ends[0].classPath, listA, ends[0].nullText, ends[0].tag, verbose))
        return false;
    // A set, so that each value is asked for once however many instances of A share it: values 9,
    // 7 and 9 go to B's provider as 7 and 9.
    std::set<std::string> offered;
    bool every = false;
    std::vector<std::string> values;
    for (auto const& instance : *listA) {
        // One without the key, or with a null value, pairs with nothing.
        if (!keyValues(name, row.m_keyA, *instance, "antecedent", values))
            continue;
        // The test for an empty value has to come before the move, which leaves the string in an
        // unspecified state. One empty value anywhere in A's list is a wild card that meets every
        // B, so the related lookup is then skipped and B is listed whole.
        for (std::string& value : values) {
            every = every || value.empty();
            offered.insert(std::move(value));
        }
    }
    // When the provider answers the lookup but hands back no list, an empty list is stored
    // instead. Leaving listB null would mean "not listed yet" and cause the whole class to be
    // fetched for nothing. When it cannot look up by this key, listB does stay null.
    std::unique_ptr<CimInstances> found;
    if (!every && providerB->enumerateEveryInstanceRelatedBy(
                      ends[1].classPath, row.m_keyB, std::vector<std::string>(offered.begin(), offered.end()), found))
        listB = found != nullptr ? std::move(found) : std::make_unique<CimInstances>();
    return true;
}

} // namespace

// Lists both ends without narrowing B by A's values. A caller may pass in a list it has already
// obtained, as instancesKeyedFromRoot does with the root and its far ends.
bool AssociationProvider::getInstanceListPair(AssociationXRef& row,
                                              std::unique_ptr<CimInstances>& listA,
                                              std::unique_ptr<CimInstances>& listB) {
    return listPair(row, listA, listB, false);
}

// The form for enumerating a row: with both lists null on entry, B is first asked only for
// instances that can meet A's values.
bool AssociationProvider::getEnumeratedListPair(AssociationXRef& row, std::unique_ptr<CimInstances>& listA,
                                                std::unique_ptr<CimInstances>& listB) {
    return listPair(row, listA, listB, true);
}

bool AssociationProvider::listPair(AssociationXRef& row, std::unique_ptr<CimInstances>& listA,
                                   std::unique_ptr<CimInstances>& listB, bool relatedOnly) {
    // Both forms trace as the one the enumeration used before it listed B from A's values.
    env::FunctionLogger fl("AssociationProvider::getInstanceListPair");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        Provider* providerA = nullptr;
        Provider* providerB = nullptr;
        if (!getProviderPair(row, providerA, providerB))
            return false;
        // Built only after getProviderPair, because that call can change the class paths in row.
        // Each entry holds a pointer to the caller's own list, so what is fetched lands directly
        // in listA and listB.
        EndList ends[] = {{providerA, vendorClassPath(row.m_classA), &listA, "instancelist", "ant"},
                          {providerB, vendorClassPath(row.m_classB), &listB, "instance list", "dep"}};
        // Narrowing applies only when neither list was supplied, since it fetches A itself and
        // derives B from it.
        if (relatedOnly && listA == nullptr && listB == nullptr &&
            !listRelatedB(fl.name(), this, row, providerA, providerB, ends, listA, listB))
            return false;
        return fetchEndLists(fl.name(), this, ends, verbose);
    });
}

std::unique_ptr<CimInstances> AssociationProvider::getBaseInstances(const CimObjectPath& path,
                                                                    const XRefTable& table) {
    env::FunctionLogger fl("AssociationProvider::getBaseInstances");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        // Rows append to one shared result in the table's order. A row whose lists cannot be had
        // adds nothing, and the rows after it are still processed.
        return instancesOfRows(fl.name(), *this, path, table,
                               [this](AssociationXRef& row, const CimObjectPath& completed, CimInstances* result) {
            std::unique_ptr<CimInstances> listA;
            std::unique_ptr<CimInstances> listB;
            if (getInstanceListPair(row, listA, listB))
                defaultFilter(row, listA.get(), listB.get(), completed, result);
        });
    });
}

// Tries to find the instances at the other end from the root's key values alone. Every early
// return leaves far untouched, which the caller reads as "list the class whole", so giving up here
// costs time but loses no associations.
void AssociationProvider::findFarEnds(const AssociationXRef& row, bool rootIsA, const CimInstance& root,
                                      std::unique_ptr<CimInstances>& far) {
    env::FunctionLogger fl("AssociationProvider::findFarEnds");
    if (!row.m_fromRoot)
        return;
    std::string const& rootKey = rootIsA ? row.m_keyA : row.m_keyB;
    std::string const& farKey = rootIsA ? row.m_keyB : row.m_keyA;
    if (rootKey.empty() || farKey.empty())
        return;
    // The root's values as the pairing reads them; a missing one pairs nothing (the pairing
    // says so), an empty one pairs with everything.
    // Another row of the relation over the same two classes pairs by other keys: its pairs would
    // not be found by this row's.
    if (!row.m_onlyOfItsWords)
        return;
    std::vector<std::string> values;
    if (!rootValues(fl.name(), rootKey, root, rootIsA ? "antecedent" : "dependent", values))
        return;
    // A copy, because the row is const and findProvider may change the path it is given. The
    // changed copy is then what vendorClassPath receives.
    CimObjectPath farClass = rootIsA ? row.m_classB : row.m_classA;
    Provider* provider = findProvider(farClass);
    if (provider == nullptr)
        return;
    std::unique_ptr<CimInstances> found;
    // The optional lets the NamesOnly object exist only for requests that asked for far ends as
    // names, as References does through FarEndsAsNames. It is declared at function level, not
    // inside the if, so that it is still alive during the lookup below.
    std::optional<kit::NamesOnly> names;
    if (kit::Request::current().farEndsAsNames())
        names.emplace();
    if (RootScope::relatedInstancesOf(provider, vendorClassPath(farClass), farKey, values, found))
        far = std::move(found);
}

// Asks the root's provider for the instance that rootPath names instead of listing its class. When
// there is no provider, or it cannot answer this way, rootList stays as it was and the caller
// falls back to the full listing.
void AssociationProvider::findRootEnd(const AssociationXRef& row, bool rootIsA, const CimObjectPath& rootPath,
                                      std::unique_ptr<CimInstances>& rootList) {
    CimObjectPath rootClass = rootIsA ? row.m_classA : row.m_classB;
    Provider* provider = findProvider(rootClass);
    if (provider == nullptr)
        return;
    std::unique_ptr<CimInstances> found;
    if (RootScope::namedInstancesOf(provider, vendorClassPath(rootClass), rootPath, found))
        rootList = std::move(found);
}

// Builds the associations that have the root at one end, starting from the root instead of
// enumerating both classes. assocClass does not narrow the rows visited here; it goes into the
// completed path, from which the results and the pairing name are derived.
std::unique_ptr<CimInstances> AssociationProvider::instancesKeyedFromRoot(const CimObjectPath& rootPath,
                                                                         const CimObjectPath& assocClass) {
    env::FunctionLogger fl("AssociationProvider::getBaseInstances");
    // Constructed before the work starts and alive until the method returns or throws, so it spans
    // the lookups that findRootEnd and findFarEnds make through RootScope's static functions.
    RootScope const scope(getDispatcher(), rootPath);
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        auto result = std::make_unique<CimInstances>();
        CimObjectPath const completed = completedRequestPath(assocClass, getDispatcher(), getCreationClassName());
        std::string const rootWord = trimClassNamePrefix(rootPath.getClassName(), true);
        for (auto const& entry : m_XRefTable) {
            bool const atA = entry.second.m_wordA == rootWord;
            bool const atB = entry.second.m_wordB == rootWord;
            if (!atA && !atB)
                continue;
            // Worked on as a copy because getInstanceListPair hands its class paths to
            // findProvider, which may change them; the table itself has to stay as it was filled.
            AssociationXRef row = entry.second;
            std::unique_ptr<CimInstances> listA;
            std::unique_ptr<CimInstances> listB;
            if (!(atA && atB)) {
                // The root alone, then its far ends found from it.
                std::unique_ptr<CimInstances>& rootSide = atA ? listA : listB;
                findRootEnd(row, atA, rootPath, rootSide);
                // The far ends are looked up only when exactly one instance remains as the root,
                // since its key values drive the lookup. With none left, or no list at all, the
                // far side stays null and is listed whole by the next call.
                if (rootSide != nullptr)
                    keepRoot(rootSide, rootPath);
                if (rootSide != nullptr && rootSide->size() == 1)
                    findFarEnds(row, atA, *rootSide->front(), atA ? listB : listA);
            }
            if (!getInstanceListPair(row, listA, listB))
                continue;
            // Take instances x, y and z of one class with x as the root. Antecedent x is paired
            // with x, y and z, while y and z are each paired with x alone. So (x, x) is considered
            // once, and pairs such as (y, z) are never tried.
            if (atA && atB) {
                // Both ends of the root's class: the enumeration's pairs (a, b) in its order, of
                // which those with the root at either end stay.
                std::unique_ptr<CimInstances> roots = std::make_unique<CimInstances>();
                // Copies, because listB keeps owning its instances and is needed in full when the
                // antecedent is the root itself.
                for (auto const& b : *listB)
                    if (b != nullptr && endMatches(b->getObjectPath(), rootPath))
                        roots->push_back(std::make_unique<CimInstance>(*b));
                for (auto const& a : *listA) {
                    if (a == nullptr)
                        continue;
                    // defaultFilter takes lists, so each antecedent goes in as a list of one. This
                    // keeps the result in the enumeration's order while the dependents vary from
                    // one antecedent to the next.
                    CimInstances one;
                    one.push_back(std::make_unique<CimInstance>(*a));
                    bool const isRoot = endMatches(a->getObjectPath(), rootPath);
                    defaultFilter(row, &one, isRoot ? listB.get() : roots.get(), completed, result.get());
                }
                continue;
            }
            // Needed again because the root's side may have just been listed whole, when
            // findRootEnd could not name the root directly. Without it, associations of other
            // instances of that class would be included.
            keepRoot(atA ? listA : listB, rootPath);
            defaultFilter(row, listA.get(), listB.get(), completed, result.get());
        }
        env::Trace::traceInfoFormat("%s:   returning %d instances", fl.name(), static_cast<int>(result->size()));
        return result;
    });
}

// ---------------------------------------------------------------- pairing

CimInstances* AssociationProvider::defaultFilter(const AssociationXRef& row,
                                                 CimInstances* antecedentInstances,
                                                 CimInstances* dependentInstances,
                                                 CimObjectPath path, CimInstances* instances) {
    // Pairs the two lists and appends an association instance for each pair that belongs together.
    // All three list pointers are borrowed and must not be null; the return value is the same
    // instances pointer, which may already hold the results of earlier rows.
    env::FunctionLogger fl("AssociationProvider::defaultFilter");
    return env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(antecedentInstances != nullptr, fl.name(),
                   "Internal inconsistency, null antecedentInstances list");
        QVK_VERIFY(dependentInstances != nullptr, fl.name(),
                   "Internal inconsistency, null dependentInstances list");
        QVK_VERIFY(instances != nullptr, fl.name(), "Internal inconsistency, null instances list");
        std::string const name = pairingName(getCreationClassName(), path);
        const std::string* const roles[] = {&row.m_roleA, &row.m_roleB};
        // Every candidate still goes through isInstancePairAssociated, even one found through the
        // index. The index only leaves out pairs that cannot meet; it does not decide which ones
        // do.
        auto pair = [&](const CimInstance* antecedent, const CimInstance* dependent) {
            if (!isInstancePairAssociated(name, antecedent, dependent))
                return;
            const CimInstance* const ends[] = {antecedent, dependent};
            appendAssociation(fl.name(), "pair", path, roles, ends, *instances,
                              [&](const CimObjectPath& assnPath, const CimObjectPath (&paths)[2],
                                  const CimPropertyMap& keys) {
                return std::make_unique<CimAssociationInstance>(assnPath, paths[0], paths[1], row.m_roleA,
                                                                row.m_roleB, keys);
            });
        };
        // Each antecedent meets only the dependents its key value can meet, found through an index
        // of their values, instead of every one (a server's every extent with every other, every
        // kept job with every method result).
        std::vector<std::vector<std::size_t>> candidates;
        if (keyedCandidates(name, row, *antecedentInstances, *dependentInstances, candidates)) {
            // Null entries are kept, so that a position here equals the index counted in
            // keyedCandidates. Dropping them would shift the later indices onto the wrong
            // instances. No candidate list contains the position of a null dependent.
            std::vector<const CimInstance*> dependents;
            for (auto const& dependent : *dependentInstances)
                dependents.push_back(dependent.get());
            // Advances for null antecedents too, because keyedCandidates adds an empty slot for
            // each of them; candidates and antecedents therefore stay in step.
            std::size_t a = 0;
            for (auto const& antecedent : *antecedentInstances) {
                for (std::size_t d : candidates[a])
                    pair(antecedent.get(), dependents[d]);
                ++a;
            }
        } else {
            for (auto const& antecedent : *antecedentInstances) {
                for (auto const& dependent : *dependentInstances) {
                    if (antecedent == nullptr || dependent == nullptr)
                        continue;
                    pair(antecedent.get(), dependent.get());
                }
            }
        }
        env::Trace::traceDebugFormat("%s: Returning %d instances", fl.name(),
                                     static_cast<int>(instances->size()));
        return instances;
    });
}

// Fills one list of dependent positions per antecedent. False means that the index cannot stand in
// for the full test, and the caller must then try every pair and ignore candidates, which may be
// partly filled.
bool AssociationProvider::keyedCandidates(const std::string& name, const AssociationXRef& row,
                                          const CimInstances& antecedents, const CimInstances& dependents,
                                          std::vector<std::vector<std::size_t>>& candidates) {
    if (row.m_keyA.empty() || row.m_keyB.empty())
        return false;
    // The pairing test asks every row of the relation `name` with these classes: the index stands
    // for it only when this row is the one.
    if (!row.m_onlyOfItsWords || name != row.m_relation)
        return false;
    // An instance of another class than the row's could be paired by a different row of the
    // relation, which this row's keys would miss. One such instance makes the method give up the
    // index.
    auto ofTheClass = [](const CimInstance& instance, const std::string& word) {
        return trimClassNamePrefix(instance.getClassName(), true) == word;
    };
    std::unordered_map<std::string, std::vector<std::size_t>> byValue;
    std::vector<std::size_t> wild;  // dependents whose value is the wild card: they meet every value
    std::vector<std::size_t> keyed;  // every dependent with a value
    std::size_t index = 0;
    std::vector<std::string> values;
    for (auto const& dependent : dependents) {
        if (dependent != nullptr) {
            if (!ofTheClass(*dependent, row.m_wordB))
                return false;
            if (keyValues("AssociationProvider::keyedCandidates", row.m_keyB, *dependent, "dependent", values)) {
                keyed.push_back(index);
                // A dependent with several values is filed under each: values "A1" and "" put its
                // position under "a1" and also in the wild list. Lower-casing here and at the
                // lookup makes the match independent of case.
                for (std::string const& value : values)
                    (value.empty() ? wild : byValue[toLowerAscii(value)]).push_back(index);
            }
        }
        // Outside the null test on purpose, so that index remains the position in the list and not
        // a count of usable dependents.
        ++index;
    }
    candidates.clear();
    for (auto const& antecedent : antecedents) {
        // Added before any continue, so null antecedents and those without a key value also get an
        // empty list and the positions stay aligned.
        candidates.emplace_back();
        if (antecedent == nullptr)
            continue;
        if (!ofTheClass(*antecedent, row.m_wordA))
            return false;
        if (!keyValues("AssociationProvider::keyedCandidates", row.m_keyA, *antecedent, "antecedent", values))
            continue;
        std::vector<std::size_t>& mine = candidates.back();
        bool every = false;
        for (std::string const& value : values) {
            if (value.empty()) {
                every = true;
                break;
            }
            auto const found = byValue.find(toLowerAscii(value));
            if (found != byValue.end())
                mine.insert(mine.end(), found->second.begin(), found->second.end());
        }
        // An empty value meets every dependent that has a value, but not those without the key.
        // keyed was collected in ascending order without repeats, so it needs no sorting.
        if (every) {
            mine = keyed;
            continue;
        }
        // With values X and Y, x filed at 0 and 3, y at 1 and 3, and a wild card at 2, the list
        // becomes 0, 3, 1, 3, 2 and ends as 0, 1, 2, 3. Sorting restores the order in which trying
        // every pair would meet them, and removing repeats keeps dependent 3 from being associated
        // twice.
        mine.insert(mine.end(), wild.begin(), wild.end());
        std::sort(mine.begin(), mine.end());
        mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    }
    return true;
}

bool AssociationProvider::isInstancePairAssociated(std::string assnClassName,
                                                   const CimInstance* antecedent,
                                                   const CimInstance* dependent) {
    // True as soon as one row filed under assnClassName fits both classes and has values that
    // meet. A row that does not fit is skipped and the next one tried, so a relation can join the
    // same two classes by several keys.
    env::FunctionLogger fl("AssociationProvider::isInstancePairAssociated");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(antecedent != nullptr, fl.name(), "Antecedent instance is NULL");
        QVK_VERIFY(dependent != nullptr, fl.name(), "Dependent instance is NULL");
        bool const debug = associationDebug();
        if (debug) {
            env::Trace::traceDebugFormat("%s: Input: assnClassName = %s", fl.name(),
                                         assnClassName.c_str());
            env::Trace::traceDebugFormat("%s: Input: antecedent inst path = %s", fl.name(),
                                         pathText(antecedent->getObjectPath()).c_str());
            env::Trace::traceDebugFormat("%s: Input: dependent inst path = %s", fl.name(),
                                         pathText(dependent->getObjectPath()).c_str());
        }
        std::string const anteWord = trimClassNamePrefix(antecedent->getClassName(), true);
        std::string const depWord = trimClassNamePrefix(dependent->getClassName(), true);
        auto const range = m_XRefTable.equal_range(assnClassName);
        if (debug)
            env::Trace::traceDebugFormat("%s:   Found %d XRef entries for \"%s\"", fl.name(),
                                         static_cast<int>(std::distance(range.first, range.second)),
                                         assnClassName.c_str());
        std::vector<std::string> anteValues;
        std::vector<std::string> depValues;
        for (auto it = range.first; it != range.second; ++it) {
            AssociationXRef const& row = it->second;
            if (row.m_wordA != anteWord || row.m_wordB != depWord) {
                if (debug)
                    env::Trace::traceDebugFormat(
                        "%s:   No classname pair match for %s:%s, %s:%s", fl.name(),
                        trimClassNamePrefix(row.m_classA.getClassName(), false).c_str(),
                        trimClassNamePrefix(antecedent->getClassName(), false).c_str(),
                        trimClassNamePrefix(row.m_classB.getClassName(), false).c_str(),
                        trimClassNamePrefix(dependent->getClassName(), false).c_str());
                continue;
            }
            // An instance without this row's key rules out only this row, hence continue and not a
            // false result.
            if (!keyValues(fl.name(), row.m_keyA, *antecedent, "antecedent", anteValues))
                continue;
            if (!keyValues(fl.name(), row.m_keyB, *dependent, "dependent", depValues))
                continue;
            if (valuesMeet(fl.name(), anteValues, depValues, MeetTrace::INNER_FIRST_WITH_MISSES))
                return true;
        }
        return false;
    });
}

// ---------------------------------------------------------------- association instances and paths

std::unique_ptr<CimAssociationInstance> AssociationProvider::associationInstanceFromPath(
    const CimObjectPath& path) {
    // Turns an association's object path back into an instance. The result is null when the ends
    // do not pass the check or no row relates them in those roles. Rows are chosen by class and
    // role only; whether the key values of the two ends meet is a question for
    // isInstancePairAssociated.
    env::FunctionLogger fl("AssociationProvider::associationInstanceFromPath");
    return associationInner(QVK_CALL_SITE(fl.name()), [&]() -> std::unique_ptr<CimAssociationInstance> {
        std::vector<CimObjectPath> ends;
        std::vector<std::string> keyNames;
        // Keys in the path's key order: key 0 is the bytewise smallest key name, which need not be
        // the antecedent's role (it is the dependent's in OwnedElement/OwningElement).
        EndProviderFinder const find = [this](CimObjectPath& classPath) { return findProvider(classPath); };
        RoleTest const role = [&](const std::string& key) { return isRole(path.className(), key); };
        if (!checkedPathEnds(fl.name(), getDispatcher(), find, path, role, 2, ends, keyNames))
            return nullptr;
        env::Trace::traceDebugFormat("%s:   Found both instances OK - role[0]=%s, role[1]=%s",
                                     fl.name(), keyNames[0].c_str(), keyNames[1].c_str());
        CimObjectPath assocClass;
        assocClass.setClassName(path.getClassName());
        // Key 0 is treated as the source and key 1 as the result. This works whichever of them is
        // the antecedent, because rowMatches accepts the source at either end as long as the roles
        // agree.
        std::unique_ptr<XRefTable> const rows =
            filterXrefEntries(assocClass, ends[0], keyNames[0], ends[1], keyNames[1]);
        if (rows->empty())
            return nullptr;
        // The first matching row supplies the role names. The reference points into rows, which
        // must stay alive until the instance has been built.
        AssociationXRef const& row = rows->begin()->second;
        // Maps the key order back to the row's ends. With the keys OwnedElement and OwningElement
        // and a row whose roleA is OwningElement, key 0 is not roleA, so ante is 1 and dep is 0.
        std::size_t const ante = toLowerAscii(keyNames[0]) == toLowerAscii(row.m_roleA) ? 0 : 1;
        std::size_t const dep = 1 - ante;
        // Keyed by the row's roles, never the request's spelling of them (CIM names compare in
        // any case); named as the instance operations name the provider's instances.
        CimObjectPath const own = instanceOperationPath(
            path, getDispatcher(), getCreationClassName(),
            {{row.m_roleA, cim::adap::CimValue(ends[ante].toStr(false), cim::adap::REF)},
             {row.m_roleB, cim::adap::CimValue(ends[dep].toStr(false), cim::adap::REF)}});
        return std::make_unique<CimAssociationInstance>(own, ends[ante], ends[dep], row.m_roleA, row.m_roleB);
    });
}

void AssociationProvider::getAssociationPathData(CimInstance* instance, CimObjectPath& antecedent,
                                                 CimObjectPath& dependent) {
    // Reads both end paths out of an instance's keys, using the role names of the row that belongs
    // to the instance's class. A null instance is refused before anything is read.
    env::FunctionLogger fl("AssociationProvider::getAssociationPathData");
    env::CallSite const site = QVK_CALL_SITE(fl.name());
    associationInner(site, [&]() {
        QVK_VERIFY(instance != nullptr, fl.name(), "Association instance is NULL");
        AssociationXRef const& row = rowOfInstance(site, m_XRefTable, instance->getClassName(), true);
        endKeyPaths(site, *instance, row.m_roleA, row.m_roleB, antecedent, dependent);
        env::Trace::traceDebugFormat("%s:   Found antecedent %s = %s", fl.name(),
                                     row.m_roleA.c_str(), pathText(antecedent).c_str());
        env::Trace::traceDebugFormat("%s:   Found dependent %s = %s", fl.name(),
                                     row.m_roleB.c_str(), pathText(dependent).c_str());
    });
}

void AssociationProvider::getAssociationInstanceData(CimInstance* instance,
                                                     std::unique_ptr<CimInstance>& antecedent,
                                                     std::unique_ptr<CimInstance>& dependent) {
    env::FunctionLogger fl("AssociationProvider::getAssociationInstanceData");
    associationInner(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(instance != nullptr, fl.name(), "Association instance is NULL");
        CimObjectPath antePath;
        CimObjectPath depPath;
        // A CimAssociationInstance carries its two end paths itself; for any other instance they
        // have to be read from the keys, which needs a row for its class.
        if (auto* assoc = dynamic_cast<CimAssociationInstance*>(instance)) {
            antePath = assoc->getAntecedentRef();
            depPath = assoc->getDependentRef();
        } else {
            traceEndsFromKeys(fl.name());
            getAssociationPathData(instance, antePath, depPath);
        }
        lookUpPairEnds(fl.name(), getDispatcher(), antePath, depPath, antecedent, dependent);
        // Comes after the lookup because it works on the instances found there, one call per end,
        // each with the path that end was looked up by.
        carryOwnEnd(*instance, antePath, antecedent.get());
        carryOwnEnd(*instance, depPath, dependent.get());
    });
}

// Tells whether an end of the association no longer exists. It answers true only on clear
// evidence: ends that cannot be read, or a lookup that fails for another reason, give false, so a
// provider in trouble does not make its associations vanish from the result.
bool AssociationProvider::endGone(const CimInstance& instance, const char* name) {
    CimObjectPath ends[2];
    if (auto const* assoc = dynamic_cast<const CimAssociationInstance*>(&instance)) {
        ends[0] = assoc->getAntecedentRef();
        ends[1] = assoc->getDependentRef();
    } else {
        try {
            getAssociationPathData(const_cast<CimInstance*>(&instance), ends[0], ends[1]);
        } catch (env::QelaException&) {
            return false;
        }
    }
    // A null instance and the status CIM_STATUS_NOT_FOUND both count as gone; a CimException with
    // another status does not. The first missing end settles the answer, and the second is then
    // not looked up.
    for (CimObjectPath const& end : ends) {
        bool gone = false;
        try {
            gone = getDispatcher()->getInstance(end) == nullptr;
        } catch (cim::adap::CimException& e) {
            gone = e.getErrorCode() == cim::adap::CIM_STATUS_NOT_FOUND;
        } catch (env::QelaException&) {
            gone = false;
        }
        if (gone) {
            env::Trace::traceInfoFormat("%s: %s was deleted while the request ran; its association is left out",
                                        name, pathText(end).c_str());
            return true;
        }
    }
    return false;
}

// Does not return: it traces the path and then throws CIM_STATUS_NOT_FOUND, so a caller cannot go
// on with an association that is not there.
void AssociationProvider::associationGone(const char* name, const CimObjectPath& path) {
    env::Trace::traceInfoFormat("%s: %s names no association (an end is gone or no longer related)", name,
                                pathText(path).c_str());
    throw cim::adap::CimException(name, cim::adap::CIM_STATUS_NOT_FOUND, "Object Path could not be resolved",
                                  __LINE__, __FILE__);
}

// Adds nothing to the instance here; the call is only traced.
void AssociationProvider::addClassSpecificAttributes(std::unique_ptr<CimInstance>&) {
    env::FunctionLogger fl("AssociationProvider::addClassSpecificAttributes");
}

// ---------------------------------------------------------------- request operations

std::unique_ptr<CimInstances> AssociationProvider::References(const CimObjectPath& rootPath,
                                                              const CimObjectPath& assocClass,
                                                              std::string role) {
    env::FunctionLogger fl("AssociationProvider::References");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        // Has to stay in scope for the whole of referencesOf: while it does, findFarEnds can see
        // that the request needs the far ends only as names.
        kit::FarEndsAsNames const farEnds;
        return referencesOf<CimAssociationInstance>(
            QVK_CALL_SITE(fl.name()), *this, rootPath, assocClass, role,
            [&](const CimAssociationInstance& assoc, std::string& sourceRole, CimObjectPath& source) {
                // Reports which end is the root, with that end's own path and role. The antecedent
                // is tested first, so an association whose two ends both match the root is
                // reported under the antecedent's role. False means that the root is at neither
                // end.
                CimObjectPath const ante = assoc.getAntecedentRef();
                CimObjectPath const dep = assoc.getDependentRef();
                if (endMatches(ante, rootPath)) {
                    source = ante;
                    sourceRole = assoc.getAntecedentPropName();
                } else if (endMatches(dep, rootPath)) {
                    source = dep;
                    sourceRole = assoc.getDependentPropName();
                } else {
                    return false;
                }
                return true;
            },
            [&](const std::string& sourceRole, const CimObjectPath& source) {
                env::Trace::traceDebugFormat("%s:     Role not a match: %s != %s, for %s", fl.name(),
                                             sourceRole.c_str(), role.c_str(), pathText(source).c_str());
            });
    });
}

std::unique_ptr<CimInstances> AssociationProvider::Associators(const CimObjectPath& rootPath,
                                                               const CimObjectPath& assocClass,
                                                               const std::string& resultClass,
                                                               std::string role,
                                                               std::string resultRole) {
    env::FunctionLogger fl("AssociationProvider::Associators");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        return associatorsOf<CimAssociationInstance>(
            QVK_CALL_SITE(fl.name()), *this, rootPath, assocClass, resultClass, role, resultRole,
            [&](const CimAssociationInstance& assoc, std::vector<FarEnd>& ends) {
                // The far end is the one opposite the root: when the antecedent matches, the
                // dependent's path and role are added, and the other way round. Because of the
                // else, an association from the root to itself adds one end, not two.
                if (endMatches(assoc.getAntecedentRef(), rootPath))
                    ends.push_back({assoc.getDependentRef(), assoc.getDependentPropName(), "antecedent"});
                else if (endMatches(assoc.getDependentRef(), rootPath))
                    ends.push_back({assoc.getAntecedentRef(), assoc.getAntecedentPropName(), "dependent"});
                return !ends.empty();
            },
            [&](const CimAssociationInstance& assoc, const FarEnd& target) {
                // Checks one far end against the request's result class and result role. An empty
                // filter accepts everything; a subclass of the result class passes too. When both
                // are given, both must hold, and the class is tested first.
                std::string const targetClass = target.path.getClassName();
                env::Trace::traceDebugFormat("%s -    Root path is %s: target class %s, resRole %s",
                                             fl.name(), target.rootSide, targetClass.c_str(),
                                             target.role.c_str());
                if (!resultClass.empty()) {
                    bool const sub = SubClassCache::isSubClass(target.path, resultClass);
                    env::Trace::traceDebugFormat("%s -    %s subClass of %s: %s", fl.name(),
                                                 targetClass.c_str(), resultClass.c_str(),
                                                 sub ? "true" : "false");
                    if (!sub) {
                        env::Trace::traceDebugFormat("%s -    ResultClass not a match: %s != %s, for %s",
                                                     fl.name(), targetClass.c_str(), resultClass.c_str(),
                                                     pathText(target.path).c_str());
                        return false;
                    }
                }
                if (!resultRole.empty() && target.role != resultRole) {
                    env::Trace::traceDebugFormat("%s -    ResultRole not a match: %s != %s, for %s",
                                                 fl.name(), target.role.c_str(), resultRole.c_str(),
                                                 pathText(assoc.getDependentRef()).c_str());
                    return false;
                }
                return true;
            });
    });
}

} // namespace cim::prov
