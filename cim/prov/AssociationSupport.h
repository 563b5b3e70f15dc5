#ifndef CIM_PROV_ASSOCIATIONSUPPORT_H
#define CIM_PROV_ASSOCIATIONSUPPORT_H

// What the two association engines (AssociationProvider, TernaryAssociationProvider) and the
// default association provider share: the class-name normaliser, the catch convention of their
// inner building blocks, the subclass test with its cache, end matching and the debug dump.
//
// Threads: everything here is safe for concurrent use; the subclass cache guards itself.

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "env/CatchConvention.h"
#include "env/Trace.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cim {
namespace prov {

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
// kept per server interface, namespace, class and parent class (compared lower-cased); the cache
// is bounded (ANSWER_LIMIT entries, emptied when full) and emptied when another server interface
// is installed. False when no server interface is installed. Failures of the server's test pass
// on as cim::adap::CimException.
class SubClassCache {
public:
    static constexpr std::size_t ANSWER_LIMIT = 4096;

    static bool isSubClass(const cim::adap::CimObjectPath& path, const std::string& className);
    // Test hooks: the number of answers kept, and forgetting them.
    static std::size_t size();
    static void clear();
};

// True when `ref` names `root`: equal class names (lower-cased) and `ref == root` with the
// reference on the left (namespaces and hosts only where both are set; every key of `ref` present
// in `root` with the same type and text).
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
// take that of their provider's dispatcher (or of the path the list was fetched with). Traces
// each path under `tag`, or dumps each instance when `verboseDump`.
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

// The request path of an enumeration completed with the dispatcher's namespace, the local host
// name and `creationClass` where it has none.
cim::adap::CimObjectPath completedRequestPath(const cim::adap::CimObjectPath& path,
                                              ProviderFacade* dispatcher,
                                              const std::string& creationClass);

// The row test of the full scan: true when the row's association class ("<vendor>_<relation>",
// or `ownClass` for an empty relation) in `nameSpace` is the requested class or a subclass.
bool rowClassIsRequested(const std::string& relation, const std::string& ownClass,
                         const std::string& nameSpace, const std::string& requested);

// One reference of an association path checked to exist: `text` parsed into `end`, fetched from
// its provider (own dispatcher first) or, for a class no dispatcher serves, from the CIM server's
// interop namespace (then `end` carries that namespace). False, after ERROR traces, when the text
// does not parse or the provider has no such instance; env::QelaException code 2 "Provider not
// found even from CIMOM: " when the server has none either.
bool checkPathEnd(const char* name, ProviderFacade* own, const EndProviderFinder& find,
                  const std::string& text, cim::adap::CimObjectPath& end);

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

// Debug switches of the binary and the ternary engine: false unless a developer sets them; when
// set, fetched end instances are dumped whole instead of traced by path.
extern bool verbose;
extern bool verbose1;

} // namespace prov
} // namespace cim

#endif // CIM_PROV_ASSOCIATIONSUPPORT_H
