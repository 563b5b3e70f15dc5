#ifndef FWK_DVAPI_CATCHCONVENTION_H
#define FWK_DVAPI_CATCHCONVENTION_H

// The catch convention of the repository layer, written once: an operation runs its body through
// `catchConvention`, which lets results pass, traces an env::QelaException at ERROR as
// "<name>: caught QelaException: <text>" and throws it on unchanged, and turns anything else into
// an env::QelaException of code 63 (context = the operation's name, empty message) after the
// trace "<name>: caught unexpected exception".
//
// Threads: stateless; safe anywhere.

#include "env/QelaException.h"
#include "env/Trace.h"

namespace fwk {
namespace dvapi {

// Error code of an unexpected exception converted at an operation's boundary.
constexpr int UNEXPECTED_EXCEPTION_CODE = 63;

template <typename Body>
auto catchConvention(const char* name, unsigned int line, const char* file, Body&& body)
    -> decltype(body()) {
    try {
        return body();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
        throw;
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", name);
        throw env::QelaException(name, UNEXPECTED_EXCEPTION_CODE, "", line, file);
    }
}

} // namespace dvapi
} // namespace fwk

#endif // FWK_DVAPI_CATCHCONVENTION_H
