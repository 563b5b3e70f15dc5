#ifndef FWK_DTYPE_CATCHGUARD_H
#define FWK_DTYPE_CATCHGUARD_H

// Internal to fwk/dtype: the one catch convention of the value types' operations. A
// env::QelaException passing through is traced at ERROR ("<context>: caught QelaException:
// <text>") and re-thrown unchanged; anything else is traced ("<context>: caught unexpected
// exception") and replaced by a env::QelaException with code 63, the context and an empty message.
//
// Threads: stateless.

#include "env/QelaException.h"
#include "env/Trace.h"

namespace fwk {
namespace dtype {
namespace detail {

constexpr int UNEXPECTED_EXCEPTION_CODE = 63;

template <typename F>
auto guarded(char const* context, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", context, e.toStr().c_str());
        throw;
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", context);
        throw env::QelaException(context, UNEXPECTED_EXCEPTION_CODE, "", __LINE__, __FILE__);
    }
}

// Only the second half of the convention: every exception becomes code 63 (traced).
template <typename F>
auto guardedUnexpected(char const* context, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", context);
        throw env::QelaException(context, UNEXPECTED_EXCEPTION_CODE, "", __LINE__, __FILE__);
    }
}

// For destructors, which must not throw: traces like guarded() and swallows.
template <typename F>
void guardedNoThrow(char const* context, F&& body) noexcept {
    try {
        body();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", context, e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", context);
    }
}

} // namespace detail
} // namespace dtype
} // namespace fwk

#endif // FWK_DTYPE_CATCHGUARD_H
