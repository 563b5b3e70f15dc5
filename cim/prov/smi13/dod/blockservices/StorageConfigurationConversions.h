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

// A CimException caught and traced as "<context>: caught QelaException: <text>" (the stretches
// that catch every env::QelaException alike).
constexpr Caught caughtCimAsQela(int code, const char* message, bool error = false) {
    return Caught{true, error, "%s: caught QelaException: %s", code, message};
}

// One stretch: CimException, any other env::QelaException, anything else.
struct Conversion {
    Caught cim;
    Caught qela;
    Caught other;
};

// The tables several stretches share.
// A CimException passes (traced at ERROR); anything else becomes code 1 "caught QelaException" or
// "Unknown Error".
inline constexpr Conversion CIM_PASSES_ELSE_UNKNOWN{
    caughtCim(KEEP_CODE, nullptr), caughtQela(1, "caught QelaException"), caughtOther(1, "Unknown Error")};
// The same, with "unexpected exception" for what is no env::QelaException.
inline constexpr Conversion CIM_PASSES_ELSE_UNEXPECTED{
    caughtCim(KEEP_CODE, nullptr), caughtQela(1, "caught QelaException"), caughtOther(1, "unexpected exception")};
// Every env::QelaException keeps its code, with a text naming its kind; anything else is code 1.
inline constexpr Conversion CODES_KEPT{
    caughtCim(KEEP_CODE, "caught CimException"), caughtQela(KEEP_CODE, "caught QELA Exception"),
    caughtOther(1, "caught unexpected exception")};
// Every failure becomes code 1 with the caught text ("Unknown Error" for what is no
// env::QelaException).
inline constexpr Conversion CAUGHT_TEXT_RAISED{
    caughtCim(1, CAUGHT_TEXT), caughtQela(1, CAUGHT_TEXT), caughtOther(1, "Unknown Error")};
// Resolving an object path: a CimException keeps its code (traced at DEBUG), any other
// env::QelaException is code 1; anything else passes.
inline constexpr Conversion PATH_RESOLVED{
    caughtCim(KEEP_CODE, "caught CimException", false), caughtQela(1, "caught QelaException"), PASSES};

// A controller call: a CimException passes, anything else becomes code 1 `message` ("<call>
// failed"), traced at DEBUG (or at ERROR with `error`).
constexpr Conversion failedCall(const char* message, bool error = false) {
    return Conversion{PASSES, caughtQela(1, message, error), caughtOther(1, message, error)};
}
// A controller command whose every failure becomes code 1 `message`, a CimException included.
constexpr Conversion failedCommand(const char* message, bool error = false) {
    return Conversion{caughtCimAsQela(1, message, error), caughtQela(1, message, error), caughtOther(1, message, error)};
}

namespace conversion {

// The trace line in full: a long caught text (one naming an object) is cut only where the trace
// cuts any line.
inline void trace(const Caught& how, const char* context, const std::string& text) {
    int const length = std::snprintf(nullptr, 0, how.trace, context, text.c_str());
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::snprintf(line.data(), line.size() + 1, how.trace, context, text.c_str());
    if (how.error)
        env::Trace::traceErrorFormat("%s", line.c_str());
    else
        env::Trace::traceDebugFormat("%s", line.c_str());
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
