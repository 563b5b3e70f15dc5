#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCONVERSIONS_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCONVERSIONS_H

// How the storage configuration service's stretches turn the exceptions they catch into what
// leaves them. Each method, and single stretches inside one, has its own table (what it catches,
// how it traces it, which code and message it raises), so the tables are data and one routine
// applies them.
//
// Threads: stateless.

#include "cim/adap/CimException.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <cstdio>
#include <string>

namespace cim::prov::smi13::dod::blockservices {

// What a stretch does with one kind of exception.
struct Caught {
    bool catches;           // false: the exception passes on untouched
    bool error;             // trace at ERROR (else DEBUG)
    const char* trace;      // printf format: the context, then the exception's text
    int code;               // the code raised; KEEP_CODE: the caught exception's
    const char* message;    // the message raised; null: the caught CimException itself; CAUGHT_TEXT: its text
};
inline constexpr int KEEP_CODE = -1;
inline constexpr char CAUGHT_TEXT[] = "<caught text>";
inline constexpr Caught PASSES{false, false, nullptr, 0, nullptr};
// The rows most stretches are made of: the trace names the kind caught ("<context>: caught
// CimException: <text>", "... QelaException: <text>", "... unexpected exception"), at ERROR for a
// CimException and at DEBUG for the rest unless `error` says otherwise.
constexpr Caught caughtCim(int code, const char* message, bool error = true) {
    return Caught{true, error, "%s: caught CimException: %s", code, message};
}
constexpr Caught caughtQela(int code, const char* message, bool error = false) {
    return Caught{true, error, "%s: caught QelaException: %s", code, message};
}
constexpr Caught caughtOther(int code, const char* message, bool error = false) {
    return Caught{true, error, "%s: caught unexpected exception", code, message};
}

// One stretch: CimException, any other env::QelaException, anything else.
struct Conversion {
    Caught cim;
    Caught qela;
    Caught other;
};

namespace conversion {

inline void trace(const Caught& how, const char* context, const std::string& text) {
    char line[1024];
    std::snprintf(line, sizeof line, how.trace, context, text.c_str());
    if (how.error)
        env::Trace::traceErrorFormat("%s", line);
    else
        env::Trace::traceDebugFormat("%s", line);
}

[[noreturn]] inline void raise(const Caught& how, const char* context, int caughtCode, const std::string& text) {
    int const code = how.code == KEEP_CODE ? caughtCode : how.code;
    std::string const message = how.message == CAUGHT_TEXT ? text : std::string(how.message);
    throw cim::adap::CimException(context, code, message, __LINE__, __FILE__);
}

} // namespace conversion

// Runs `body`; what it throws is traced and raised as `table` says, with `context` (the stretch's
// function-logger name) as the raised exception's context.
template <typename Body>
auto converted(const char* context, const Conversion& table, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const cim::adap::CimException& e) {
        if (!table.cim.catches)
            throw;
        conversion::trace(table.cim, context, e.toStr());
        if (table.cim.message == nullptr)
            throw;
        conversion::raise(table.cim, context, e.getErrorCode(), e.toStr());
    } catch (const env::QelaException& e) {
        if (!table.qela.catches)
            throw;
        conversion::trace(table.qela, context, e.toStr());
        conversion::raise(table.qela, context, e.getErrorCode(), e.toStr());
    } catch (...) {
        if (!table.other.catches)
            throw;
        conversion::trace(table.other, context, std::string());
        conversion::raise(table.other, context, cim::adap::CIM_STATUS_FAILED, std::string());
    }
}

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONCONVERSIONS_H
