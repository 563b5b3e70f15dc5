#ifndef CIM_ADAP_CIMCATCH_H
#define CIM_ADAP_CIMCATCH_H

// The one catch convention of the CIM layers, written once. An operation runs its body through
// `cimBoundary` (called with QVK_CALL_SITE(name), so a converted failure points at the
// caller), which lets results pass and converts failures so that only a CimException leaves:
//   - a CimException: by `step`, traced ("<context>: caught CimException: <text>") and re-thrown
//     unchanged, re-thrown unchanged without a trace, or handled like any env::QelaException;
//   - an env::QelaException: traced ("<context>: caught QelaException: <text>") and re-thrown as
//     CimException code 1 keeping its texts, file and line (KEEP_CODE: keeping its code too);
//   - anything else: traced ("<context>: caught unexpected exception") and replaced by
//     CimException code 1, context `context`, message "Unexpected system exception".
// Clean-up on failure belongs to owning objects in the body (unique_ptr and the like), so that it
// runs before the conversion and exactly once.
//
// Threads: stateless.

#include "cim/adap/CimException.h"
#include "env/CatchConvention.h"
#include "env/Trace.h"

namespace cim::adap {

inline constexpr char UNEXPECTED_SYSTEM_EXCEPTION[] = "Unexpected system exception";

enum class CimExceptionStep {
    TRACE_AND_RETHROW,  // the usual first step of a public operation
    RETHROW,            // passes a CimException on silently (code kept)
    CONVERT,            // no step of its own: a CimException becomes code 1 like any other
    KEEP_CODE           // as TRACE_AND_RETHROW, and an env::QelaException keeps its own code
};

// Not analysed for locks, like env::catchConvention: a body that touches guarded state says what
// it needs itself:  [&]() QVK_REQUIRES(m_Mutex) { ... }
template <typename Body>
QVK_NO_THREAD_SAFETY_ANALYSIS auto cimBoundary(env::CallSite site, CimExceptionStep step, Body&& body) -> decltype(body()) {
    const char* const context = site.name;
    try {
        return body();
    } catch (CimException& e) {
        if (step == CimExceptionStep::TRACE_AND_RETHROW || step == CimExceptionStep::KEEP_CODE) {
            env::Trace::traceErrorFormat("%s: caught CimException: %s", context, e.toStr().c_str());
            throw;
        }
        if (step == CimExceptionStep::RETHROW)
            throw;
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", context, e.toStr().c_str());
        throw CimException(CIM_STATUS_FAILED, e);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", context, e.toStr().c_str());
        throw CimException(step == CimExceptionStep::KEEP_CODE ? e.getErrorCode() : CIM_STATUS_FAILED, e);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", context);
        throw CimException(context, CIM_STATUS_FAILED, UNEXPECTED_SYSTEM_EXCEPTION, site.line,
                           site.file);
    }
}

} // namespace cim::adap

#endif // CIM_ADAP_CIMCATCH_H
