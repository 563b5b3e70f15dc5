#ifndef CIM_PROV_ASSOCIATIONSUPPORT_H
#define CIM_PROV_ASSOCIATIONSUPPORT_H

// What the two association engines (AssociationProvider, TernaryAssociationProvider) and the
// default association provider share: the class-name normaliser, the catch convention of their
// inner building blocks, the subclass test with its cache, end matching, the debug dump, the end
// look-ups, and the steps of row selection, pairing and the request operations that the binary
// and the ternary engine take alike.
//
// Threads: everything here is safe for concurrent use; the subclass cache guards itself, and the
// steps work only on what the calling request owns and on tables that are read-only by then.

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/Request.h"
#include "env/CatchConvention.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/OID.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov {

// The class word of `name`: everything up to and including its first "_" removed (a name without
// "_" stays whole), lower-cased when `lower`.
std::string trimClassNamePrefix(std::string name, bool lower);

// True when DEBUG lines are written; callers test it before they build costly trace texts.
inline bool associationDebug() { return env::Trace::isEnabled(env::TRACE_DEBUG); }

// The catch convention of the engines' building blocks: a CimException is traced
// ("<name>: caught CimException: <text>") and passed on, any other env::QelaException traced and
// passed on, anything else traced and replaced by env::QelaException code 63 (context `name`,
// empty message, the caller's file and line). Nothing is converted to a CIM status here.
template <typename Body>
auto associationInner(env::CallSite site, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (cim::adap::CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", site.name, e.toStr().c_str());
        throw;
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", site.name, e.toStr().c_str());
        throw;
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", site.name);
        throw env::QelaException(site.name, env::UNEXPECTED_EXCEPTION_CODE, "", site.line, site.file);
    }
}

// The CIM server's answer whether the class `path` names (in its namespace) is `className` or one
// of its subclasses. The class hierarchy does not change while the server runs, so answers are
// kept per installation of a server interface (its installation number, never its address: a new
// server object may take a freed one's address), namespace, class and parent class (compared
// lower-cased); the cache is bounded (ANSWER_LIMIT entries, emptied when full) and emptied when
// another server interface is installed. False when no server interface is installed. Failures of the server's test pass
// on as cim::adap::CimException.
class SubClassCache {
public:
    static constexpr std::size_t ANSWER_LIMIT = 4096;

    static bool isSubClass(const cim::adap::CimObjectPath& path, const std::string& className);
    // Test hooks: the number of answers kept, and forgetting them.
    static std::size_t size();
    static void clear();
};

// True when the association's reference `ref` and the request's root `root` name one object: each
// names the other by the key rule (CimObjectPath::names: namespaces without regard to case, hosts
// where both give one, class names in any case, then every key of each among the other's with a
// value that names it). The dispatcher hands the engines the root as its provider names it, so
// that a root of another spelling meets the references of its object.
bool endMatches(const cim::adap::CimObjectPath& ref, const cim::adap::CimObjectPath& root);

// One-line text of a path for traces; a path whose keys cannot be written gives a marker text
// instead of an exception.
std::string pathText(const cim::adap::CimObjectPath& path);

// New copies of the object paths of `instances` (null: none), in order; the caller owns them.
std::unique_ptr<cim::adap::CimInstanceNames> namesOf(std::unique_ptr<cim::adap::CimInstances> instances);

// DEBUG dump of a whole instance (path, property count, each property), reached only through the
// engines' debug switches.
void dumpCimInstance(const cim::adap::CimInstance* instance, const std::string& prefix);

// ---- the end look-ups both engines make ----

class Provider;
class ProviderFacade;

// ---- one association request, keyed from its root ----

// What the association providers of one request share: the managed system of each root asked
// about, the root instances and the end lists fetched within a root's system, so that each is
// fetched once however many rows and providers need it, and what providers work out once per
// request from stored objects (shared()). The dispatcher opens one around an association request; an engine called
// without one opens its own. Opens nested in an open one share the outermost. An association
// request only reads, so nothing it works out goes stale while it runs; the stored objects it
// looked up stay valid until it ends (it carries a request scope).
//
// Threads: a scoped object of the thread that opened it; each thread has its own.
class AssociationRequest {
public:
    AssociationRequest();
    ~AssociationRequest();
    AssociationRequest(const AssociationRequest&) = delete;
    AssociationRequest& operator=(const AssociationRequest&) = delete;

    // The `T` worked out for the stored object `oid` (as a rule a controller) in the request open
    // on the calling thread, whatever its kind (kit::Request::shared: made once per request, made
    // again after a commit changed the repository). Null when no request scope is open: the
    // caller then works it out for itself.
    template <typename T, typename Make>
    static T* shared(const fwk::dtype::OID& oid, Make&& make) {
        if (!kit::Request::inScope())
            return nullptr;
        return kit::Request::current().shared<T>(oid, std::forward<Make>(make));
    }

private:
    friend class RootScope;
    struct State;

    kit::RequestScope m_Scope;  // first: the objects looked up outlive the state that names them
    State* m_State;             // the outermost open's, which owns it
    bool m_Owner = false;       // this open is the outermost
};

// While one is open on the thread, the end lists the engines fetch (fetchEnd) hold only the
// instances of the root's managed system (a controller): the far ends of a root are searched
// within its system, not among every system's objects. A root whose provider cannot tell its
// system (Provider::systemOf) scopes nothing. Lists are kept for the rest of the association
// request and handed out as copies. Nested scopes: the innermost counts.
//
// Threads: a scoped object of one thread.
class RootScope {
public:
    // `dispatcher` (borrowed) is the engine's own; the root's provider is its, else that of the
    // dispatcher that serves the root's class word.
    RootScope(ProviderFacade* dispatcher, const cim::adap::CimObjectPath& rootPath);
    ~RootScope();
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;

    // The instances `provider` gives for `classPath`: within the innermost open root's system
    // when there is one (kept for the request, a copy each time), else enumerateInstances.
    static std::unique_ptr<cim::adap::CimInstances> instancesOf(Provider* provider,
                                                               const cim::adap::CimObjectPath& classPath);
    // The instances `provider` gives for `classPath` within the innermost open root's system that
    // may hold one of `values` in `property` (Provider::enumerateInstancesRelatedBy), kept for the
    // request, a copy each time: true with them in `found`. False, `found` untouched, when no
    // root's system is known or the provider cannot find its instances so (or fails to): the
    // caller then lists the class (instancesOf).
    static bool relatedInstancesOf(Provider* provider, const cim::adap::CimObjectPath& classPath,
                                   const std::string& property, const std::vector<std::string>& values,
                                   std::unique_ptr<cim::adap::CimInstances>& found);
    // The instance of the object `named` names as `provider` lists it for `classPath` within the
    // innermost open root's system (Provider::enumerateInstancesNamedBy), kept likewise: true with
    // a list of it in `found`; false as relatedInstancesOf.
    static bool namedInstancesOf(Provider* provider, const cim::adap::CimObjectPath& classPath,
                                 const cim::adap::CimObjectPath& named,
                                 std::unique_ptr<cim::adap::CimInstances>& found);

private:
    AssociationRequest m_Request;  // the request the scope belongs to (opened when none was)
    RootScope* m_Outer;
    bool m_Scoped = false;
    fwk::dtype::OID m_System;
};

// Error code of an end provider or end instance that cannot be had.
constexpr int END_NOT_FOUND_CODE = 2;

// True for the two class words whose instances the CIM server itself serves ("registeredprofile",
// "registeredsubprofile", any case).
bool isRegisteredProfileWord(const std::string& word);

// The texts an end offers for the pairing: a wild card (one empty text) for an empty key name,
// the texts of the key property otherwise (each element of a collection). False, and the row
// fails for this pair, when the property is missing (WARN trace, `side` names the end) or NUL.
bool keyValues(const char* name, const std::string& key, const cim::adap::CimInstance& instance,
               const char* side, std::vector<std::string>& values);

// The texts a root offers a far end found from it (keyValues of a present key property): false
// when the key is the wild card, the root lacks the property or offers no text or an empty one (an
// empty text pairs with everything): the far end is then listed and paired.
bool rootValues(const char* name, const std::string& key, const cim::adap::CimInstance& root, const char* side,
                std::vector<std::string>& values);

// The namespace of the provider's dispatcher; empty for a null provider.
std::string namespaceOf(Provider* provider);

// A copy of a row's class path with "<vendor>_" in front of a class word without "_".
cim::adap::CimObjectPath vendorClassPath(const cim::adap::CimObjectPath& classPath);

// The provider of `classPath`'s class: `own`'s, else the first other dispatcher's that maps the
// class word (then `classPath` takes that namespace); null when none maps it (two ERROR traces);
// env::QelaException code 2 when a dispatcher maps the word but has no provider.
Provider* findEndProvider(const char* name, ProviderFacade* own, cim::adap::CimObjectPath& classPath);

// Fetches one end's list unless the caller passed one (from `provider`, or from the CIM server's
// interop namespace as "CIM_" and the class word when `provider` is null), then checks and
// completes it: false for a missing or empty list or a null entry; instances without a namespace
// take that of their provider's dispatcher (or of the path the list was fetched with), and every
// instance's namespace is spelled as registered (inRegisteredNameSpace). Traces each path under
// `tag`, or dumps each instance when `verboseDump`.
bool fetchEnd(const char* name, Provider* provider, cim::adap::CimObjectPath& copy,
              std::unique_ptr<cim::adap::CimInstances>& list, const char* nullText, const char* tag,
              bool verboseDump);

// A fresh copy of one end of an association instance: from `own`, else from the dispatcher that
// serves the class word, else (registered profiles only) from the CIM server. env::QelaException
// code 2 when no one may be asked, code 1 `failure` (extra text the path) when no one answers.
std::unique_ptr<cim::adap::CimInstance> lookUpEnd(const char* name, ProviderFacade* own,
                                                  cim::adap::CimObjectPath end, const char* side,
                                                  const char* failure);

// True when a request that names `assocClass` concerns a provider whose class is `own`: no class
// named, a provider of many classes (`own` empty), or `own` is the named class or one of its
// subclasses (asked of the CIM server in the root's namespace, else the dispatcher's; cached).
bool servesNamedClass(const char* name, const std::string& own, ProviderFacade* dispatcher,
                      const cim::adap::CimObjectPath& rootPath, const cim::adap::CimObjectPath& assocClass);

// ---- steps both engines take alike ----

// Finds the provider of a class path (the engine's own virtual findProvider).
using EndProviderFinder = std::function<Provider*(cim::adap::CimObjectPath&)>;

// The path on which an instance operation (enumeration, GetInstance) of the association class
// of `request` answers its instances, with `keys`: the request's host, and
// - for a provider of one class (`ownClass`), that class in the dispatcher's namespace, whatever
//   the request's spelling;
// - for the table-driven provider of many classes (`ownClass` empty), which knows its classes only
//   by the lower-case words of its table, the class as the request spells it (behind a server, as
//   the server registered it) in the request's namespace (the dispatcher's where it gives none).
cim::adap::CimObjectPath instanceOperationPath(const cim::adap::CimObjectPath& request,
                                               ProviderFacade* dispatcher, const std::string& ownClass,
                                               const cim::adap::CimPropertyMap& keys);

// The request path of an enumeration as its association instances are named: as
// instanceOperationPath names them, with the request's keys, on the local host where the request
// names none.
cim::adap::CimObjectPath completedRequestPath(const cim::adap::CimObjectPath& path,
                                              ProviderFacade* dispatcher,
                                              const std::string& creationClass);

// `path` with its namespace in the spelling of the dispatcher registered for it
// (ProviderFacade::registeredNameSpace): every reference the engine writes names its object so,
// whoever named the object to it (a client's reference, the CIM server's answer, a provider that
// answers in the request's spelling), so that one answer spells one namespace one way.
cim::adap::CimObjectPath inRegisteredNameSpace(cim::adap::CimObjectPath path);

// The row test of the full scan: true when the row's association class ("<vendor>_<relation>",
// or `ownClass` for an empty relation) in `nameSpace` is the requested class or a subclass.
bool rowClassIsRequested(const std::string& relation, const std::string& ownClass,
                         const std::string& nameSpace, const std::string& requested);

// One reference of an association path checked to exist: `text` parsed into `end` (taken in
// `nameSpace`, the request's, when it names none), fetched from its provider (own dispatcher
// first; `end` then carries its namespace as registered, inRegisteredNameSpace) or, for a class
// no dispatcher serves, from the CIM server's interop namespace (then `end` carries that
// namespace). False, after ERROR traces, when the text does not parse or the provider has no such
// instance; env::QelaException code 2 "Provider not found even from CIMOM: " when the server has
// none either.
bool checkPathEnd(const char* name, ProviderFacade* own, const EndProviderFinder& find,
                  const std::string& text, const std::string& nameSpace, cim::adap::CimObjectPath& end);

// The far end of one reference for Associators, fetched from its own provider. A class that no
// dispatcher serves fails with env::QelaException code 2 "Provider not found: "; a provider that
// has no such instance or fails to build it gives null after an ERROR trace, so that the request
// goes on with its other references.
std::unique_ptr<cim::adap::CimInstance> fetchFarEnd(const char* name, ProviderFacade* own,
                                                    const EndProviderFinder& find,
                                                    const cim::adap::CimObjectPath& target);

// The DEBUG lines of the parameters of Associators and of References.
void traceAssociatorParams(const char* name, const cim::adap::CimObjectPath& assocClass,
                           const std::string& resultClass, const std::string& role,
                           const std::string& resultRole, const cim::adap::CimObjectPath& rootPath);
void traceReferenceParams(const char* name, const cim::adap::CimObjectPath& assocClass,
                          const std::string& role, const cim::adap::CimObjectPath& rootPath);

// The base getInstance of an engine that a subclass must override: ERROR trace, then
// env::QelaException code 1 "Innvalid Superclass method called".
[[noreturn]] void refuseBaseGetInstance(const char* name, const cim::adap::CimObjectPath& path);

// ---- what the binary and the ternary engine do alike, written once ----
//
// The engines differ in the number of ends of a row (two or three) and in some of their trace
// lines; the steps below take those differences as arguments. `Engine` is AssociationProvider or
// TernaryAssociationProvider: the steps call the engine's own virtual building blocks, so a
// subclass's overrides take part as they do in the engine's own operations. Failures of the
// engines' checks carry `site`, the engine operation's name and source position.

// The rows of `table` that a request selects, as a new table of copies: the rows stored under the
// requested association's class word when there are any; else every row, for a named class only
// those whose association class ("<vendor>_<relation>", or `ownClass()` for an empty relation) is
// the named class or one of its subclasses in `nameSpace`. A row is kept only when `matches(row)`.
template <typename Table, typename OwnClass, typename Matches>
std::unique_ptr<Table> selectRows(const Table& table, const cim::adap::CimObjectPath& assocClass,
                                  const std::string& nameSpace, OwnClass&& ownClass, Matches&& matches) {
    auto result = std::make_unique<Table>();
    std::string const key = trimClassNamePrefix(cim::adap::toLowerAscii(assocClass.getClassName()), false);
    auto const range = table.equal_range(key);
    if (range.first != range.second) {
        for (auto it = range.first; it != range.second; ++it)
            if (matches(it->second))
                result->emplace(it->first, it->second);
        return result;
    }
    bool const named = !assocClass.isEmpty();
    std::string const own = named ? ownClass() : std::string();
    for (auto const& entry : table) {
        if (named && !rowClassIsRequested(entry.second.m_relation, own, nameSpace, assocClass.getClassName()))
            continue;
        if (matches(entry.second))
            result->emplace(entry.first, entry.second);
    }
    return result;
}

// One end of a row on its way to the pairing: its provider (null: the CIM server serves it), a
// copy of its class path, the list it fills (kept when the caller passed one) and its trace texts.
struct EndList {
    Provider* provider;
    cim::adap::CimObjectPath classPath;
    std::unique_ptr<cim::adap::CimInstances>* list;
    const char* nullText;
    const char* tag;
};

// The instance lists of a row's ends, fetched and checked in order (fetchEnd); false as soon as
// one end fails. When every end belongs to a namespace other than `self`'s (another namespace's
// own association provider answers for them), the missing lists become empty ones and the answer
// is true. Lists in `ends` are the caller's, also after a failure.
bool fetchEndLists(const char* name, Provider* self, EndList* ends, std::size_t count, bool verboseDump);
template <std::size_t N>
bool fetchEndLists(const char* name, Provider* self, EndList (&ends)[N], bool verboseDump) {
    return fetchEndLists(name, self, ends, N, verboseDump);
}

// Every association instance of every row of `table`: for each row, in order, `perRow(copy of the
// row, request path, result)` appends its instances; the request path is `path` completed with
// the engine's namespace, the local host and its creation class where it has none.
template <typename Engine, typename Table, typename PerRow>
std::unique_ptr<cim::adap::CimInstances> instancesOfRows(const char* name, Engine& self,
                                                         const cim::adap::CimObjectPath& path,
                                                         const Table& table, PerRow&& perRow) {
    auto result = std::make_unique<cim::adap::CimInstances>();
    cim::adap::CimObjectPath const completed =
        completedRequestPath(path, self.getDispatcher(), self.getCreationClassName());
    for (auto const& entry : table) {
        typename Table::mapped_type copy = entry.second;
        perRow(copy, completed, result.get());
    }
    env::Trace::traceInfoFormat("%s:   returning %d instances", name, static_cast<int>(result->size()));
    return result;
}

// The association name under which the pairing looks up rows: the class word of the request path
// for a provider of many classes (`ownClass` empty), "" for a provider of one class.
std::string pairingName(const std::string& ownClass, const cim::adap::CimObjectPath& path);

// Appends to `instances` the association instance of one pair or triple of ends: on `path`'s
// host, namespace and class, with one REF key per role holding its end's path text, built by
// `make(association path, end paths, keys)`. One that cannot be written (an end whose path has no
// text form) is skipped with an ERROR trace naming `what`, so that it costs the request only itself.
template <std::size_t N, typename Make>
void appendAssociation(const char* name, const char* what, const cim::adap::CimObjectPath& path,
                       const std::string* const (&roles)[N], const cim::adap::CimInstance* const (&ends)[N],
                       cim::adap::CimInstances& instances, Make&& make) {
    try {
        cim::adap::CimObjectPath endPaths[N];
        for (std::size_t i = 0; i < N; ++i)
            endPaths[i] = ends[i]->getObjectPath();
        cim::adap::CimPropertyMap keys;
        for (std::size_t i = 0; i < N; ++i)
            keys.emplace(*roles[i], cim::adap::CimValue(endPaths[i].toStr(false), cim::adap::REF));
        cim::adap::CimObjectPath const assnPath(path.getHost(), path.getNameSpace(), path.getClassName(), keys);
        if (associationDebug())
            env::Trace::traceDebugFormat("%s -    assnPath = %s", name, assnPath.toStr(false).c_str());
        instances.push_back(make(assnPath, endPaths, keys));
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: skipping a %s that cannot be built: %s", name, what, e.toStr().c_str());
    }
}

// How valuesMeet traces: the binary engine names the inner value first and traces each miss, the
// ternary engine names the outer value first and traces only a meeting.
enum class MeetTrace { INNER_FIRST_WITH_MISSES, OUTER_FIRST };

// True when two key value lists meet: a value of either is empty (the wild card) or equals,
// lower-cased, a value of the other. Outer values are tried in order, each against every inner one.
bool valuesMeet(const char* name, const std::vector<std::string>& outer,
                const std::vector<std::string>& inner, MeetTrace style);

// Whether a key name is a role of the association class of the path being read (Provider::isRole).
using RoleTest = std::function<bool(const std::string& key)>;

// Whether a row of `table` belongs to the association class `className` (a row under its class
// word, or any row of a provider of one class, whose rows are filed under "") and `fits(row)`.
template <typename Table, typename Fits>
bool anyRowOfClass(const Table& table, const std::string& className, Fits&& fits) {
    std::string const word = trimClassNamePrefix(className, true);
    for (auto const& entry : table)
        if ((entry.first.empty() || entry.first == word) && fits(entry.second))
            return true;
    return false;
}

// The ends an association path names, in the path's key order (key 0 is the bytewise smallest key
// name), each parsed and checked to exist (checkPathEnd, in the path's namespace, else the
// dispatcher's, where it names none), with the key names as their roles; a key of an empty text
// is no end (a key the class lacks, as a server adds it, or a role sent empty). False, after an
// ERROR trace and before anything is looked up, when a key with a value is no role (`isRole`);
// false when an end does not parse or does not exist, and, after an ERROR trace, when the path
// has not `count` references.
bool checkedPathEnds(const char* name, ProviderFacade* own, const EndProviderFinder& find,
                     const cim::adap::CimObjectPath& path, const RoleTest& isRole, std::size_t count,
                     std::vector<cim::adap::CimObjectPath>& ends, std::vector<std::string>& roles);

// The row that describes a plain instance of an association class: the table's only relation when
// the provider serves one class (its rows stored under ""), else the first row of the instance's
// class word. env::QelaException code 1 for an empty table or a class without rows. `traced`
// adds the binary engine's DEBUG lines of the look-up.
template <typename Table>
const typename Table::mapped_type& rowOfInstance(env::CallSite site, const Table& table,
                                                 const std::string& className, bool traced) {
    std::string const word = trimClassNamePrefix(className, true);
    if (traced)
        env::Trace::traceDebugFormat("%s: Lookup %s XRef properties based on %s", site.name,
                                     className.c_str(), word.c_str());
    QVK_VERIFY_AT(site.line, site.file, !table.empty(), site.name,
                  "Empty XRef table for class", className);
    const typename Table::mapped_type* row = nullptr;
    if (table.begin()->first.empty()) {
        row = &table.begin()->second;
    } else {
        auto const range = table.equal_range(word);
        if (traced)
            env::Trace::traceDebugFormat("%s:   Found %d XRef entries for %s", site.name,
                                         static_cast<int>(std::distance(range.first, range.second)),
                                         className.c_str());
        QVK_VERIFY_AT(site.line, site.file, range.first != range.second, site.name,
                      "No XRef table entries for class: ", word);
        row = &range.first->second;
    }
    if (traced)
        env::Trace::traceDebugFormat("%s:   %s: %s", site.name, row->m_relation.c_str(), row->toStr().c_str());
    return *row;
}

// The antecedent and dependent paths written in the keys `roleA` and `roleB` of a plain instance
// of an association class; env::QelaException code 1 when either key is missing.
void endKeyPaths(env::CallSite site, const cim::adap::CimInstance& instance, const std::string& roleA,
                 const std::string& roleB, cim::adap::CimObjectPath& antecedent,
                 cim::adap::CimObjectPath& dependent);

// The DEBUG line of an association instance that is a plain instance, whose ends are then read
// from its keys.
void traceEndsFromKeys(const char* name);

// Fresh copies of the antecedent and the dependent an association instance refers to (lookUpEnd),
// the antecedent stored before the dependent is looked up.
void lookUpPairEnds(const char* name, ProviderFacade* own, const cim::adap::CimObjectPath& antePath,
                    const cim::adap::CimObjectPath& depPath,
                    std::unique_ptr<cim::adap::CimInstance>& antecedent,
                    std::unique_ptr<cim::adap::CimInstance>& dependent);

// Gives `association` the own path of the end it names by `asked`: the reference key (and the
// property of that name) whose path text is `asked`'s becomes the path of `end` as its provider
// answered it, so that the association's answer carries the objects' own keys, never the
// request's spelling of them. Nothing changes when `end` is null or no reference names `asked`.
void carryOwnEnd(cim::adap::CimInstance& association, const cim::adap::CimObjectPath& asked,
                 const cim::adap::CimInstance* end);

// References on top of the association instances the engine offers for the root
// (instancesForRoot: its enumeration, its filtering enumeration when it filters, or the instances
// it finds keyed from the root): a copy of each association instance (of type `Assoc`) one of
// whose references names the root,
// when `role` is empty or is the role of that reference. Nothing when the request names an
// association class that the engine's class neither is nor derives from. `rootRole(assoc, role,
// reference)` tells the role and the reference that name the root (false: none does);
// `traceRoleMismatch(role, reference)` traces an instance left out for its role.
template <typename Assoc, typename Engine, typename RootRole, typename TraceRoleMismatch>
std::unique_ptr<cim::adap::CimInstances> referencesOf(env::CallSite site, Engine& self,
                                                      const cim::adap::CimObjectPath& rootPath,
                                                      const cim::adap::CimObjectPath& assocClass,
                                                      const std::string& role, RootRole&& rootRole,
                                                      TraceRoleMismatch&& traceRoleMismatch) {
    traceReferenceParams(site.name, assocClass, role, rootPath);
    auto result = std::make_unique<cim::adap::CimInstances>();
    if (!servesNamedClass(site.name, self.getCreationClassName(), self.getDispatcher(), rootPath, assocClass))
        return result;
    std::unique_ptr<cim::adap::CimInstances> list = self.instancesForRoot(rootPath, assocClass, role);
    if (list == nullptr)
        list = std::make_unique<cim::adap::CimInstances>();
    env::Trace::traceDebugFormat("%s: enum got %d instances", site.name, static_cast<int>(list->size()));
    for (auto const& entry : *list) {
        auto* assoc = dynamic_cast<Assoc*>(entry.get());
        QVK_VERIFY_AT(site.line, site.file, assoc != nullptr, site.name,
                      "Internal inconsistency, cast failed");
        std::string sourceRole;
        cim::adap::CimObjectPath source;
        if (!rootRole(*assoc, sourceRole, source)) {
            env::Trace::traceDebugFormat("%s: Root path neither antecedent nor dependent", site.name);
            continue;
        }
        if (!role.empty() && sourceRole != role) {
            traceRoleMismatch(sourceRole, source);
            continue;
        }
        result->push_back(std::make_unique<Assoc>(*assoc));
    }
    env::Trace::traceDebugFormat("%s: Returning %d instances", site.name, static_cast<int>(result->size()));
    return result;
}

// Keeps in `list` (null: nothing) only the instances whose path names the root (endMatches).
void keepRoot(std::unique_ptr<cim::adap::CimInstances>& list, const cim::adap::CimObjectPath& rootPath);

// One far end of an association instance for Associators: its reference and the role of it, and
// which end the root is ("antecedent", "dependent" or "logical unit").
struct FarEnd {
    cim::adap::CimObjectPath path;
    std::string role;
    const char* rootSide;
};

// A failure (env::QelaException code 1 "Invalid Cimom pointer") when no CIM server is installed.
void verifyCimomPresent(env::CallSite site);

// Associators on top of References (or of the filtering enumeration when the engine filters and
// serves the named class): for each association instance (of type `Assoc`), the far ends that
// `farEnds(assoc, ends)` names for the root (false: no reference names the root) and that
// `accept(assoc, end)` lets through (resultClass and resultRole, with the engine's traces), each
// fetched from its own provider (fetchFarEnd: a far end that cannot be had is skipped, a class
// that no dispatcher serves fails the request).
template <typename Assoc, typename Engine, typename FarEnds, typename Accept>
std::unique_ptr<cim::adap::CimInstances> associatorsOf(env::CallSite site, Engine& self,
                                                       const cim::adap::CimObjectPath& rootPath,
                                                       const cim::adap::CimObjectPath& assocClass,
                                                       const std::string& resultClass, const std::string& role,
                                                       const std::string& resultRole, FarEnds&& farEnds,
                                                       Accept&& accept) {
    traceAssociatorParams(site.name, assocClass, resultClass, role, resultRole, rootPath);
    auto result = std::make_unique<cim::adap::CimInstances>();
    std::unique_ptr<cim::adap::CimInstances> refs;
    if (self.isFilteringInstances())
        refs = servesNamedClass(site.name, self.getCreationClassName(), self.getDispatcher(), rootPath, assocClass)
                   ? self.enumerateInstances(rootPath, assocClass, resultClass, role, resultRole)
                   : nullptr;
    else
        refs = self.References(rootPath, assocClass, role);
    if (refs == nullptr)
        refs = std::make_unique<cim::adap::CimInstances>();
    env::Trace::traceDebugFormat("%s -    references got %d instances", site.name, static_cast<int>(refs->size()));
    verifyCimomPresent(site);
    EndProviderFinder const find = [&self](cim::adap::CimObjectPath& classPath) {
        return self.findProvider(classPath);
    };
    std::vector<FarEnd> ends;
    for (auto const& entry : *refs) {
        auto* assoc = dynamic_cast<Assoc*>(entry.get());
        QVK_VERIFY_AT(site.line, site.file, assoc != nullptr, site.name,
                      "Internal inconsistency, cast failed");
        ends.clear();
        if (!farEnds(*assoc, ends)) {
            env::Trace::traceDebugFormat("%s: Root path neither antecedent nor dependent", site.name);
            continue;
        }
        for (FarEnd const& end : ends) {
            if (!accept(*assoc, end))
                continue;
            std::unique_ptr<cim::adap::CimInstance> far = fetchFarEnd(site.name, self.getDispatcher(), find, end.path);
            if (far != nullptr)
                result->push_back(std::move(far));
        }
    }
    env::Trace::traceDebugFormat("%s: Returning %d instances", site.name, static_cast<int>(result->size()));
    return result;
}

// Debug switches of the binary and the ternary engine: false unless a developer sets them; when
// set, fetched end instances are dumped whole instead of traced by path.
extern bool verbose;
extern bool verbose1;

} // namespace cim::prov

#endif // CIM_PROV_ASSOCIATIONSUPPORT_H
