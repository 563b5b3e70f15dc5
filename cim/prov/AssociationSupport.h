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
#include <memory>
#include <string>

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

// Debug switches of the binary and the ternary engine: false unless a developer sets them; when
// set, fetched end instances are dumped whole instead of traced by path.
extern bool verbose;
extern bool verbose1;

} // namespace prov
} // namespace cim

#endif // CIM_PROV_ASSOCIATIONSUPPORT_H
