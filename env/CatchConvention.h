#ifndef ENV_CATCHCONVENTION_H
#define ENV_CATCHCONVENTION_H

// The one catch convention of the system's operations, written once for every layer: an
// operation runs its body through `catchConvention`, which lets results pass, traces an
// env::QelaException at ERROR as "<name>: caught QelaException: <text>" and throws it on
// unchanged, and turns anything else into an env::QelaException of code 63 (context = the
// operation's name, empty message, the caller's file and line) after the trace
// "<name>: caught unexpected exception".
//
//   return env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() { ... });
//
// Threads: stateless; safe anywhere.

#include "env/QelaException.h"
#include "env/ThreadSafety.h"
#include "env/Trace.h"

namespace env {

// Error code of an unexpected exception converted at an operation's boundary.
constexpr int UNEXPECTED_EXCEPTION_CODE = 63;

// An operation's name and the source position of its call, for the exception the convention
// raises. `name` and `file` are borrowed: string literals or texts that outlive the call.
struct CallSite {
    const char* name;
    unsigned int line;
    const char* file;
};

// The caller's position: written where the operation runs, so the exception points there.
#define QVK_CALL_SITE(name) (::env::CallSite{(name), __LINE__, __FILE__})

// The wrappers run the body on the caller's thread under the caller's locks, which the
// thread-safety analysis cannot carry into a template: they are not analysed, and a body that
// touches guarded state says what it needs itself:  [&]() QVK_REQUIRES(m_Mutex) { ... }

// Runs `body` and returns its result. A QelaException is traced and re-thrown unchanged;
// anything else is traced and replaced by a QelaException of code 63.
template <typename Body>
QVK_NO_THREAD_SAFETY_ANALYSIS auto catchConvention(CallSite site, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (QelaException& e) {
        Trace::traceErrorFormat("%s: caught QelaException: %s", site.name, e.toStr().c_str());
        throw;
    } catch (...) {
        Trace::traceErrorFormat("%s: caught unexpected exception", site.name);
        throw QelaException(site.name, UNEXPECTED_EXCEPTION_CODE, "", site.line, site.file);
    }
}

// Only the second half of the convention: every exception, a QelaException too, is traced as
// unexpected and becomes code 63.
template <typename Body>
QVK_NO_THREAD_SAFETY_ANALYSIS auto catchUnexpected(CallSite site, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        Trace::traceErrorFormat("%s: caught unexpected exception", site.name);
        throw QelaException(site.name, UNEXPECTED_EXCEPTION_CODE, "", site.line, site.file);
    }
}

// For destructors and deliveries that must not throw: traces like catchConvention and swallows.
template <typename Body>
QVK_NO_THREAD_SAFETY_ANALYSIS void catchAndTrace(const char* name, Body&& body) noexcept {
    try {
        body();
    } catch (QelaException& e) {
        Trace::traceErrorFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
    } catch (...) {
        Trace::traceErrorFormat("%s: caught unexpected exception", name);
    }
}

} // namespace env

#endif // ENV_CATCHCONVENTION_H
